// Corvexwin: the camera setup wizard.
#include <cstdio>
#include <cstdlib>

#include "platform/display/session.h"
#include "settings/settings.h"
#include "windows/wizard/app.h"
#include "windows/wizard/wizard_state.h"

int main() {
    corvex::Settings::ReportWarnings("Corvexwin");
    // The display first: without a window nothing else is started.
    if (!corvex::display::OpenProgramDisplay("Corvexwin")) return 1;
    ConfigureLayersFromSettings();
    // The application object lives in the wizard's library; naming it here
    // links it in.
    CWinApp *app = &theApp;
    if (app != AfxGetApp()) return 1;
    const int code = AfxWinMain();
    // A KESL worker still running ends with the process, before the static
    // destructors could take the globals it still reads.
    if (g_hKeslWorker.load()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
