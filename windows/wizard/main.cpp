// Corvexwin: the camera setup wizard.
#include "windows/wizard/app.h"

int main() {
    // The application object lives in the wizard's library; naming it here
    // links it in.
    CWinApp *app = &theApp;
    return app == AfxGetApp() ? AfxWinMain() : 1;
}
