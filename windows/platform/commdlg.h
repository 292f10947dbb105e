// The common Save dialog: GetSaveFileNameW with its OPENFILENAMEW record.
//
// A modal dialog of the layer's own (caption "Save As" unless the record
// gives a title): a file-name edit (edt1), a list of the filter descriptions
// (lst1), OK and Cancel. Paths are this system's paths ('/' separates folders).
// A name without a folder goes into the initial folder (lpstrInitialDir, else
// the current directory); a name without an extension gets the first
// extension of the chosen filter (or lpstrDefExt when the filter has none).
// OFN_PATHMUSTEXIST keeps the dialog open while the folder does not exist;
// OFN_OVERWRITEPROMPT asks (Yes/No box) before an existing file is chosen.
// The current directory is never changed, so OFN_NOCHANGEDIR always holds.
// With OFN_ENABLEHOOK the hook gets WM_INITDIALOG (lParam: the record) with the
// dialog's own handle and then every message the dialog gets first.
//
// Tests drive the dialog with messages: WM_SETTEXT to edt1, LB_SETCURSEL to
// lst1, WM_COMMAND IDOK / IDCANCEL to the dialog.
#pragma once

#include "windows/platform/winuser_ui.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;       // pairs of description and pattern list, each NUL-ended, a second NUL at the end
    LPWSTR lpstrCustomFilter;  // not used
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;        // 1-based; 0 takes the first
    LPWSTR lpstrFile;          // in: initial name; out: the chosen path
    DWORD nMaxFile;            // characters of lpstrFile
    LPWSTR lpstrFileTitle;     // out: the name without its folder (may be null)
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;          // out: index of the name in lpstrFile
    WORD nFileExtension;       // out: index of the extension (0: none)
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;    // not used
    void *pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW *;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

// Control ids of the dialog.
inline constexpr int lst1 = 0x0460;
inline constexpr int stc2 = 0x0441;
inline constexpr int stc3 = 0x0442;
inline constexpr int edt1 = 0x0480;

// CommDlgExtendedError codes.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE when the user chose a name (written to lpstrFile); FALSE on Cancel or
// an error (CommDlgExtendedError tells which; 0 for Cancel).
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The error of this thread's last common dialog.
DWORD CommDlgExtendedError();

inline BOOL GetSaveFileName(LPOPENFILENAMEW ofn) { return GetSaveFileNameW(ofn); }
using OPENFILENAME = OPENFILENAMEW;
