// NSFont: a font family and face at a size in points (one point one pixel).
// fontWithName asks fontconfig and answers nil when no installed font has the
// name (as family, full name or PostScript name); the system font is the
// layer's sans-serif family (DejaVu Sans).
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"
#include "platform/gfx/text.h"

class NSFont;
using NSFontRef = std::shared_ptr<NSFont>;

using NSFontWeight = CGFloat;
inline constexpr NSFontWeight NSFontWeightRegular = 0.0;
inline constexpr NSFontWeight NSFontWeightMedium = 0.23;
inline constexpr NSFontWeight NSFontWeightSemibold = 0.3;
inline constexpr NSFontWeight NSFontWeightBold = 0.4;

class NSFont : public NSObject {
public:
    // A font for the layer's own use; the family must be installed.
    NSFont(NSString name, std::string family, CGFloat pointSize, int weight, bool italic);
    const char *className() const override { return "NSFont"; }

    // nil when the name is not an installed font; a size of 0 or less means
    // the system font size.
    static NSFontRef fontWithNameSize(const NSString &name, CGFloat size);
    static NSFontRef systemFontOfSize(CGFloat size);
    static NSFontRef boldSystemFontOfSize(CGFloat size);
    static NSFontRef systemFontOfSizeWeight(CGFloat size, NSFontWeight weight);
    static NSFontRef labelFontOfSize(CGFloat size);
    static NSFontRef userFontOfSize(CGFloat size);
    static CGFloat systemFontSize() { return 13.0; }
    static CGFloat smallSystemFontSize() { return 11.0; }
    static CGFloat labelFontSize() { return 10.0; }

    CGFloat pointSize() const { return size_; }
    // The name it was asked for (the system fonts: ".AppleSystemUIFont" and
    // ".AppleSystemUIFontBold").
    NSString fontName() const { return name_; }
    NSString familyName() const;
    NSString displayName() const { return fontName(); }
    // Line metrics from the font (pixels = points).
    CGFloat ascender() const;
    CGFloat descender() const;  // negative, as AppKit's
    CGFloat defaultLineHeight() const;

    // The font for platform/gfx's text drawing.
    corvex::gfx::Font gfxFont() const;

private:
    NSString name_;
    std::string family_;
    CGFloat size_;
    int weight_;
    bool italic_;
};
