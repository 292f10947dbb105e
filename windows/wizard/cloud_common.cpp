/*
 * Button set-up shared by the wizard's pages. SetupPageButton gives a button its four pictures,
 * the picture kind and the hand cursor, then has PlaceButton move it to the rectangle its layout
 * id names.
 */
#include "windows/wizard/cloud_common.h"

#include "windows/wizard/resource_utils.h"

HCURSOR HandCursor() {
    // Cursor 134 is loaded through the application object when there is one, else straight from
    // the resource module.
    return AfxGetApp() ? AfxGetApp()->LoadCursor(134) : LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(134));
}

void SetupPageButton(CWnd *pPage, CQvButton &button, UINT nLayoutId, UINT nNormal, UINT nHover, UINT nPressed, UINT nDisabled) {
    button.SetImages(GetImage(nNormal, L"PNG"), GetImage(nHover, L"PNG"), GetImage(nPressed, L"PNG"), GetImage(nDisabled, L"PNG"));
    button.SetKind(QVBK_PICTURE);
    button.SetCursor(HandCursor());
    PlaceButton(pPage, button, nLayoutId);
}

void PlaceButton(CWnd *pPage, CWnd &button, UINT nLayoutId) {
    CRect current;
    button.GetWindowRect(&current);
    pPage->ScreenToClient(&current);
    RECT rc;
    GetLayoutRect(nLayoutId, current, &rc);
    // The layout rectangle counts its right and bottom edges as inside: left 10 and right 19 give
    // a width of 10.
    button.SetWindowPos(nullptr, rc.left, rc.top, rc.right - rc.left + 1, rc.bottom - rc.top + 1, SWP_NOZORDER);
}

