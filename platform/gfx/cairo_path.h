// Inside platform/gfx only: a Path traced as cairo's current path.
#pragma once

#include "platform/gfx/path.h"

namespace corvex::gfx::detail {

// Replaces the context's current path by the path (user coordinates).
void TracePath(cairo_t *cr, const Path &path);

} // namespace corvex::gfx::detail
