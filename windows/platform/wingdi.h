// GDI: device contexts over surfaces of platform/gfx, bitmaps, brushes, fonts,
// regions, raster copies, constant-alpha blending and text.
//
// A window device context draws into its top-level window's surface, moved to
// the window's place and clipped to it (and, in BeginPaint, to the update
// rectangle). A memory device context draws into the bitmap selected into it.
// Handles are ids into the layer's tables; a stale handle is refused.
#pragma once

#include <string>

#include "windows/platform/windef.h"

using COLORREF = DWORD;  // 0x00BBGGRR
// RGB puts red in the low byte and blue in bits 16 to 23, and casts blue to DWORD before its
// shift; for example, RGB(0x12, 0x34, 0x56) gives 0x00563412.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }
// GetRValue, GetGValue and GetBValue undo RGB byte by byte; for 0x00563412 they give 0x12, 0x34
// and 0x56.
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xff); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xff); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xff); }
// RGB never sets the top byte (at most 0x00FFFFFF), so CLR_INVALID can never equal a real colour.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Passed by value to AlphaBlend. AlphaFormat picks between constant alpha (AC_SRC_OVER) and
// per-pixel alpha (AC_SRC_ALPHA, premultiplied source).
struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
inline constexpr BYTE AC_SRC_OVER = 0x00;
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

inline constexpr int LF_FACESIZE = 32;
// lfFaceName holds at most LF_FACESIZE wide characters, so a face name must fit in 32 WCHARs.
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTW;

// Device-independent bitmaps.
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The static_assert below keeps this at 40 bytes, the size the DIB format lays out.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows bottom-up; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // biSizeImage is the byte count of the pixel rows, each padded as DIBWIDTHBYTES shows.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER *;

// bmiColors is declared with one entry, but the colour table can run past the struct. A 1-bit
// GetDIBits read uses a two-colour table, so the caller's storage must have room for the second
// RGBQUAD.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
// The 2-byte packing keeps the DWORD fields from being aligned to 4. Without it the struct would
// grow past the 14 bytes the static_assert below requires.
struct BITMAPFILEHEADER {
    WORD bfType; // "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// Bytes in one row of a DIB: rows are padded to whole 32-bit words.
inline constexpr DWORD DIBWIDTHBYTES(DWORD width, DWORD bitCount) { return ((width * bitCount + 31) & ~31u) / 8; }

// Describes a bitmap as GetObjectW reports it; bmWidthBytes is the byte length of one row, and
// bmBits points at the pixels.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};

// These three raster codes are the only rop values BitBlt and StretchBlt know.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// TRANSPARENT and OPAQUE are the modes taken by SetBkMode and returned by GetBkMode.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// FW_NORMAL and FW_BOLD are lfWeight values; CLEARTYPE_QUALITY and DEFAULT_QUALITY go in
// lfQuality.
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;
inline constexpr BYTE VARIABLE_PITCH = 2;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
// Indices for GetStockObject. HOLLOW_BRUSH is the same index as NULL_BRUSH, so both ask for the
// same stock object.
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

// Indices for GetDeviceCaps.
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0;
// DT_TOP and DT_LEFT are both zero, so they are defaults that a test with & cannot detect. The
// other flags are bits combined with |; for example, DT_CENTER | DT_VCENTER | DT_SINGLELINE is
// 0x25.
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

// Region results and modes.
inline constexpr int ERROR = 0;
// The region functions return one of these; ERROR (0) marks failure.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
// CombineRgn modes; no mode with the value 3 is declared here.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Device contexts.
HDC CreateCompatibleDC(HDC hdc);
// A memory device context from CreateCompatibleDC draws only into the bitmap selected into it with
// SelectObject, so select a bitmap before drawing with it.
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
int GetObjectW(HGDIOBJ object, int size, LPVOID out);
int GetDeviceCaps(HDC hdc, int index);
// RestoreDC takes the value SaveDC returned, to return the context to that saved state.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out);
int GetClipBox(HDC hdc, LPRECT rect);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC hdc, HRGN region);

// Bitmaps.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);

// Device-independent bitmaps (gdi_dib.cpp). GetDIBits reads a bitmap as 1-,
// 24- or 32-bit rows (a 1-bit read maps each pixel to the nearer of the two
// colours of the table); StretchDIBits draws 24- or 32-bit rows scaled.
inline constexpr UINT DIB_RGB_COLORS = 0;
// GetDIBits writes 1-, 24- or 32-bit rows into bits. Each row is padded as DIBWIDTHBYTES shows: a
// width of 3 at 24 bits gives (72 + 31) & ~31 = 96 bits, which is 12 bytes.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info, UINT usage);
// StretchDIBits scales the source rectangle (sx, sy, sw, sh) of bits to the destination rectangle.
// It reads only 24- or 32-bit rows, laid out as info describes.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw, int sh, const void *bits,
                  const BITMAPINFO *info, UINT usage, DWORD rop);

// Raster operations. BitBlt and StretchBlt know SRCCOPY, BLACKNESS and
// WHITENESS; AlphaBlend knows constant alpha (AC_SRC_OVER) and per-pixel
// alpha (AC_SRC_ALPHA, premultiplied source).
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
// Like BitBlt, but the source width and height (sw, sh) are scaled to the destination's width and
// height.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
// With AC_SRC_ALPHA the source pixels must already be premultiplied by their alpha.
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);

// Brushes, pens and filling.
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
int FillRect(HDC hdc, const RECT *rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT *rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
BOOL LineTo(HDC hdc, int x, int y);

// Text.
HFONT CreateFontIndirectW(const LOGFONTW *font);
// Takes LOGFONTW's fields as separate arguments, in the same order as the struct.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
// SetBkMode takes TRANSPARENT or OPAQUE.
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
// DrawTextW takes a DT_ combination in format. With DT_CALCRECT, rect is used as an output for the
// measured text.
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE *size);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW *metrics);

// Regions.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT *rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, LPRECT rect);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush);

// The names without a suffix forward to the wide forms, so only wide strings reach the text and
// font calls.
inline int DrawText(HDC h, LPCWSTR t, int n, LPRECT r, UINT f) { return DrawTextW(h, t, n, r, f); }
inline int GetObject(HGDIOBJ o, int s, LPVOID p) { return GetObjectW(o, s, p); }
inline HFONT CreateFontIndirect(const LOGFONTW *f) { return CreateFontIndirectW(f); }
