/*
 * Turns the items of a loaded menu into owner-drawn items, then measures and paints them. LoadMenu
 * calls MakeOwnerDrawn, which walks the items by position. Each pop-up is attached to a child
 * BCMenu that repeats the walk. Each other item gets an ItemData record holding its text and state
 * bits, and ModifyMenuW stores the record's address as the item's data. MeasureItem and DrawItem
 * read that record back from the item data the system passes in. The records and child menus are
 * owned by the two vectors, so they live as long as the BCMenu.
 */
#include "windows/platform/bcmenu.h"

#include <algorithm>

#include "windows/platform/wingdi.h"

namespace {

// Palette for the painted items; RGB packs three 0-255 channels into one COLORREF.
constexpr COLORREF kFace = RGB(255, 255, 255);
constexpr COLORREF kColumn = RGB(240, 242, 245);
constexpr COLORREF kHighlight = RGB(214, 230, 250);
constexpr COLORREF kHighlightEdge = RGB(120, 164, 224);
constexpr COLORREF kText = RGB(38, 50, 68);
constexpr COLORREF kGreyText = RGB(160, 166, 176);
constexpr COLORREF kLine = RGB(214, 218, 224);

// Creates a brush for each fill and deletes it right after use, so no GDI brush outlives the call.
void Fill(HDC hdc, const RECT &rc, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(hdc, &rc, b);
    DeleteObject(b);
}

} // namespace

// m_items is destroyed only after this body runs, so the ItemData records still exist while
// DestroyMenu tears the handle down.
BCMenu::~BCMenu() {
    m_subMenus.clear();  // the pop-ups first, then this menu
    DestroyMenu();
}

BOOL BCMenu::LoadMenu(UINT id) {
    // On a failed load the items are left untouched and FALSE is returned.
    if (!CMenu::LoadMenu(id)) return FALSE;
    MakeOwnerDrawn();
    return TRUE;
}

void BCMenu::MakeOwnerDrawn() {
    // The count is read once; ModifyMenuW replaces each item at the same position, so the count
    // stays right during the walk.
    int count = ::GetMenuItemCount(m_hMenu);
    for (int pos = 0; pos < count; ++pos) {
        UINT state = ::GetMenuState(m_hMenu, static_cast<UINT>(pos), MF_BYPOSITION);
        if (state & MF_POPUP) {
            auto sub = std::make_unique<BCMenu>();
            // When Attach fails, the child is discarded and the pop-up stays as the system drew
            // it.
            if (sub->Attach(::GetSubMenu(m_hMenu, pos))) {
                sub->MakeOwnerDrawn();
                m_subMenus.push_back(std::move(sub));
            }
            continue;
        }
        auto data = std::make_unique<ItemData>();
        CString text;
        GetMenuString(static_cast<UINT>(pos), text, MF_BYPOSITION);
        data->text = text.GetString();
        // Only the grey, disabled, checked and separator bits are kept, and they are passed back
        // to ModifyMenuW so the item keeps its state.
        data->flags = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
        UINT id = ::GetMenuItemID(m_hMenu, pos);
        ::ModifyMenuW(m_hMenu, static_cast<UINT>(pos), MF_BYPOSITION | MF_OWNERDRAW | data->flags, id,
                      reinterpret_cast<LPCWSTR>(data.get()));
        // Moving the unique_ptr does not move the record, so the address handed to the menu stays
        // valid.
        m_items.push_back(std::move(data));
    }
}

void BCMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
    const auto *data = reinterpret_cast<const ItemData *>(lpMIS->itemData);
    // Items without a record leave the measure struct untouched.
    if (!data) return;
    if (data->flags & MF_SEPARATOR) {
        lpMIS->itemWidth = 0;
        lpMIS->itemHeight = kSeparatorHeight;
        return;
    }
    // A memory DC with the default GUI font is made only to measure the text, then released.
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(hdc, data->text.c_str(), static_cast<int>(data->text.size()), &size);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    // Width is the text column plus the text plus a 24-pixel margin: text 60 px wide gives 32 + 60
    // + 24 = 116.
    lpMIS->itemWidth = static_cast<UINT>(kTextLeft + size.cx + 24);
    // At least kItemHeight; taller fonts get 10 pixels of padding: cy 13 gives 23, so 24 is used.
    lpMIS->itemHeight = static_cast<UINT>(std::max<LONG>(kItemHeight, size.cy + 10));
}

void BCMenu::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    const auto *data = reinterpret_cast<const ItemData *>(lpDIS->itemData);
    if (!data) return;
    HDC hdc = lpDIS->hDC;
    RECT rc = lpDIS->rcItem;
    bool selected = (lpDIS->itemState & ODS_SELECTED) != 0;
    bool grey = (lpDIS->itemState & ODS_GRAYED) != 0;
    // The whole item is cleared first, then the 26-pixel icon column is painted over its left
    // edge.
    Fill(hdc, rc, kFace);
    RECT column{rc.left, rc.top, rc.left + kIconColumn, rc.bottom};
    Fill(hdc, column, kColumn);
    if (data->flags & MF_SEPARATOR) {
        // A one-pixel line at the vertical middle, starting at the text column: top 0, bottom 8
        // gives y 4 to 5.
        RECT line{rc.left + kTextLeft, (rc.top + rc.bottom) / 2, rc.right - 4, (rc.top + rc.bottom) / 2 + 1};
        Fill(hdc, line, kLine);
        return;
    }
    // Only enabled selected items are highlighted: a one-pixel edge inset by 1, then the fill
    // inset one more pixel.
    if (selected && !grey) {
        RECT edge{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        Fill(hdc, edge, kHighlightEdge);
        RECT inner{edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
        Fill(hdc, inner, kHighlight);
    }
    if (lpDIS->itemState & ODS_CHECKED) {
        // The check mark is a 7 by 7 square in the icon column, centred on the item's middle.
        RECT mark{rc.left + 9, (rc.top + rc.bottom) / 2 - 3, rc.left + 16, (rc.top + rc.bottom) / 2 + 4};
        Fill(hdc, mark, grey ? kGreyText : kText);
    }
    // Font, background mode and text colour are saved and restored afterwards, so the system's DC
    // is handed back as it came.
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(hdc, grey ? kGreyText : kText);
    RECT text{rc.left + kTextLeft, rc.top, rc.right - 8, rc.bottom};
    DrawTextW(hdc, data->text.c_str(), static_cast<int>(data->text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, old);
}
