// Corvexwin: the camera setup wizard.
#include "windows/wizard/app.h"

int main() {
    (void)&theApp;
    return AfxWinMain();
}
