/*
 * Shows one shared NSImage inside the view's bounds, scaled and positioned by the scaling and
 * alignment settings. Each setter stores its value and marks the view for redisplay; drawRect asks
 * imageRect for the target rectangle and draws the whole image there, at half opacity while the
 * control is disabled.
 */
#include "mac/platform/appkit/NSImageView.h"

#include <algorithm>

NSImageView::NSImageView(NSRect frame) : NSControl(frame) {}

NSImageViewRef NSImageView::imageViewWithImage(const NSImageRef &image) {
    // A nil image gives a zero-sized view; otherwise the frame takes the image's point size.
    NSSize s = image ? image->size() : NSZeroSize;
    auto view = std::make_shared<NSImageView>(NSMakeRect(0, 0, s.width, s.height));
    view->setImage(image);
    return view;
}

void NSImageView::setImage(const NSImageRef &image) {
    image_ = image;
    setNeedsDisplay(YES);
}

void NSImageView::setImageScaling(NSImageScaling scaling) {
    scaling_ = scaling;
    setNeedsDisplay(YES);
}

void NSImageView::setImageAlignment(NSImageAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay(YES);
}

NSRect NSImageView::imageRect() const {
    NSRect b = bounds();
    if (!image_) return NSZeroRect;
    NSSize s = image_->size();
    if (s.width <= 0 || s.height <= 0) return NSZeroRect;
    double w = s.width, h = s.height;
    // fit is the largest uniform scale that keeps both sides inside the bounds. For example, a
    // 200x100 image in 100x100 bounds gives min(0.5, 1) = 0.5, so it is drawn at 100x50.
    double fit = std::min(NSWidth(b) / s.width, NSHeight(b) / s.height);
    switch (scaling_) {
    // Fills the bounds exactly, ignoring both the aspect ratio and the alignment.
    case NSImageScaleAxesIndependently: return b;
    case NSImageScaleProportionallyDown:
        // Only shrinks: an image smaller than the bounds keeps its own size.
        if (fit < 1) w *= fit, h *= fit;
        break;
    case NSImageScaleProportionallyUpOrDown: w *= fit, h *= fit; break;
    // NSImageScaleNone, and any unlisted value, keeps the image's size even when it overflows the
    // bounds.
    default: break;
    }
    // The view is flipped: "top" is the smaller y.
    double x = NSMinX(b) + (NSWidth(b) - w) / 2, y = NSMinY(b) + (NSHeight(b) - h) / 2;
    // Separate switches let corner alignments set both coordinates, while pure edge alignments
    // keep the centred value on the other axis.
    switch (alignment_) {
    case NSImageAlignTop:
    case NSImageAlignTopLeft:
    case NSImageAlignTopRight: y = NSMinY(b); break;
    case NSImageAlignBottom:
    case NSImageAlignBottomLeft:
    case NSImageAlignBottomRight: y = NSMaxY(b) - h; break;
    default: break;
    }
    switch (alignment_) {
    case NSImageAlignLeft:
    case NSImageAlignTopLeft:
    case NSImageAlignBottomLeft: x = NSMinX(b); break;
    case NSImageAlignRight:
    case NSImageAlignTopRight:
    case NSImageAlignBottomRight: x = NSMaxX(b) - w; break;
    default: break;
    }
    return NSMakeRect(x, y, w, h);
}

void NSImageView::drawRect(NSRect) {
    if (!image_) return;
    NSRect r = imageRect();
    // Skips drawing when imageRect is empty, as for a zero-sized image or bounds that scale it
    // down to nothing.
    if (NSIsEmptyRect(r)) return;
    image_->drawInRectFromRectOperationFraction(r, NSZeroRect, NSCompositingOperationSourceOver, isEnabled() ? 1.0 : 0.5);
}
