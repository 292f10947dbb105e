// Where the video renderer's pictures go: the window's surface.
#pragma once

#include "windows/platform/windef.h"
#include "windows/platform/wingdi.h"

namespace corvex::dshow {
// Draws one picture (rows as the header describes them) scaled into the
// window's client area, inside its WM_PAINT. Runs on the window's thread.
void PaintVideoFrame(HWND window, const BITMAPINFOHEADER &header, const BYTE *bits, LONG length);
} // namespace corvex::dshow
