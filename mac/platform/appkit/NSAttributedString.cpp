/*
 * Keeps an attributed text as a UTF-16 string plus a list of runs, and turns it into platform/gfx
 * rich text for measuring and drawing. Edits go through Expanded, which gives each UTF-16 unit an
 * index into a table of attribute sets, changes those indexes, and rebuilds the runs by merging
 * neighbours whose attributes are equal. Runs rebuilt this way cover the whole text in order, with
 * no two adjacent runs equal. Measuring and drawing build a fresh layout on every call from
 * RichOf, which converts the text to UTF-8 and maps each run's unit range to byte offsets. Show
 * then paints that layout through the current graphics context.
 */
#include "mac/platform/appkit/NSAttributedString.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "platform/gfx/text.h"

const NSAttributedStringKey NSFontAttributeName = "NSFont";
const NSAttributedStringKey NSForegroundColorAttributeName = "NSColor";
const NSAttributedStringKey NSBackgroundColorAttributeName = "NSBackgroundColor";
const NSAttributedStringKey NSUnderlineStyleAttributeName = "NSUnderline";
const NSAttributedStringKey NSParagraphStyleAttributeName = "NSParagraphStyle";

NSParagraphStyleRef NSParagraphStyle::defaultParagraphStyle() {
    // The style is made once and its holder is never deleted, so each call returns the same shared
    // object, and it stays valid even while other statics are being destroyed.
    static auto *style = new NSParagraphStyleRef(std::make_shared<NSParagraphStyle>());
    return *style;
}

namespace {

NSUInteger Clamp(NSUInteger v, NSUInteger max) { return std::min(v, max); }

// The attributes of each UTF-16 unit, as indexes into a table.
struct Expanded {
    // Entry 0 is always the empty attribute set; units that no run covers keep index 0.
    std::vector<NSAttributes> table;
    std::vector<std::size_t> unit;

