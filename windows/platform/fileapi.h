// File system queries of the Windows file API.
#pragma once

#include "windows/platform/windef.h"

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    std::uint64_t QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER *;

// Space of the file system that holds `directory` (a file's path works too:
// its folder is asked). Each output may be null. FALSE when the path or its
// folder cannot be found.
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFree);

// Removes a file (not a folder). FALSE when it cannot.
BOOL DeleteFileW(LPCWSTR fileName);
inline BOOL DeleteFile(LPCWSTR fileName) { return DeleteFileW(fileName); }
