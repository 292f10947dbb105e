// CQvListBox: the owner-drawn list of Wi-Fi networks on the connection page.
// Each item is a network name; whether the network is secured is kept with
// the item itself (its item data), so the list holds a flag for every item it
// holds, however many the camera reports. The parent hears which item the
// mouse is over (WM_WIFILIST_HOVER), to show a cut-off name in a tool tip.
#pragma once

#include "windows/platform/afx_listbox.h"

// Sent to the parent: wParam = index of the item under the mouse (may be at or
// beyond the item count below the last item), lParam = 0.
inline constexpr UINT WM_WIFILIST_HOVER = WM_USER + 4150;

class CQvListBox : public CListBox {
public:
    static constexpr int kItemHeight = 20;

    // Adds one entry of a Wi-Fi scan reply: the network name, LF, the
    // security text ("None": open; anything else, or no LF: secured); a
    // second LF and what follows are not read. Answers the new item's index
    // (LB_ERR when the list refuses it).
    virtual int AddItem(const CString &strEntry);
    // 1 for a secured network, 0 for an open one; -1 for an index that is no
    // item (no flag is read then).
    int GetSecurityFlag(int nIndex) const;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    DECLARE_MESSAGE_MAP()
};
