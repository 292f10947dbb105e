// Merivane: opens the cloud portal in the default browser and quits.
#include "launcher/QVTarnAppDelegate.h"

int main(int argc, char **argv) { return QVTarnMain(argc, const_cast<const char **>(argv)); }
