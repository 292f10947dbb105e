// Code page conversions. CP_ACP, "the thread's ANSI code page", is the
// configured 8-bit encoding of platform/text (the text.codepage setting,
// UTF-8 unless set); conversions go through iconv.
#pragma once

#include <string>
#include <string_view>

#include "windows/platform/windef.h"
#include "windows/platform/winerror.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

// As on Windows: a source length of -1 means "up to and including the NUL";
// a destination size of 0 asks for the size needed. Bytes that are not valid
// in the code page become U+FFFD (or fail with MB_ERR_INVALID_CHARS); wide
// characters that the code page cannot hold become the default character '?'.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Convenience forms over whole strings.
std::string WideToAnsi(std::wstring_view text, UINT codePage = CP_ACP);
std::wstring AnsiToWide(std::string_view text, UINT codePage = CP_ACP);

// The iconv name of a code page number (CP_ACP follows the setting).
std::string CodePageName(UINT codePage);