    // Each run adds its own table entry, even when it equals another. A later run overlapping an
    // earlier one overwrites those units, and any part of a run past length is ignored.
    static Expanded Of(const std::vector<NSAttributedString::Run> &runs, NSUInteger length) {
        Expanded e;
        e.unit.assign(length, 0);
        e.table.push_back({});
        for (const auto &run : runs) {
            e.table.push_back(run.attributes);
            for (NSUInteger i = run.range.location; i < run.range.location + run.range.length && i < length; ++i)
                e.unit[i] = e.table.size() - 1;
        }
        return e;
    }
    // Neighbours are compared by attribute value, not by table index, so equal sets from different
    // entries still merge. For example, [0,2) A and [2,4) A become one run [0,4) A, and a gap in
    // the old runs becomes a run with empty attributes.
    std::vector<NSAttributedString::Run> Runs() const {
        std::vector<NSAttributedString::Run> runs;
        for (NSUInteger i = 0; i < unit.size(); ++i) {
            const NSAttributes &a = table[unit[i]];
            if (!runs.empty() && runs.back().attributes == a)
                ++runs.back().range.length;
            else
                runs.push_back({NSMakeRange(i, 1), a});
        }
        return runs;
    }
};

// Answers null when the key is missing, holds another alternative, or holds a null font, so the
// caller falls back to the base font.
NSFontRef FontOf(const NSAttributes &a) {
    auto it = a.find(NSFontAttributeName);
    if (it != a.end())
        if (auto *f = std::get_if<NSFontRef>(&it->second); f && *f) return *f;
    return nullptr;
}

// Answers a default-constructed T (a null reference or 0) when the key is missing or holds another
// alternative. This makes an underline stored as anything but an integer count as none.
template <class T>
T Get(const NSAttributes &a, const NSAttributedStringKey &key) {
    auto it = a.find(key);
    if (it == a.end()) return T();
    if (auto *v = std::get_if<T>(&it->second)) return *v;
    return T();
}

// The text as platform/gfx lays it out: its UTF-8 with each run's bytes,
// wrapped to the width when it is positive (cut to the height with an
// ellipsis when the line break mode truncates).
corvex::gfx::RichText RichOf(const NSAttributedString &text, double width, double height) {
    corvex::gfx::RichText rich;
    const NSString string = text.string();
    std::u16string_view units = string.characters();
    // Byte offset of each unit boundary in the UTF-8 text.
    std::string &utf8 = rich.text;
    // There is one entry per unit plus one for the end, so a run ending at the text's end still
    // finds a byte offset.
    std::vector<std::size_t> offset(units.size() + 1, 0);
    for (std::size_t i = 0; i < units.size(); ++i) {
        offset[i] = utf8.size();
        char32_t c = units[i];
        // For a pair, the low surrogate's boundary gets the same byte offset as the high one, so a
        // run edge inside a pair lands at the pair's start. With one ASCII character before a pair
        // at units 1 and 2, offset[1] and offset[2] are both 1, and offset[3] is 5.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            offset[i + 1] = utf8.size();
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate
        }
        // Standard UTF-8: one byte below 0x80, two below 0x800, three below 0x10000, four above
        // that.
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    offset[units.size()] = utf8.size();
    // Unit indexes past the end map to the total byte length, so a run whose range overshoots is
    // cut at the end of the text.
    auto byteAt = [&](NSUInteger unit) { return offset[std::min<std::size_t>(unit, units.size())]; };

    // Defaults for what a run leaves out: the system font at 12 points, black.
    NSFontRef base = NSFont::systemFontOfSize(12);
    NSParagraphStyleRef paragraph;
    std::vector<NSAttributedString::Run> runs = text.runs();
    // A text without runs still gets one run over all of its units with empty attributes, so the
    // layout has a font to use.
    if (runs.empty()) runs.push_back({NSMakeRange(0, units.size()), {}});
    for (const auto &run : runs) {
        corvex::gfx::TextRun r;
        r.begin = byteAt(run.range.location);
        r.end = byteAt(run.range.location + run.range.length);
        NSFontRef font = FontOf(run.attributes);
        r.font = (font ? font : base)->gfxFont();
        r.color = corvex::appkit::PaintColor(Get<NSColorRef>(run.attributes, NSForegroundColorAttributeName));
        if (NSColorRef bg = Get<NSColorRef>(run.attributes, NSBackgroundColorAttributeName))
            r.background = corvex::appkit::PaintColor(bg);
        NSInteger underline = Get<NSInteger>(run.attributes, NSUnderlineStyleAttributeName);
        // If the low four bits equal NSUnderlineStyleDouble, the underline is double. Any other
        // nonzero style, Thick included, becomes a single line.
        if (underline != NSUnderlineStyleNone)
            r.underline = (underline & 0xF) == NSUnderlineStyleDouble ? corvex::gfx::Underline::Double
                                                                      : corvex::gfx::Underline::Single;
        rich.runs.push_back(std::move(r));
        // The first run that has a paragraph style decides alignment and line breaking for the
        // whole text; the styles of later runs are ignored.
        if (!paragraph) paragraph = Get<NSParagraphStyleRef>(run.attributes, NSParagraphStyleAttributeName);
    }

    if (!paragraph) paragraph = NSParagraphStyle::defaultParagraphStyle();
    // Left and Natural keep rich's default alignment. Justified only sets justify and also keeps
    // the default alignment.
    switch (paragraph->alignment()) {
    case NSTextAlignmentRight: rich.align = corvex::gfx::HAlign::Right; break;
    case NSTextAlignmentCenter: rich.align = corvex::gfx::HAlign::Center; break;
    case NSTextAlignmentJustified: rich.justify = true; break;
    default: break;
    }
    rich.width = width;
    rich.height = height;
    // Word wrapping and clipping leave rich's default wrap and ellipsis.
    switch (paragraph->lineBreakMode()) {
    case NSLineBreakByCharWrapping: rich.wrap = corvex::gfx::TextWrap::Char; break;
    case NSLineBreakByTruncatingHead: rich.ellipsis = corvex::gfx::TextEllipsis::Start; break;
    case NSLineBreakByTruncatingTail: rich.ellipsis = corvex::gfx::TextEllipsis::End; break;
    case NSLineBreakByTruncatingMiddle: rich.ellipsis = corvex::gfx::TextEllipsis::Middle; break;
    default: break;
    }
    // A truncated text breaks its lines at words.
    if (rich.ellipsis != corvex::gfx::TextEllipsis::None) rich.wrap = corvex::gfx::TextWrap::Word;
    return rich;
}

NSSize SizeOf(const corvex::gfx::TextLayout &layout) {
    const corvex::gfx::Size s = layout.Extents();
    return NSMakeSize(s.width, s.height);
}

// Shows the layout with its top left at (x, top) of the current context,
// upright whichever way the context is flipped.
void Show(const corvex::gfx::TextLayout &layout, double x, double top, const NSRect *clip) {
    auto c = NSGraphicsContext::currentContext();
    if (!c) return;
    corvex::gfx::Painter &painter = c->painter();
    // Save and Restore bracket the clip and the transforms, so neither affects later drawing in
    // the context.
    painter.Save();
    // The clip is set before the translation, so it is in the context's own coordinates.
    if (clip) painter.ClipRect({clip->origin.x, clip->origin.y, clip->size.width, clip->size.height});
    painter.Translate(x, top);
    // In an unflipped context, y grows upward, so the mirror makes the lines run downward from top
    // and keeps the glyphs upright.
    if (!c->isFlipped()) painter.Scale(1, -1);
    painter.DrawText(layout, {0, 0});
    painter.Restore();
}

} // namespace

