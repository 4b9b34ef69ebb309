/*
 * Defines a move-only owner template that closes its value through a traits type, plus traits and
 * aliases for service-manager handles, kernel handles, file handles, and LocalAlloc and CoTaskMem
 * memory. Each traits type names the value that means "nothing held" and the call that releases a
 * value. The owner closes on reset, on move assignment and on destruction, and release hands the
 * raw value back without closing it.
 */
#pragma once
// One tiny owner per Windows handle kind, so every handle is closed on every path.

#include <windows.h>

#include <objbase.h>
#include <winsvc.h>

#include <utility>

namespace tunnel_control::win32 {

template <typename Value, typename Traits> class UniqueOwner
{
public:
    UniqueOwner() = default;
    explicit UniqueOwner(Value value) : value(value) {}
    UniqueOwner(const UniqueOwner &) = delete;
    UniqueOwner &operator=(const UniqueOwner &) = delete;
    // A moved-from owner holds the invalid value, so its destructor closes nothing.
    UniqueOwner(UniqueOwner &&other) noexcept : value(std::exchange(other.value, Traits::invalid())) {}
    UniqueOwner &operator=(UniqueOwner &&other) noexcept
    {
        // A self-move is ignored; otherwise this owner's old value is closed and the other's value
        // is taken over.
        if (this != &other) reset(std::exchange(other.value, Traits::invalid()));
        return *this;
    }
    ~UniqueOwner() { reset(); }

    void reset(Value next = Traits::invalid())
    {
        // The invalid value is never passed to close.
        if (value != Traits::invalid()) Traits::close(value);
        value = next;
    }
    Value get() const { return value; }
    // After release the caller must close the value itself.
    Value release() { return std::exchange(value, Traits::invalid()); }
    explicit operator bool() const { return value != Traits::invalid(); }

private:
    Value value = Traits::invalid();
};

struct ScHandleTraits
{
    static SC_HANDLE invalid() { return nullptr; }
    static void close(SC_HANDLE handle) { CloseServiceHandle(handle); }
};
struct KernelHandleTraits
{
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE handle) { CloseHandle(handle); }
};
// CreateFile reports failure as INVALID_HANDLE_VALUE rather than null.
struct FileHandleTraits
{
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) { CloseHandle(handle); }
};
template <typename Pointer> struct LocalMemoryTraits
{
    static Pointer invalid() { return nullptr; }
    // LocalFree takes an HLOCAL, so any pointer type is cast to it.
    static void close(Pointer memory) { LocalFree(reinterpret_cast<HLOCAL>(memory)); }
};
template <typename Pointer> struct CoTaskMemoryTraits
{
    static Pointer invalid() { return nullptr; }
    static void close(Pointer memory) { CoTaskMemFree(memory); }
};

using ScHandle = UniqueOwner<SC_HANDLE, ScHandleTraits>;
using KernelHandle = UniqueOwner<HANDLE, KernelHandleTraits>;
using FileOwner = UniqueOwner<HANDLE, FileHandleTraits>;
template <typename Pointer> using LocalMemory = UniqueOwner<Pointer, LocalMemoryTraits<Pointer>>;
template <typename Pointer> using CoTaskMemory = UniqueOwner<Pointer, CoTaskMemoryTraits<Pointer>>;

} // namespace tunnel_control::win32
