// Waits, events, mutexes, critical sections and Sleep.
#pragma once

#include <mutex>
#include <new>

#include "windows/platform/handleapi.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;

void Sleep(DWORD milliseconds);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds);

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A named mutex is shared by every process of the same user on this machine
// (a lock file under $XDG_RUNTIME_DIR or /tmp). GetLastError() answers
// ERROR_ALREADY_EXISTS when another holder has it already; the holder keeps
// it until its handle is closed or the process ends.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// A recursive lock that lives inside the caller's structure.
struct CRITICAL_SECTION {
    alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION *;
inline void InitializeCriticalSection(LPCRITICAL_SECTION cs) { new (cs->storage) std::recursive_mutex(); }
inline void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    std::launder(reinterpret_cast<std::recursive_mutex *>(cs->storage))->~recursive_mutex();
}
inline void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    std::launder(reinterpret_cast<std::recursive_mutex *>(cs->storage))->lock();
}
inline BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    return std::launder(reinterpret_cast<std::recursive_mutex *>(cs->storage))->try_lock() ? TRUE : FALSE;
}
inline void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    std::launder(reinterpret_cast<std::recursive_mutex *>(cs->storage))->unlock();
}

inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL m, BOOL i, LPCWSTR n) { return CreateEventW(a, m, i, n); }
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL o, LPCWSTR n) { return CreateMutexW(a, o, n); }
