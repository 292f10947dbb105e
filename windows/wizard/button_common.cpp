/*
 * Keeps an off-screen copy of the parent's pixels under a control and composes a control's picture
 * over such a copy. CopyParentPixels first releases any earlier copy through FreeParentPixels,
 * then makes a new DC and bitmap filled from the parent's paint DC at the control's place. The
 * caller holds the three pointers and hands them back to FreeParentPixels. ComposeOnto paints
 * background, optional underlay and image off-screen and puts the result onto the control in one
 * transfer.
 */
#include "windows/wizard/button_common.h"

void FreeParentPixels(CDC **ppDC, CBitmap **ppBitmap, HGDIOBJ *ppOld) {
    // The DC's original object goes back in before deletion, so the bitmap is no longer selected
    // when it is deleted.
    if (*ppDC && *ppOld) (*ppDC)->SelectObject(*ppOld);
    delete *ppBitmap;
    delete *ppDC;
    *ppDC = nullptr;
    *ppBitmap = nullptr;
    *ppOld = nullptr;
}

void CopyParentPixels(CWnd *pControl, CDC *pParentDC, CDC **ppDC, CBitmap **ppBitmap, HGDIOBJ *ppOld) {
    CRect rc;
    pControl->GetWindowRect(&rc);
    // The window rectangle is turned into parent client coordinates, which is where the BitBlt
    // below reads from the parent's DC.
    pControl->GetParent()->ScreenToClient(&rc);
    // Any earlier copy is released first, so calling again on each paint does not pile up DCs and
    // bitmaps.
    FreeParentPixels(ppDC, ppBitmap, ppOld);
    auto *dc = new CDC();
    dc->CreateCompatibleDC(pParentDC);
    auto *bitmap = new CBitmap();
    bitmap->CreateCompatibleBitmap(pParentDC, rc.Width(), rc.Height());
    *ppOld = dc->SelectObject(bitmap->m_hObject);
    dc->BitBlt(0, 0, rc.Width(), rc.Height(), pParentDC, rc.left, rc.top, SRCCOPY);
    *ppDC = dc;
    *ppBitmap = bitmap;
}

void ComposeOnto(CWnd *pControl, CDC *pBackground, Gdiplus::Image *pImage, int x, int y, bool bFaint,
                 const std::function<void(CDC &, const CRect &)> &underPicture) {
    CRect rc;
    pControl->GetClientRect(&rc);
    CClientDC dc(pControl);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
    HGDIOBJ old = mem.SelectObject(bitmap.m_hObject);
    if (pBackground) mem.BitBlt(0, 0, rc.Width(), rc.Height(), pBackground, 0, 0, SRCCOPY);
    if (underPicture) underPicture(mem, rc);
    if (pImage) {
        Gdiplus::Graphics g(mem.m_hDC);
        g.DrawImage(pImage, x, y, static_cast<INT>(pImage->GetWidth()), static_cast<INT>(pImage->GetHeight()));
    }
    if (bFaint) {
        // A constant source alpha of 25 out of 255 lets the composed picture show only faintly
        // over what the control already shows.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 25, 0};
        dc.AlphaBlend(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, rc.Width(), rc.Height(), blend);
    } else {
        dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    }
    // The original object is put back before the local bitmap is destroyed at the end of the
    // scope.
    mem.SelectObject(old);
}
