#include "windows/wizard/app.h"

#include <clocale>
#include <memory>

#include "windows/platform/commctrl.h"
#include "windows/platform/errhandlingapi.h"
#include "settings/settings.h"
#include "windows/platform/gdiplus.h"
#include "windows/platform/shellapi.h"
#include "windows/platform/synchapi.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

// The single-instance name: a second copy finds it taken and ends.
static const wchar_t kSingleInstanceName[] = L"VELMORA-IPCAMERA";

CQELUtilityApp theApp;

BOOL CQELUtilityApp::InitInstance() {
    AfxOleInit();
    std::setlocale(LC_ALL, "chs");  // not a locale here: the C locale stays, as nothing depends on it
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        ActivateFirstCopy();
        return FALSE;
    }
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    g_hResourceModule = AfxGetResourceHandle();
    CreateImageCache();
    {
        auto frame = std::make_unique<CMainFrame>();
        m_pMainWnd = frame.get();
        frame->DoModal();
        m_pMainWnd = nullptr;
        // A KESL worker still running ends with the process; until then the
        // pages it reports to stay in memory (their windows are gone, so its
        // report goes nowhere).
        if (g_hKeslWorker.load()) (void)frame.release();
    }
    return FALSE;
}

int CQELUtilityApp::ExitInstance() {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    FreeImageCache();
    return CWinAppEx::ExitInstance();
}

namespace {

// Shows a window as it was before it was minimised, and brings it forward.
void RestoreAndActivate(HWND hwnd) {
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
}

} // namespace

BOOL ActivateFirstCopy() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            if (!GetPropW(hwnd, kSingleInstanceName)) return TRUE;
            *reinterpret_cast<HWND *>(lParam) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found) return FALSE;
    RestoreAndActivate(found);
    HWND popup = GetLastActivePopup(found);
    if (popup && popup != found) RestoreAndActivate(popup);
    return TRUE;
}

void ConfigureLayersFromSettings() {
    const corvex::Settings &settings = corvex::Settings::Get();
    settings.ConfigurePlatform();
    corvex::win::ShellConfig shell;
    shell.opener.command = settings.String(corvex::keys::kOpener, "xdg-open");
    shell.desktopDir = settings.DesktopDir();
    corvex::win::ConfigureShell(std::move(shell));
}
