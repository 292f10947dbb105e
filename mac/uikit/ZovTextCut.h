// Shortening a text to a width with "..." behind it, over any measuring
// function, and the character boundaries it may cut at.
//
// ZovTools' stringCutShortWithWidthInFontNameSize measures with the font it
// is given; the tests measure with the same code or with a simple rule of
// their own.
#pragma once

#include <functional>
#include <vector>

#include "mac/platform/NSString.h"

namespace zov {

// The UTF-16 offsets at which a text may be cut without splitting a
// character: 0, every boundary between two user-perceived characters (a
// surrogate pair, or a base character with its combining marks, stays
// whole), and the length. Empty text: {0}.
std::vector<NSUInteger> ComposedCharacterBoundaries(const NSString &text);

// The text itself when narrower than width; "..." when "..." alone is wider;
// otherwise the longest prefix, cut at a character boundary, that fits with
// "..." behind it (a result exactly `width` wide fits).
NSString CutShort(const NSString &text, double width, const std::function<double(const NSString &)> &widthOf);

} // namespace zov
