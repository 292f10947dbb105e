// The common Save dialog over the layer's dialog manager.
#include "windows/platform/commdlg.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "windows/platform/stringapiset.h"
#include "windows/platform/ui_internal.h"
#include "windows/platform/winuser_controls.h"
#include "windows/platform/winuser_listbox.h"

namespace corvex::win {
// Runs a modal dialog from a text template; its result is read as the EndDialog value, with -1
// meaning failure.
INT_PTR DialogBoxFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc, LPARAM param);
} // namespace corvex::win

namespace {

// Per-thread error code set by GetSaveFileNameW and read by CommDlgExtendedError.
thread_local DWORD t_lastError = 0;

struct Filter {
    std::wstring description;
    std::wstring extension; // the first pattern's extension, "" for "*.*" or none
};

// Shared by GetSaveFileNameW and the dialog procedure: it lives on GetSaveFileNameW's stack and
// reaches the procedure as WM_INITDIALOG's lParam. folder is the current "Save in" folder; chosen
// is the accepted full path.
struct SaveState {
    OPENFILENAMEW *ofn = nullptr;
    std::vector<Filter> filters;
    std::wstring folder;
    std::wstring chosen;
    DWORD error = 0;
};

// Example: "Bitmaps\0*.bmp;*.dib\0All\0*.*\0\0" gives {Bitmaps, bmp} and {All, ""}. The first
// pattern "*.bmp" has no '*' after its dot, while "*.*" does.
std::vector<Filter> ParseFilters(LPCWSTR text)
{
    std::vector<Filter> out;
    if (!text)
        return out;
    while (*text) {
        Filter f;
        f.description = text;
        text += f.description.size() + 1;
        // A description with no pattern list after it ends the parse and is dropped.
        if (!*text)
            break;
        std::wstring patterns = text;
        text += patterns.size() + 1;
        std::wstring first = patterns.substr(0, patterns.find(L';'));
        const auto dot = first.rfind(L'.');
        if (dot != std::wstring::npos && first.find(L'*', dot) == std::wstring::npos)
            f.extension = first.substr(dot + 1);
        out.push_back(std::move(f));
    }
    return out;
}

// Paths go through UTF-8: the C library's locale cannot be trusted with
// wide names.
std::filesystem::path PathOf(const std::wstring &text) { return std::filesystem::path(WideToAnsi(text, CP_UTF8)); }
std::wstring TextOf(const std::filesystem::path &path) { return AnsiToWide(path.string(), CP_UTF8); }

std::wstring CurrentFolder()
{
    // With the error_code overload, a failure yields an empty path, so the folder becomes "".
    std::error_code ec;
    return TextOf(std::filesystem::current_path(ec));
}

UINT_PTR CallHook(SaveState *s, HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Returns 0, meaning not handled, when there is no state, OFN_ENABLEHOOK is off, or no hook is
    // set.
    if (!s || !(s->ofn->Flags & OFN_ENABLEHOOK) || !s->ofn->lpfnHook)
        return 0;
    return s->ofn->lpfnHook(dlg, message, wParam, lParam);
}

// The full path for the typed text, or "" when it names nothing.
std::wstring ResolveName(const SaveState &s, HWND dlg, std::wstring typed)
{
    while (!typed.empty() && typed.back() == L' ')
        typed.pop_back();
    // Trailing spaces are dropped; empty text or a trailing '/' names a folder, not a file.
    if (typed.empty() || typed.back() == L'/')
        return {};
    std::filesystem::path p = PathOf(typed);
    // Relative names resolve against the folder shown in the dialog, not the process's current
    // directory.
    if (p.is_relative())
        p = PathOf(s.folder) / p;
    std::wstring name = TextOf(p.filename());
    if (name == L"." || name == L"..")
        return {};
    // No dot, or a trailing dot, gets the selected filter's extension: with "bmp", "report"
    // becomes "report.bmp" and "report." becomes "report.bmp". No selection (negative
    // LB_GETCURSEL) or an empty extension falls back to lpstrDefExt.
    if (name.find(L'.') == std::wstring::npos || name.back() == L'.') {
        LRESULT sel = SendDlgItemMessageW(dlg, lst1, LB_GETCURSEL, 0, 0);
        std::wstring ext;
        if (sel >= 0 && static_cast<std::size_t>(sel) < s.filters.size())
            ext = s.filters[static_cast<std::size_t>(sel)].extension;
        if (ext.empty() && s.ofn->lpstrDefExt)
            ext = s.ofn->lpstrDefExt;
        if (!ext.empty())
            p += PathOf((name.back() == L'.' ? L"" : L".") + ext);
    }
    return TextOf(p);
}

// OK pressed: true when the dialog may end with the name in s.chosen.
bool Accept(SaveState &s, HWND dlg)
{
    WCHAR typed[1024] = {};
    // Text longer than the buffer is cut to 1023 characters.
    GetDlgItemTextW(dlg, edt1, typed, 1024);
    std::wstring path = ResolveName(s, dlg, typed);
    if (path.empty())
        return false;
    std::filesystem::path p = PathOf(path);
    std::error_code ec;
    if ((s.ofn->Flags & OFN_PATHMUSTEXIST) && !std::filesystem::is_directory(p.parent_path(), ec)) {
        std::wstring text = TextOf(p.parent_path()) + L"\nThe folder does not exist.";
        MessageBoxW(dlg, text.c_str(), L"Save As", MB_OK | MB_ICONWARNING);
        return false;
    }
    if (std::filesystem::is_directory(p, ec)) {
        // A folder's name opens that folder, as the system's dialog does.
        s.folder = TextOf(p);
        SetDlgItemTextW(dlg, edt1, L"");
        SetDlgItemTextW(dlg, stc3, s.folder.c_str());
        return false;
    }
    // Any answer but Yes keeps the dialog open.
    if ((s.ofn->Flags & OFN_OVERWRITEPROMPT) && std::filesystem::exists(p, ec)) {
        std::wstring text = TextOf(p.filename()) + L" already exists.\nDo you want to replace it?";
        if (MessageBoxW(dlg, text.c_str(), L"Confirm Save As", MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
    }
    s.chosen = path;
    return true;
}

INT_PTR SaveDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    static thread_local SaveState *t_state = nullptr; // one modal Save dialog per thread at a time
    if (message == WM_INITDIALOG) {
        t_state = reinterpret_cast<SaveState *>(lParam);
        SaveState &s = *t_state;
        for (const Filter &f : s.filters)
            SendDlgItemMessageW(dlg, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
        // nFilterIndex is 1-based; 0 or an index past the list selects the first row.
        DWORD index = s.ofn->nFilterIndex ? s.ofn->nFilterIndex - 1 : 0;
        if (index >= s.filters.size())
            index = 0;
        SendDlgItemMessageW(dlg, lst1, LB_SETCURSEL, index, 0);
        SetDlgItemTextW(dlg, stc3, s.folder.c_str());
        std::wstring initial = s.ofn->lpstrFile ? s.ofn->lpstrFile : L"";
        SetDlgItemTextW(dlg, edt1, initial.c_str());
        // The hook gets the record as lParam before focus moves to the name edit.
        CallHook(t_state, dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(s.ofn));
        SetFocus(GetDlgItem(dlg, edt1));
        // FALSE tells the dialog manager that focus was already set here.
        return FALSE;
    }
    // A non-zero hook result marks the message handled and skips the default handling below,
    // including OK and Cancel.
    if (CallHook(t_state, dlg, message, wParam, lParam))
        return TRUE;
    // The t_state check keeps commands that arrive before WM_INITDIALOG from touching a null
    // state.
    if (message == WM_COMMAND && t_state) {
        switch (LOWORD(wParam)) {
        case IDOK:
            if (Accept(*t_state, dlg))
                EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        default:
            break;
        }
    }
    // Cleared on the final message, so a later dialog on this thread never sees a stale pointer.
    if (message == WM_NCDESTROY)
        t_state = nullptr;
    return FALSE;
}

// Builds the text template line by line: a DIALOG header with style, size and caption, then one
// CONTROL line per control.
std::string Template(const std::wstring &title)
{
    using corvex::win::ui::Utf8;
    std::string t;
    // snprintf cuts any line longer than 255 characters, such as one with a very long title.
    char line[256];
    std::snprintf(line, sizeof line, "DIALOG %x 0 0 0 280 120\nFONT 8 MS Shell Dlg\nCAPTION %s\n",
                  static_cast<unsigned>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER),
                  Utf8(title.c_str()).c_str());
    t += line;
    auto add = [&](int id, const char *cls, DWORD style, int x, int y, int cx, int cy, const char *text) {
        std::snprintf(line, sizeof line, "CONTROL %d %s %x 0 %d %d %d %d %s\n", id, cls,
                      static_cast<unsigned>(WS_CHILD | WS_VISIBLE | style), x, y, cx, cy, text);
        t += line;
    };
    add(stc2, "STATIC", SS_LEFT, 8, 8, 50, 10, "Save in:");
    add(stc3, "STATIC", SS_LEFT, 60, 8, 212, 10, "");
    // The two field labels share id 0xFFFF; no code here looks them up by id.
    add(0xFFFF, "STATIC", SS_LEFT, 8, 26, 50, 10, "File name:");
    add(edt1, "EDIT", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, 24, 212, 12, "");
    add(0xFFFF, "STATIC", SS_LEFT, 8, 44, 50, 10, "Save as type:");
    add(lst1, "LISTBOX", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS, 60, 42, 212, 48, "");
    add(IDOK, "BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 166, 98, 50, 14, "Save");
    add(IDCANCEL, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 222, 98, 50, 14, "Cancel");
    return t;
}

} // namespace

DWORD CommDlgExtendedError() { return t_lastError; }

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    // Reset first, so Cancel reports 0.
    t_lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // Checked before the dialog opens: with no buffer there is nowhere to write the result.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        t_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    SaveState s;
    s.ofn = ofn;
    s.filters = ParseFilters(ofn->lpstrFilter);
    std::error_code ec;
    // The initial folder is used only when it is non-empty and an existing directory; otherwise
    // the current directory is used.
    s.folder = ofn->lpstrInitialDir && *ofn->lpstrInitialDir &&
                       std::filesystem::is_directory(PathOf(ofn->lpstrInitialDir), ec)
                   ? std::wstring(ofn->lpstrInitialDir)
                   : CurrentFolder();
    const std::wstring title = ofn->lpstrTitle ? ofn->lpstrTitle : L"Save As";
    INT_PTR r = corvex::win::DialogBoxFromText(ofn->hInstance, Template(title), ofn->hwndOwner, SaveDialogProc,
                                               reinterpret_cast<LPARAM>(&s));
    if (r == -1) {
        t_lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    // Cancel returns FALSE with the error left at 0.
    if (r != IDOK)
        return FALSE;
    // Room is needed for the terminator too: a 40-character path needs nMaxFile of at least 41.
    if (s.chosen.size() + 1 > ofn->nMaxFile) {
        // The system writes the needed size into the first two bytes.
        if (ofn->nMaxFile >= 1)
            ofn->lpstrFile[0] = static_cast<WCHAR>(s.chosen.size() + 1);
        t_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    wcscpy(ofn->lpstrFile, s.chosen.c_str());
    // For "/home/u/a.txt" the slash is at 7, so nFileOffset is 8; the dot at 9 gives
    // nFileExtension 10.
    const auto slash = s.chosen.rfind(L'/');
    const std::size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    const auto dot = s.chosen.rfind(L'.');
    // A dot inside the folder part, before nameAt, does not count as an extension and gives 0.
    ofn->nFileExtension = dot != std::wstring::npos && dot >= nameAt ? static_cast<WORD>(dot + 1) : 0;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        std::wstring name = s.chosen.substr(nameAt);
        // The title is written only when it fits; otherwise the buffer is left as is and the call
        // still succeeds.
        if (name.size() + 1 <= ofn->nMaxFileTitle)
            wcscpy(ofn->lpstrFileTitle, name.c_str());
    }
    return TRUE;
}
