// Threads over std::thread. A thread runs detached: its handle is a reference
// to its state, signalled when the routine returns; closing the handle never
// stops the thread.
#pragma once

#include "windows/platform/synchapi.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x4;
inline constexpr DWORD STILL_ACTIVE = 259;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// Starts a thread made with CREATE_SUSPENDED; returns the previous suspend count (1), or 0.
DWORD ResumeThread(HANDLE thread);
// Threads run at the system's one priority here; the call is accepted.
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline BOOL SetThreadPriority(HANDLE thread, int) { return thread ? TRUE : FALSE; }
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);
