// CQELUtilityApp: starts the process-wide services, keeps a second copy from
// running, and runs the main frame as a modal dialog.
#pragma once

#include "windows/platform/afxwin.h"

class CQELUtilityApp : public CWinAppEx {
public:
    CQELUtilityApp() : CWinAppEx() { m_pszAppName = L"Corvexwin"; }
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    ULONG_PTR m_gdiplusToken = 0;
};

extern CQELUtilityApp theApp;

// Looks for a top-level window that carries the window property named by the
// single-instance name and restores, shows and activates it and its last
// active pop-up; false when there is none. No window of the wizard carries
// the property, so a second copy finds none.
BOOL ActivateFirstCopy();

// Hands the platform layers the process's settings: the text encoding, the
// web-page opener and the desktop folder. The programs call it first thing.
void ConfigureLayersFromSettings();
