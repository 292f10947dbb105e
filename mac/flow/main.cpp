// Corvexmac: the macOS camera set-up wizard.
#include "mac/flow/QVAppMainNib.h"
#include "platform/display/session.h"
#include "settings/settings.h"

int main(int argc, char **argv) {
    corvex::Settings::ReportWarnings("Corvexmac");
    // When the display cannot be opened the program ends with status 1, and QVAppMain is never
    // called.
    if (!corvex::display::OpenProgramDisplay("Corvexmac")) return 1;
    return QVAppMain(argc, const_cast<const char **>(argv));
}
