// Corvexmac: the macOS camera set-up wizard.
#include "mac/flow/QVAppMainNib.h"

int main(int argc, char **argv) { return QVAppMain(argc, const_cast<const char **>(argv)); }
