// NSAttributedString: a text with attributes over ranges of it (counted in
// UTF-16 units like NSString): font, foreground colour, underline,
// background colour and paragraph style. Drawing and measuring go through
// platform/gfx's rich text; a run without a font uses the system font at 12
// points and one without a colour draws black, as AppKit does.
//
// The attribute values are a small variant (AppKit's values are objects):
// NSUnderlineStyleAttributeName takes an integer (1 = single line).
//
// NSString's drawing additions (sizeWithAttributes:, drawAtPoint:
// withAttributes:, drawInRect:withAttributes:) are free functions here that
// take the string first.
#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "mac/platform/NSDictionary.h"
#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"

class NSFont;
using NSFontRef = std::shared_ptr<NSFont>;
class NSColor;
using NSColorRef = std::shared_ptr<NSColor>;
class NSParagraphStyle;
using NSParagraphStyleRef = std::shared_ptr<NSParagraphStyle>;
class NSAttributedString;
using NSAttributedStringRef = std::shared_ptr<NSAttributedString>;
class NSMutableAttributedString;
using NSMutableAttributedStringRef = std::shared_ptr<NSMutableAttributedString>;

// Alignments as macOS numbers them.
enum NSTextAlignment : NSInteger {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentRight = 1,
    NSTextAlignmentCenter = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};
enum NSLineBreakMode : NSUInteger {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};
enum NSUnderlineStyle : NSInteger {
    NSUnderlineStyleNone = 0,
    NSUnderlineStyleSingle = 1,
    NSUnderlineStyleThick = 2,
    NSUnderlineStyleDouble = 9,
};

class NSParagraphStyle : public NSObject {
public:
    const char *className() const override { return "NSParagraphStyle"; }
    static NSParagraphStyleRef defaultParagraphStyle();
    NSTextAlignment alignment() const { return alignment_; }
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }

protected:
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
};

class NSMutableParagraphStyle : public NSParagraphStyle {
public:
    const char *className() const override { return "NSMutableParagraphStyle"; }
    void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
    void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }
};

using NSAttributedStringKey = NSString;
extern const NSAttributedStringKey NSFontAttributeName;
extern const NSAttributedStringKey NSForegroundColorAttributeName;
extern const NSAttributedStringKey NSBackgroundColorAttributeName;
extern const NSAttributedStringKey NSUnderlineStyleAttributeName;
extern const NSAttributedStringKey NSParagraphStyleAttributeName;

// An attribute's value; monostate is nil.
using NSAttributeValue = std::variant<std::monostate, NSFontRef, NSColorRef, NSInteger, NSParagraphStyleRef>;
using NSAttributes = NSDictionary<NSAttributedStringKey, NSAttributeValue>;

class NSAttributedString : public NSObject {
public:
    NSAttributedString() : NSAttributedString(NSString("")) {}
    // initWithString: / initWithString:attributes: (a nil text is empty).
    explicit NSAttributedString(const NSString &string, const NSAttributes &attributes = {});
    const char *className() const override { return "NSAttributedString"; }

    NSString string() const { return string_; }
    NSUInteger length() const { return string_.length(); }
    // The attributes at the index; the range over which they stay the same
    // goes to effectiveRange when given. Empty past the end.
    NSAttributes attributesAtIndexEffectiveRange(NSUInteger index, NSRange *effectiveRange) const;
    NSAttributeValue attributeAtIndexEffectiveRange(const NSAttributedStringKey &name, NSUInteger index,
                                                    NSRange *effectiveRange) const;
    NSAttributedStringRef attributedSubstringFromRange(NSRange range) const;
    BOOL isEqualToAttributedString(const NSAttributedString &other) const;
    NSMutableAttributedStringRef mutableCopy() const;

    // The size the text takes on one line per paragraph (no wrapping).
    NSSize size() const;
    // Draws at the point (the top-left of the first line in flipped views,
    // the bottom-left of the text's box otherwise).
    void drawAtPoint(NSPoint point) const;
    // Draws inside the rectangle, wrapped to its width, from its top, clipped
    // to it; alignment and line breaking from the paragraph style.
    void drawInRect(NSRect rect) const;
    // The box the text needs when wrapped to the width (size.width > 0).
    NSRect boundingRectWithSize(NSSize size) const;

    // One run: a range and its attributes (runs cover the text in order).
    struct Run {
        NSRange range;
        NSAttributes attributes;
    };
    const std::vector<Run> &runs() const { return runs_; }

protected:
    void normalize();
    NSString string_;
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    const char *className() const override { return "NSMutableAttributedString"; }

    // A range reaching past the end is cut at the end; a location past the
    // end does nothing.
    void replaceCharactersInRangeWithString(NSRange range, const NSString &string);
    void setAttributesRange(const NSAttributes &attributes, NSRange range);
    void addAttributeValueRange(const NSAttributedStringKey &name, const NSAttributeValue &value, NSRange range);
    void addAttributesRange(const NSAttributes &attributes, NSRange range);
    void removeAttributeRange(const NSAttributedStringKey &name, NSRange range);
    void appendAttributedString(const NSAttributedString &other);
    void setAttributedString(const NSAttributedString &other);
    // mutableString's replace of all text: the attributes of the first
    // character carry over to the new text.
    void setString(const NSString &string);
};

// NSString (NSStringDrawing).
NSSize sizeWithAttributes(const NSString &string, const NSAttributes &attributes);
void drawAtPointWithAttributes(const NSString &string, NSPoint point, const NSAttributes &attributes);
void drawInRectWithAttributes(const NSString &string, NSRect rect, const NSAttributes &attributes);
