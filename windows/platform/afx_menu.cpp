/*
 * Keeps each menu handle bound to at most one permanent CMenu, through a process-wide map guarded
 * by a mutex. Attach fills the map and Detach empties it; DestroyMenu detaches before destroying
 * the handle. FromHandle answers the permanent object when there is one. Otherwise it answers a
 * temporary kept per thread that wraps the handle without owning it.
 */
#include "windows/platform/afx_menu.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex g_mapLock;
// Maps each attached handle to its object; every read or write holds g_mapLock.
std::map<HMENU, CMenu *> g_permanent;

// Temporary objects for handles without a permanent one; they live as long as
// their thread and own nothing.
struct TempMenu final : CMenu {
    // Clearing the handle first means the CMenu destructor's DestroyMenu finds no handle, so a
    // menu this object never owned is left alone.
    ~TempMenu() override { m_hMenu = nullptr; }
};
// One temporary per handle per thread, reused on later lookups and freed when the thread ends.
thread_local std::map<HMENU, std::unique_ptr<TempMenu>> t_temps;

} // namespace

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::Attach(HMENU menu) {
    if (!menu || m_hMenu) return FALSE;
    std::lock_guard lock(g_mapLock);
    // A handle already bound to another object is refused, so two permanent objects never share
    // one menu.
    if (g_permanent.count(menu)) return FALSE;
    g_permanent[menu] = this;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    if (h) {
        std::lock_guard lock(g_mapLock);
        auto it = g_permanent.find(h);
        // The entry is erased only when it names this object.
        if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
    }
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::LoadMenu(UINT id) {
    return Attach(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<WORD>(id))));
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString &text, UINT flags) const {
    int n = ::GetMenuStringW(m_hMenu, item, nullptr, 0, flags);
    // The first call, with no buffer, measures the text; the extra character holds the terminator.
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    n = ::GetMenuStringW(m_hMenu, item, buf.data(), n + 1, flags);
    buf.resize(static_cast<std::size_t>(n));
    text = buf.c_str();
    return n;
}

CMenu *CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }

CMenu *CMenu::FromHandlePermanent(HMENU menu) {
    std::lock_guard lock(g_mapLock);
    auto it = g_permanent.find(menu);
    return it == g_permanent.end() ? nullptr : it->second;
}

CMenu *CMenu::FromHandle(HMENU menu) {
    if (!menu) return nullptr;
    if (CMenu *p = FromHandlePermanent(menu)) return p;
    // operator[] makes an empty slot on the first lookup of a handle; later lookups on this thread
    // reuse its temporary.
    auto &slot = t_temps[menu];
    if (!slot) {
        slot = std::make_unique<TempMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}
