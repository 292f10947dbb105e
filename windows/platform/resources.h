// Resources of a module: pictures, strings, dialog templates, cursors and
// icons, looked up by type and id as the original's resource routines do.
//
// A module's resources come from a resource pack (made at build time by
// windows/resources/make_resources; see that folder), registered for the
// module's instance handle. The program itself is GetModuleHandleW(nullptr).
// Pack format, all integers little-endian:
//   "CVXRES1\0", u32 count, then count entries of
//   u16 type length, type bytes (UTF-8), u32 id, u32 size, size bytes.
// Types used: "PNG", "QVGIF", "HTML", "STRING" (UTF-8 text of string-table
// entry id), "DIALOG" (dialog template text, see dialogs.cpp), "CURSOR" (the
// name of the system shape: "hand", "arrow", "ibeam", "wait"), "ICON" (PNG),
// "MENU" (menu text, see winuser_menu.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "windows/platform/winuser_ui.h"

HMODULE GetModuleHandleW(LPCWSTR name);
// name: an integer id (MAKEINTRESOURCEW) or "#123"; type: a type text.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// Copies string id (without terminator when it does not fit: cut to
// max - 1 characters and terminated). max 0 hands out a read-only pointer to
// the text in *buffer and returns its length, as the original does.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max);

inline HMODULE GetModuleHandle(LPCWSTR n) { return GetModuleHandleW(n); }
inline HRSRC FindResource(HMODULE m, LPCWSTR n, LPCWSTR t) { return FindResourceW(m, n, t); }
inline int LoadString(HINSTANCE i, UINT id, LPWSTR b, int m) { return LoadStringW(i, id, b, m); }

namespace corvex::win {
// Registers the pack for the module (the pack's bytes must outlive it);
// false when the pack is malformed.
bool RegisterResourcePack(HMODULE module, std::span<const std::uint8_t> pack);
// A pack of the entries (type, id, bytes), in the format above.
struct ResourcePackEntry {
    std::string type;
    std::uint32_t id;
    std::string bytes;
};
std::vector<std::uint8_t> BuildResourcePack(const std::vector<ResourcePackEntry> &entries);
} // namespace corvex::win