// ---- NSAttributedString ---------------------------------------------------------

NSAttributedString::NSAttributedString(const NSString &string, const NSAttributes &attributes)
    : string_(string.isNil() ? NSString("") : string) {
    // An empty text has no runs.
    if (string_.length() > 0) runs_.push_back({NSMakeRange(0, string_.length()), attributes});
}

void NSAttributedString::normalize() { runs_ = Expanded::Of(runs_, length()).Runs(); }

// This is a linear scan of the runs. An index past the end finds no run: effectiveRange gets
// {NSNotFound, 0} and the answer is empty.
NSAttributes NSAttributedString::attributesAtIndexEffectiveRange(NSUInteger index, NSRange *effectiveRange) const {
    for (const auto &run : runs_)
        if (index >= run.range.location && index < run.range.location + run.range.length) {
            if (effectiveRange) *effectiveRange = run.range;
            return run.attributes;
        }
    if (effectiveRange) *effectiveRange = NSMakeRange(static_cast<NSUInteger>(NSNotFound), 0);
    return {};
}

NSAttributeValue NSAttributedString::attributeAtIndexEffectiveRange(const NSAttributedStringKey &name,
                                                                    NSUInteger index, NSRange *effectiveRange) const {
    NSAttributes a = attributesAtIndexEffectiveRange(index, effectiveRange);
    auto it = a.find(name);
    return it == a.end() ? NSAttributeValue() : it->second;
}

NSAttributedStringRef NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    NSUInteger start = Clamp(range.location, length());
    // With a length of 5, range {3, 10} gives start 3 and end 5; range {7, 1} gives start 5 and
    // end 5, which is an empty substring.
    NSUInteger end = Clamp(start + std::min(range.length, length() - start), length());
    auto out = std::make_shared<NSAttributedString>(
        NSString(std::u16string(string_.characters().substr(start, end - start))));
    Expanded e = Expanded::Of(runs_, length());
    Expanded sub;
    sub.table = e.table;
    // The slice keeps the parent's table, and Runs rebuilds the ranges counting from 0 in the
    // substring.
    sub.unit.assign(e.unit.begin() + static_cast<long>(start), e.unit.begin() + static_cast<long>(end));
    out->runs_ = sub.Runs();
    return out;
}

BOOL NSAttributedString::isEqualToAttributedString(const NSAttributedString &other) const {
    // The texts are equal only when their run lists match one by one, in range and in attributes.
    return string_ == other.string_ && runs_.size() == other.runs_.size() &&
           std::equal(runs_.begin(), runs_.end(), other.runs_.begin(), [](const Run &a, const Run &b) {
               return a.range.location == b.range.location && a.range.length == b.range.length &&
                      a.attributes == b.attributes;
           });
}

NSMutableAttributedStringRef NSAttributedString::mutableCopy() const {
    auto copy = std::make_shared<NSMutableAttributedString>(string_);
    // This copies this string's runs as they are; the text passed to the constructor is replaced
    // along with them.
    copy->setAttributedString(*this);
    return copy;
}

// A width and height of -1 are not positive, so RichOf neither wraps nor truncates.
NSSize NSAttributedString::size() const { return SizeOf(corvex::gfx::TextLayout(RichOf(*this, -1, -1))); }

NSRect NSAttributedString::boundingRectWithSize(NSSize size) const {
    const NSSize s = SizeOf(corvex::gfx::TextLayout(RichOf(*this, size.width, size.height)));
    return NSMakeRect(0, 0, s.width, s.height);
}

void NSAttributedString::drawAtPoint(NSPoint point) const {
    auto c = NSGraphicsContext::currentContext();
    if (!c || length() == 0) return;
    const corvex::gfx::TextLayout layout(RichOf(*this, -1, -1));
    // When unflipped, the point is the bottom-left corner, so the top is the point plus the
    // layout's height.
    Show(layout, point.x, c->isFlipped() ? point.y : point.y + SizeOf(layout).height, nullptr);
}

void NSAttributedString::drawInRect(NSRect rect) const {
    auto c = NSGraphicsContext::currentContext();
    if (!c || length() == 0 || NSIsEmptyRect(rect)) return;
    const corvex::gfx::TextLayout layout(RichOf(*this, rect.size.width, rect.size.height));
    Show(layout, rect.origin.x, c->isFlipped() ? NSMinY(rect) : NSMaxY(rect), &rect);
}

// ---- NSMutableAttributedString -----------------------------------------------------

