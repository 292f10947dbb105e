// OLE pictures: OleLoadPicture reads a picture (GIF, PNG or JPEG) from a
// stream into an IPicture, which measures itself in HIMETRIC units (0.01 mm)
// and renders onto a device context.
//
// A GIF loads as its first image alone, as large as that image's own
// descriptor says (not the logical screen), with its transparent colour left
// transparent; giflib decodes it.
#pragma once

#include "windows/platform/com/unknwn.h"
#include "windows/platform/objidl.h"
#include "windows/platform/wingdi.h"

using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

DEFINE_GUID(IID_IPicture, 0x7BF80980, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);

struct IPicture : IUnknown {
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC *width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC *height) = 0;
    // Draws the source rectangle (HIMETRIC; a negative source height, as
    // callers pass it, is the upright picture) into (x, y, cx, cy) with the
    // picture's per-pixel alpha.
    virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                           OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT bounds) = 0;
};
using LPPICTURE = IPicture *;

// size: the bytes to read from the stream's current position (0: to its end).
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL keepOriginalFormat, REFIID riid, LPVOID *out);

// Pixels and HIMETRIC at the layer's 96 dots per inch.
// Rounded up, so that pixels = HIMETRIC * 96 / 2540 (truncating) holds again.
inline LONG HimetricFromPixels(int pixels) { return static_cast<LONG>((pixels * 2540LL + 95) / 96); }
