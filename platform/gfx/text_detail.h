// Inside platform/gfx only: what the plain and the rich text layouts share.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/gfx/text.h"

namespace corvex::gfx::detail {

// One scratch context per thread on which layouts are made, so that a text
// measured and the same text drawn are laid out alike.
cairo_t *ScratchContext();

// The font as pango describes it (free it with pango_font_description_free):
// an empty family is DejaVu Sans, the size is taken within 1..16384 pixels,
// the weight within 100..1000.
PangoFontDescription *Describe(const Font &font);

} // namespace corvex::gfx::detail