void NSMutableAttributedString::replaceCharactersInRangeWithString(NSRange range, const NSString &string) {
    NSUInteger len = length();
    if (range.location > len) return;
    // A range that overshoots is cut at the text's end; for example, length 4 and range {2, 9}
    // gives end 4.
    NSUInteger end = range.location + std::min(range.length, len - range.location);
    Expanded e = Expanded::Of(runs_, len);
    // The new text takes the attributes of the first character replaced, or
    // of the one before (else after) an insertion point.
    std::size_t attrs = 0;
    // For example, with runs [0,2) A and [2,3) B, inserting at location 2 with length 0 uses unit
    // 1, so the new text gets A. An empty text gets table entry 0, the empty attributes.
    if (end > range.location)
        attrs = e.unit[range.location];
    else if (range.location > 0)
        attrs = e.unit[range.location - 1];
    else if (len > 0)
        attrs = e.unit[0];
    std::u16string_view old = string_.characters();
    std::u16string_view add = string.characters();
    std::u16string text;
    text.append(old.substr(0, range.location)).append(add).append(old.substr(end));
    // The replaced units' indexes are dropped and the inserted units all take attrs, so the unit
    // list stays in step with the new text.
    e.unit.erase(e.unit.begin() + static_cast<long>(range.location), e.unit.begin() + static_cast<long>(end));
    e.unit.insert(e.unit.begin() + static_cast<long>(range.location), add.size(), attrs);
    string_ = NSString(std::move(text));
    runs_ = e.Runs();
}

namespace {

template <class F>
void Edit(std::vector<NSAttributedString::Run> &runs, NSUInteger length, NSRange range, F change) {
    // Nothing changes on an empty text or when the location is at or past the end.
    if (range.location >= length) return;
    NSUInteger end = range.location + std::min(range.length, length - range.location);
    Expanded e = Expanded::Of(runs, length);
    // This maps each old table entry to its changed copy, so change runs once per distinct
    // attribute set in the range, not once per unit.
    std::map<std::size_t, std::size_t> changed;
    for (NSUInteger i = range.location; i < end; ++i) {
        auto it = changed.find(e.unit[i]);
        if (it == changed.end()) {
            NSAttributes a = e.table[e.unit[i]];
            change(a);
            e.table.push_back(std::move(a));
            it = changed.emplace(e.unit[i], e.table.size() - 1).first;
        }
        e.unit[i] = it->second;
    }
    runs = e.Runs();
}

} // namespace

void NSMutableAttributedString::setAttributesRange(const NSAttributes &attributes, NSRange range) {
    Edit(runs_, length(), range, [&](NSAttributes &a) { a = attributes; });
}

void NSMutableAttributedString::addAttributeValueRange(const NSAttributedStringKey &name,
                                                       const NSAttributeValue &value, NSRange range) {
    Edit(runs_, length(), range, [&](NSAttributes &a) {
        // A nil (monostate) value removes the key instead of storing it.
        if (std::holds_alternative<std::monostate>(value))
            a.erase(name);
        else
            a[name] = value;
    });
}

void NSMutableAttributedString::addAttributesRange(const NSAttributes &attributes, NSRange range) {
    Edit(runs_, length(), range, [&](NSAttributes &a) {
        for (const auto &[k, v] : attributes) a[k] = v;
    });
}

void NSMutableAttributedString::removeAttributeRange(const NSAttributedStringKey &name, NSRange range) {
    Edit(runs_, length(), range, [&](NSAttributes &a) { a.erase(name); });
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString &other) {
    NSUInteger at = length();
    std::u16string text(string_.characters());
    text.append(other.string().characters());
    string_ = NSString(std::move(text));
    // The other text's runs are shifted past the existing text. normalize then merges the two runs
    // that meet at the boundary if their attributes are equal.
    for (auto run : other.runs()) {
        run.range.location += at;
        runs_.push_back(run);
    }
    normalize();
}

void NSMutableAttributedString::setAttributedString(const NSAttributedString &other) {
    // Both the text and the runs are taken as they are, without normalizing.
    string_ = other.string();
    runs_ = other.runs();
}

void NSMutableAttributedString::setString(const NSString &string) {
    // A full-range replace on a non-empty text takes the attributes of unit 0, so the first
    // character's attributes spread over the new text.
    replaceCharactersInRangeWithString(NSMakeRange(0, length()), string.isNil() ? NSString("") : string);
}

// ---- NSString drawing ------------------------------------------------------------------

NSSize sizeWithAttributes(const NSString &string, const NSAttributes &attributes) {
    // Each of these helpers builds a temporary attributed string that has a single run over the
    // whole text.
    return NSAttributedString(string, attributes).size();
}

void drawAtPointWithAttributes(const NSString &string, NSPoint point, const NSAttributes &attributes) {
    NSAttributedString(string, attributes).drawAtPoint(point);
}

void drawInRectWithAttributes(const NSString &string, NSRect rect, const NSAttributes &attributes) {
    NSAttributedString(string, attributes).drawInRect(rect);
}
