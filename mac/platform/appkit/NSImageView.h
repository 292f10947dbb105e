// NSImageView: shows an image in its bounds, scaled as imageScaling says
// and centred. animates is kept (the layer shows the first frame).
#pragma once

#include "mac/platform/appkit/NSControl.h"
#include "mac/platform/appkit/NSImage.h"

class NSImageView;
using NSImageViewRef = std::shared_ptr<NSImageView>;

// The numeric values are fixed, and the older NSScale names alias the newer ones, so either
// spelling matches the same case in imageRect.
enum NSImageScaling : NSUInteger {
    NSImageScaleProportionallyDown = 0,
    NSImageScaleAxesIndependently = 1,
    NSImageScaleNone = 2,
    NSImageScaleProportionallyUpOrDown = 3,
    NSScaleProportionally = NSImageScaleProportionallyDown,
    NSScaleToFit = NSImageScaleAxesIndependently,
    NSScaleNone = NSImageScaleNone,
};

// imageRect reads the Top and Bottom variants for y and the Left and Right variants for x. Center
// is the only value that moves neither.
enum NSImageAlignment : NSUInteger {
    NSImageAlignCenter = 0,
    NSImageAlignTop = 1,
    NSImageAlignTopLeft = 2,
    NSImageAlignTopRight = 3,
    NSImageAlignLeft = 4,
    NSImageAlignBottom = 5,
    NSImageAlignBottomLeft = 6,
    NSImageAlignBottomRight = 7,
    NSImageAlignRight = 8,
};

enum NSImageFrameStyle : NSUInteger { NSImageFrameNone = 0, NSImageFramePhoto = 1, NSImageFrameGrayBezel = 2 };

class NSImageView : public NSControl {
public:
    // Creates the view with a zero frame; imageViewWithImage sizes the view from the image
    // instead.
    NSImageView() : NSImageView(NSZeroRect) {}
    explicit NSImageView(NSRect frame);
    const char *className() const override { return "NSImageView"; }

    // imageViewWithImage:
    static NSImageViewRef imageViewWithImage(const NSImageRef &image);

    NSImageRef image() const { return image_; }
    // Virtual so subclasses can react to a new image; the base version stores the image and
    // requests redisplay.
    virtual void setImage(const NSImageRef &image);
    NSImageScaling imageScaling() const { return scaling_; }
    void setImageScaling(NSImageScaling scaling);
    NSImageAlignment imageAlignment() const { return alignment_; }
    void setImageAlignment(NSImageAlignment alignment);
    NSImageFrameStyle imageFrameStyle() const { return frameStyle_; }
    // Unlike the image, scaling and alignment setters, this setter does not mark the view for
    // redisplay.
    void setImageFrameStyle(NSImageFrameStyle style) { frameStyle_ = style; }
    BOOL animates() const { return animates_; }
    void setAnimates(BOOL yes) { animates_ = yes; }
    // Always NO: the view offers no way to edit its image.
    BOOL isEditable() const { return NO; }

    // Where the image is drawn (in the view's coordinates) for its size.
    NSRect imageRect() const;
    void drawRect(NSRect dirtyRect) override;

private:
    NSImageRef image_;
    // By default the view scales proportionally down and centres, so a fresh view shrinks large
    // images to fit but leaves small ones at their own size.
    NSImageScaling scaling_ = NSImageScaleProportionallyDown;
    NSImageAlignment alignment_ = NSImageAlignCenter;
    NSImageFrameStyle frameStyle_ = NSImageFrameNone;
    BOOL animates_ = YES;
};
