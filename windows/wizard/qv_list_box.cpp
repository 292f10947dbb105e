/*
 * Fills and draws the list of Wi-Fi networks. AddItem parses one scan entry with the shared reply
 * parser and stores the name as the item text and the secured flag as item data. Rows have a fixed
 * height and are painted with their own selection colours. Mouse moves send the parent the index
 * of the row under the cursor.
 */
#include "windows/wizard/qv_list_box.h"

#include <string_view>

#include "common/kesl_wire.h"

BEGIN_MESSAGE_MAP(CQvListBox, CListBox)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

int CQvListBox::AddItem(const CString &strEntry) {
    // One entry holds no CR, so the reply parser reads it as one network; an
    // empty entry is a secured network without a name.
    std::wstring_view entry(strEntry.GetString(), static_cast<std::size_t>(strEntry.GetLength()));
    auto parsed = KeslParseWifiList<wchar_t>(entry.substr(0, entry.find(L'\r')));
    // Only the first parsed network is used. If parsing yields none, an unnamed secured row is
    // still added.
    CString strName = parsed.empty() ? CString() : CString(parsed.front().ssid.c_str());
    bool bSecured = parsed.empty() || parsed.front().secured;
    int nIndex = AddString(strName);
    // Item data is set only when AddString succeeded; a negative error code is returned unchanged.
    if (nIndex >= 0) SetItemData(nIndex, bSecured ? 1 : 0);
    return nIndex;
}

int CQvListBox::GetSecurityFlag(int nIndex) const {
    // Out-of-range indexes are refused before GetItemData can be asked about them.
    if (nIndex < 0 || nIndex >= GetCount()) return -1;
    return GetItemData(nIndex) != 0 ? 1 : 0;
}

void CQvListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) { lpMeasureItemStruct->itemHeight = kItemHeight; }

void CQvListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // itemID is -1 when an empty list draws its focus.
    if (static_cast<int>(lpDrawItemStruct->itemID) < 0) return;  // the empty list's focus
    CDC *pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    int nSaved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    CRect rcItem(lpDrawItemStruct->rcItem);
    if (lpDrawItemStruct->itemState & ODS_SELECTED) {
        pDC->SetTextColor(RGB(0, 0, 0));
        pDC->FillSolidRect(&rcItem, RGB(33, 165, 221));
    } else {
        pDC->SetTextColor(RGB(120, 126, 129));
        pDC->FillSolidRect(&rcItem, RGB(255, 255, 255));
    }
    CString strText;
    GetText(static_cast<int>(lpDrawItemStruct->itemID), strText);
    // Both edges move, so the text is shifted 4 pixels right without its box getting narrower.
    rcItem.left += 4;
    rcItem.right += 4;
    if (CFont *pFont = GetFont()) pDC->SelectObject(pFont);
    pDC->DrawText(strText, &rcItem, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    pDC->RestoreDC(nSaved);
}

void CQvListBox::OnMouseMove(UINT nFlags, CPoint point) {
    // The top item's index is the list's scroll position; items are 20 high.
    int nIndex = (point.y + kItemHeight * GetTopIndex()) / kItemHeight;
    if (CWnd *pParent = GetParent()) pParent->SendMessage(WM_WIFILIST_HOVER, static_cast<WPARAM>(nIndex), 0);
    CListBox::OnMouseMove(nFlags, point);
}

BOOL CQvListBox::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    // Only an exact single notch sends a one-line step; every delta is also passed to the base
    // handler.
    if (zDelta == WHEEL_DELTA) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    else if (zDelta == -WHEEL_DELTA) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    return CListBox::OnMouseWheel(nFlags, zDelta, pt);
}

void CQvListBox::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar) {
    CListBox::OnVScroll(nSBCode, nPos, pScrollBar);
}
