// Tells whether this process runs inside a private network of the rig
// (tests/netns/rig). Programs that send KESL or answer it check this first,
// so that nothing ever goes out on the machine's real interfaces.
#pragma once

#include <string>

namespace corvex::rig {

// Empty when the process's network namespace is one the rig made; otherwise
// a message for the user saying why it is not.
std::string NamespaceRefusal();

} // namespace corvex::rig
