/*
 * Finds the UTF-16 offsets where a text may be cut and uses them to shorten a text to a width with
 * "..." behind it. CutShort asks ComposedCharacterBoundaries for the cut points, then calls the
 * caller's measuring function repeatedly while it walks between them, so a prefix is always one of
 * those cut points.
 */
#include "mac/uikit/ZovTextCut.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <cmath>
#include <memory>

namespace zov {

std::vector<NSUInteger> ComposedCharacterBoundaries(const NSString &text)
{
    std::vector<NSUInteger> bounds{0};
    const std::u16string_view units = text.characters();
    if (units.empty()) return bounds;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> it(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(units.data()),
                  static_cast<int32_t>(units.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status) || !it) {
        // Without the break rules, at least never split a surrogate pair.
        for (NSUInteger i = 1; i < units.size(); ++i)
            if (!(units[i] >= 0xDC00 && units[i] <= 0xDFFF && units[i - 1] >= 0xD800 && units[i - 1] <= 0xDBFF))
                bounds.push_back(i);
        bounds.push_back(units.size());
        return bounds;
    }
    for (int32_t b = ubrk_next(it.get()); b != UBRK_DONE; b = ubrk_next(it.get()))
        bounds.push_back(static_cast<NSUInteger>(b));
    // The length is always the last entry, whether or not the iterator reported it.
    if (bounds.back() != units.size()) bounds.push_back(units.size());
    return bounds;
}

NSString CutShort(const NSString &text, double width, const std::function<double(const NSString &)> &widthOf)
{
    const NSString dots("...");
    if (widthOf(dots) > width) return dots;
    const double whole = widthOf(text);
    if (whole < width) return text;

    // Cuts happen only at character boundaries: b[k] is the k-th one, and the
    // walk moves one character at a time from a proportional estimate.
    const std::vector<NSUInteger> b = ComposedCharacterBoundaries(text);
    const std::size_t last = b.size() - 1;
    auto prefix = [&](std::size_t k) { return text.substringToIndex(b[k]); };

    // The estimate is the width's share of the length: a 100-unit text 400 wide, cut to 200,
    // starts at 50 units; a NaN or negative result becomes 0.
    double estimate = whole > 0 ? std::floor(static_cast<double>(text.length()) * width / whole) : 0.0;
    if (!(estimate >= 0)) estimate = 0;
    const auto units = static_cast<NSUInteger>(std::min(estimate, static_cast<double>(text.length())));
    std::size_t k = 0;
    while (k < last && b[k + 1] <= units) ++k;

    double w = widthOf(prefix(k));
    // From the estimate, step down until the prefix fits or step up until it reaches the width;
    // the step up can overshoot by one character, which the loop below undoes while also making
    // room for the dots.
    if (w > width) {
        while (w > width && k > 0) w = widthOf(prefix(--k));
    } else {
        while (w < width && k < last) w = widthOf(prefix(++k));
    }
    NSString t = prefix(k).stringByAppendingString(dots);
    while (widthOf(t) > width && k > 0) t = prefix(--k).stringByAppendingString(dots);
    return t;
}

} // namespace zov
