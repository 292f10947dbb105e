// BCMenu: a small owner-drawn menu. LoadMenu builds the menu from a "MENU"
// resource and turns every item of its pop-ups into an owner-drawn one that
// this class measures and draws itself: a light icon column, the item's text,
// a soft highlight under the mouse, greyed text for disabled items, and thin
// separators. Each pop-up gets a BCMenu of its own, so GetSubMenu hands out
// owner-drawn menus that TrackPopupMenu shows as such.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "windows/platform/afx_menu.h"

class BCMenu : public CMenu {
public:
    BCMenu() = default;
    ~BCMenu() override;

    BOOL LoadMenu(UINT id);
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;

    // Item metrics, in pixels.
    static constexpr int kIconColumn = 26;
    static constexpr int kTextLeft = 32;
    static constexpr int kItemHeight = 24;
    static constexpr int kSeparatorHeight = 8;

private:
    struct ItemData {
        std::wstring text;
        UINT flags = 0;
    };
    void MakeOwnerDrawn();

    std::vector<std::unique_ptr<ItemData>> m_items;
    std::vector<std::unique_ptr<BCMenu>> m_subMenus;
};
