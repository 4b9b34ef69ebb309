/*
 * Replaces the program's global operator new and delete with malloc-backed blocks that record
 * their requested size in a header, so a shared running total of live bytes can be kept.
 * MemoryBudget sets a limit relative to what is already live when it is built. Any allocation past
 * that limit fails, and the destructor lifts the limit. peak reports the highest live total seen
 * above the start while a limit was set.
 */
#include "memory_budget.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Each block carries its size in front, kept at the default new alignment.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

// Counts requested bytes only; the header is not included.
std::atomic<size_t> live{0};
std::atomic<size_t> limit{0}; // 0: no budget
std::atomic<size_t> start{0};
std::atomic<size_t> peakLive{0};

void *allocate(size_t size)
{
    // Example: 100 bytes live and a budget of 1024 give cap 1124; a request for 2000 makes now
    // 2100 > 1124, so nullptr is returned and the throwing operator new turns that into
    // std::bad_alloc.
    const size_t now = live.load() + size;
    const size_t cap = limit.load();
    if (cap != 0 && now > cap) return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t *>(block) = size;
    const size_t after = live.fetch_add(size) + size;
    // Peak is tracked only while a limit is set, so peak() still reports the last budget's high
    // mark after its destructor runs.
    if (cap != 0 && after > peakLive.load()) peakLive.store(after);
    return block + kHeader;
}

void release(void *pointer) noexcept
{
    if (!pointer) return;
    auto *block = static_cast<unsigned char *>(pointer) - kHeader;
    // Reads the size that allocate stored, so every pointer passed here must have come from
    // allocate.
    live.fetch_sub(*reinterpret_cast<size_t *>(block));
    std::free(block);
}

} // namespace

namespace test_support {

MemoryBudget::MemoryBudget(size_t bytes)
{
    // Peak restarts at the current live total, so peak() begins at 0 for each budget.
    start.store(live.load());
    peakLive.store(start.load());
    limit.store(start.load() + bytes);
}

MemoryBudget::~MemoryBudget()
{
    limit.store(0);
}

size_t MemoryBudget::peak()
{
    return peakLive.load() - start.load();
}

} // namespace test_support

void *operator new(size_t size)
{
    if (void *pointer = allocate(size)) return pointer;
    throw std::bad_alloc();
}
void *operator new[](size_t size)
{
    return operator new(size);
}
// The nothrow forms pass a refused or failed allocation back as nullptr instead of throwing.
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size);
}
void operator delete(void *pointer) noexcept
{
    release(pointer);
}
void operator delete[](void *pointer) noexcept
{
    release(pointer);
}
void operator delete(void *pointer, size_t) noexcept
{
    release(pointer);
}
void operator delete[](void *pointer, size_t) noexcept
{
    release(pointer);
}
void operator delete(void *pointer, const std::nothrow_t &) noexcept
{
    release(pointer);
}
void operator delete[](void *pointer, const std::nothrow_t &) noexcept
{
    release(pointer);
}
