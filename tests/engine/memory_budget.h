#pragma once
// A memory limit for one stretch of a test, portable to every build the suites run in (a process
// limit does not mix with the address sanitizer, and Windows has none): while a MemoryBudget lives,
// an allocation that would take the bytes allocated since its start beyond the budget throws
// std::bad_alloc, as the system does when memory runs out. It replaces the global operator new of
// the test program that links it.

#include <cstddef>

namespace test_support {

class MemoryBudget
{
public:
    explicit MemoryBudget(size_t bytes);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    // The most that was live at once, beyond the start, while the budget held.
    static size_t peak();
};

} // namespace test_support
