// The KESL wire format lives in common/ (both wizards and the simulated
// camera build on it); this name stays for code written against the old place.
#pragma once

#include "common/kesl_wire.h"
