#include "mac/uikit/ZovRoundedCornerView.h"

#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSGraphicsContext.h"

void ZovRoundedCornerView::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    setNeedsDisplay(YES);
}

void ZovRoundedCornerView::drawRect(NSRect dirtyRect)
{
    // The shape is the bounds' (a rounded dirty rectangle would put corners
    // inside the panel wherever a part of it is redrawn).
    NSGraphicsContext::saveGraphicsState();
    NSBezierPath::clipRect(dirtyRect);
    NSColor::colorWithCalibratedRedGreenBlueAlpha(0, 0, 0, 0.75)->setFill();
    NSBezierPath::bezierPathWithRoundedRectXRadiusYRadius(bounds(), cornerRadius_, cornerRadius_)->fill();
    NSGraphicsContext::restoreGraphicsState();
}
