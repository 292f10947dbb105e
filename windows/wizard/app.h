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
