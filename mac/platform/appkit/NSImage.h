// NSImage: a picture (PNG, JPEG or GIF through platform/gfx) with a size in
// points (one point one pixel unless setSize says otherwise).
//
// imageNamed looks the name up among the main bundle's resources (NSBundle
// mainBundle's resourcePath): the name
// as given, then with ".png", ".jpg", ".jpeg", ".gif" added when it has no
// such extension (names may hold spaces: "Edit In" is "Edit In.png"). Found
// images are cached by name for the run; a name that is not found gives nil
// and is asked again next time.
#pragma once

#include <memory>

#include "mac/platform/NSData.h"
#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"
#include "platform/gfx/surface.h"

class NSImage;
using NSImageRef = std::shared_ptr<NSImage>;

enum NSCompositingOperation : NSUInteger {
    NSCompositingOperationClear = 0,
    NSCompositingOperationCopy = 1,
    NSCompositingOperationSourceOver = 2,
    NSCompositingOperationSourceIn = 3,
    NSCompositingOperationSourceOut = 4,
    NSCompositingOperationSourceAtop = 5,
    NSCompositingOperationDestinationOver = 6,
    NSCompositeClear = NSCompositingOperationClear,
    NSCompositeCopy = NSCompositingOperationCopy,
    NSCompositeSourceOver = NSCompositingOperationSourceOver,
};

class NSImage : public NSObject {
public:
    // An image of the pixels (an invalid surface makes an invalid image).
    explicit NSImage(corvex::gfx::Surface pixels);
    const char *className() const override { return "NSImage"; }

    static NSImageRef imageNamed(const NSString &name);
    // nil when the file cannot be read or decoded.
    static NSImageRef initWithContentsOfFile(const NSString &path);
    static NSImageRef initWithData(const NSData &data);
    // A transparent image of the size; nil for a negative size, one that is
    // not a number or one beyond 16384 points.
    static NSImageRef initWithSize(NSSize size);
    // Empties the cache of imageNamed (tests that change the resources).
    static void clearNamedCache();

    NSString name() const { return name_; }
    NSSize size() const { return size_; }
    void setSize(NSSize size) { size_ = size; }
    BOOL isValid() const;

    // Draws the part fromRect of the image (in image points, bottom-left
    // origin; NSZeroRect means all of it) into rect of the current context,
    // scaled, upright also in flipped views, with the fraction as opacity.
    void drawInRectFromRectOperationFraction(NSRect rect, NSRect fromRect, NSCompositingOperation op,
                                             CGFloat fraction) const;
    void drawInRect(NSRect rect) const;
    void drawAtPointFromRectOperationFraction(NSPoint point, NSRect fromRect, NSCompositingOperation op,
                                              CGFloat fraction) const;

    // The pixels (premultiplied ARGB).
    const corvex::gfx::Surface &pixels() const { return pixels_; }

private:
    corvex::gfx::Surface pixels_;
    NSSize size_;
    NSString name_;
};
