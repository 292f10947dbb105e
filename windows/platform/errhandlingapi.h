// Per-thread last error, as GetLastError/SetLastError keep it.
#pragma once

#include "windows/platform/windef.h"

DWORD GetLastError();
void SetLastError(DWORD error);
