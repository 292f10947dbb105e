// Kernel object handles (threads, events, mutexes).
#pragma once

#include "windows/platform/windef.h"

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Closing a handle drops the caller's reference; the object (a running thread,
// say) lives on while others use it.
BOOL CloseHandle(HANDLE handle);
