// The class library's list box (CListBox) over the LISTBOX control
// (winuser_listbox.h). Owner-drawn lists draw and measure their items in
// DrawItem and MeasureItem, which the parent's WM_DRAWITEM and WM_MEASUREITEM
// reach when the parent has no handler of its own.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/winuser_listbox.h"

// The classes keep the platform's shape: a control's Create hides CWnd's.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
        return CWnd::Create(L"LISTBOX", nullptr, style, rect, parent, id);
    }
    int AddString(LPCWSTR text) { return Lb(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    int InsertString(int index, LPCWSTR text) {
        return Lb(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    }
    int DeleteString(UINT index) { return Lb(LB_DELETESTRING, index); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return Lb(LB_GETCOUNT); }
    int GetCurSel() const { return Lb(LB_GETCURSEL); }
    int SetCurSel(int index) { return Lb(LB_SETCURSEL, static_cast<WPARAM>(index)); }
    int GetTopIndex() const { return Lb(LB_GETTOPINDEX); }
    int SetTopIndex(int index) { return Lb(LB_SETTOPINDEX, static_cast<WPARAM>(index)); }
    int GetTextLen(int index) const { return Lb(LB_GETTEXTLEN, static_cast<WPARAM>(index)); }
    int GetText(int index, LPWSTR buffer) const {
        return Lb(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    }
    void GetText(int index, CString &text) const;
    int FindString(int startAfter, LPCWSTR text) const {
        return Lb(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
    }
    int GetItemHeight(int index) const { return Lb(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }
    int SetItemHeight(int index, UINT height) { return Lb(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height); }
    int GetItemRect(int index, LPRECT rect) const {
        return Lb(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
    }
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return Lb(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    }
    int InitStorage(int items, UINT bytes) { return Lb(LB_INITSTORAGE, static_cast<WPARAM>(items), bytes); }
    // The item nearest the point; outside is set when the point lies below
    // the last item.
    UINT ItemFromPoint(CPoint point, BOOL &outside) const {
        LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
        outside = HIWORD(static_cast<DWORD>(r)) != 0;
        return LOWORD(static_cast<DWORD>(r));
    }

    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;

private:
    int Lb(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return static_cast<int>(SendMessage(message, wParam, lParam));
    }
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
