// What the two picture buttons share: the copy of the parent's pixels under a
// control and putting a finished picture onto the control.
#pragma once

#include <functional>

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"

// Replaces *ppDC/*ppBitmap by a memory DC holding the parent's pixels under
// the control (taken from the parent's paint DC).
void CopyParentPixels(CWnd *pControl, CDC *pParentDC, CDC **ppDC, CBitmap **ppBitmap, HGDIOBJ *ppOld);
void FreeParentPixels(CDC **ppDC, CBitmap **ppBitmap, HGDIOBJ *ppOld);
// Composes the background copy and the picture at (x, y) (none when null) in
// a memory DC of the client size and puts it onto the control: blended with
// constant alpha 25 when bFaint, else copied. underPicture, when set, draws
// into the memory DC after the background and before the picture.
void ComposeOnto(CWnd *pControl, CDC *pBackground, Gdiplus::Image *pImage, int x, int y, bool bFaint,
                 const std::function<void(CDC &, const CRect &)> &underPicture = {});
