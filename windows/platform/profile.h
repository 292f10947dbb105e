// Private profile (".ini") files and the few file-system questions around
// them: where the program's own file lies, whether a file is there.
//
// An .ini file is lines of "[section]" headers and "key=value" entries; blanks
// around names and values are dropped, a value wrapped in matching quotes
// loses them, lines starting with ';' are comments, other lines are skipped.
// Section and key names compare without regard to case; the first match wins.
// The file's text is in the ANSI code page (a UTF-8 or UTF-16LE byte-order
// mark is honoured). A relative path is taken from the current directory, and
// '\' separates folders as '/' does.
#pragma once

#include <string>

#include "windows/platform/windef.h"

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;

// Copies the value of key in section into the buffer, cut to size - 1
// characters and terminated; the default (null: empty, trailing blanks
// dropped) when the file, the section or the key is missing. Returns the
// number of characters copied, without the terminator. A null section or key
// (the enumerating forms) is not supported: 0 and an empty buffer.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
inline DWORD GetPrivateProfileString(LPCWSTR s, LPCWSTR k, LPCWSTR d, LPWSTR b, DWORD n, LPCWSTR f) {
    return GetPrivateProfileStringW(s, k, d, b, n, f);
}

// FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES
// (last error ERROR_FILE_NOT_FOUND) when nothing is there.
DWORD GetFileAttributesW(LPCWSTR fileName);

// The full path of the running program's file (module null: this program),
// cut to size - 1 characters; returns the characters copied.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

namespace corvex::win {
// A Windows-style path as this system spells it ('\' becomes '/'), UTF-8.
std::string NativePath(LPCWSTR path);
} // namespace corvex::win
