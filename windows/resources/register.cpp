// Registers the linked-in resource pack as the program's own resources.
#include <cstdint>
#include <cstdio>

#include "windows/platform/resources.h"

// Wraps the bytes between two linker-provided symbols in a span and registers them as resources of
// the executable's own module. This runs during static initialisation, before main. A failed
// registration only prints a message to stderr.
extern "C" const std::uint8_t corvexwin_resource_pack[];
extern "C" const std::uint8_t corvexwin_resource_pack_end[];

namespace {
const bool g_registered = [] {
    std::span<const std::uint8_t> pack(corvexwin_resource_pack,
                                       static_cast<std::size_t>(corvexwin_resource_pack_end - corvexwin_resource_pack));
    bool ok = corvex::win::RegisterResourcePack(GetModuleHandleW(nullptr), pack);
    if (!ok) std::fprintf(stderr, "resources: the linked-in pack is damaged\n");
    return ok;
}();
} // namespace
