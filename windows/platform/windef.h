// Basic Windows types and constants of our own platform layer.
// WCHAR is the compiler's wchar_t, so L"" literals and the wide C library work
// unchanged; binary formats never carry it.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = wchar_t;
using LPSTR = char *;
using LPCSTR = const char *;
using LPWSTR = wchar_t *;
using LPCWSTR = const wchar_t *;
using LPVOID = void *;
using LPCVOID = const void *;
using LPBOOL = BOOL *;
using LPDWORD = DWORD *;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using HANDLE = void *;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

inline constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
inline constexpr BYTE LOBYTE(WORD w) { return static_cast<BYTE>(w & 0xff); }
inline constexpr BYTE HIBYTE(WORD w) { return static_cast<BYTE>(w >> 8); }
inline constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xffff); }
inline constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xffff); }

// Opaque handle types: each is its own pointer type, so handles of different
// kinds do not mix. Window and kernel handles are ids into the layer's tables,
// never addresses: a stale handle is detected, not dereferenced.
#define CORVEX_DECLARE_HANDLE(name) \
    struct name##__ {               \
        int unused;                 \
    };                              \
    using name = name##__ *
CORVEX_DECLARE_HANDLE(HWND);
CORVEX_DECLARE_HANDLE(HINSTANCE);
CORVEX_DECLARE_HANDLE(HICON);
CORVEX_DECLARE_HANDLE(HMENU);
CORVEX_DECLARE_HANDLE(HDC);
CORVEX_DECLARE_HANDLE(HBRUSH);
CORVEX_DECLARE_HANDLE(HPEN);
CORVEX_DECLARE_HANDLE(HFONT);
CORVEX_DECLARE_HANDLE(HBITMAP);
CORVEX_DECLARE_HANDLE(HRGN);
CORVEX_DECLARE_HANDLE(HRSRC);
CORVEX_DECLARE_HANDLE(HGLOBAL);
using HMODULE = HINSTANCE;
using HCURSOR = HICON;
using HGDIOBJ = void *;

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT *;
using LPCRECT = const RECT *;
using LPPOINT = POINT *;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
