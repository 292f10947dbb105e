// Merivane: opens the cloud portal in the default browser and quits.
#include "launcher/QVTarnAppDelegate.h"
#include "settings/settings.h"

int main(int argc, char **argv) {
    corvex::Settings::ReportWarnings("Merivane");
    return QVTarnMain(argc, const_cast<const char **>(argv));
}
