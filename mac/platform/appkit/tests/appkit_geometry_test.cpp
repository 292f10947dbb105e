/*
 * Checks the geometry helpers against worked rectangles, and which edges count as inside for
 * NSPointInRect and for unflipped NSMouseInRect.
 */
#include <gtest/gtest.h>

#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSCursor.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/platform/appkit/NSResponder.h"
#include "mac/platform/appkit/NSScreen.h"
#include "mac/platform/appkit/NSTrackingArea.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/appkit/NSWorkspace.h"

namespace {

TEST(NSGeometry, RectFunctions) {
    NSRect a = NSMakeRect(10, 20, 100, 50);
    EXPECT_EQ(NSMidX(a), 60);
    EXPECT_EQ(NSMaxY(a), 70);
    // a spans x 10..110 and y 20..70, the other x 50..150 and y 0..30, so they overlap on x
    // 50..110 and y 20..30: origin (50, 20), size 60 by 10.
    EXPECT_TRUE(NSEqualRects(NSIntersectionRect(a, NSMakeRect(50, 0, 100, 30)), NSMakeRect(50, 20, 60, 10)));
    EXPECT_TRUE(NSEqualRects(NSIntersectionRect(a, NSMakeRect(200, 0, 10, 10)), NSZeroRect));
    // Each side moves in by the inset: x 10+5=15, y 20+10=30, width 100-2*5=90, height 50-2*10=30.
    EXPECT_TRUE(NSEqualRects(NSInsetRect(a, 5, 10), NSMakeRect(15, 30, 90, 30)));
    EXPECT_TRUE(NSEqualRects(NSUnionRect(a, NSZeroRect), a));
    // The rectangle grows outward to whole numbers: 0.5..1.5 becomes 0..2 on both axes.
    EXPECT_TRUE(NSEqualRects(NSIntegralRect(NSMakeRect(0.5, 0.5, 1, 1)), NSMakeRect(0, 0, 2, 2)));
    EXPECT_EQ(NSStringFromRect(NSMakeRect(1, 2.5, 3, 400)).UTF8String(), "{{1, 2.5}, {3, 400}}");
}

TEST(NSGeometry, PointInRectEdges) {
    NSRect r = NSMakeRect(0, 0, 10, 10);
    // Flipped (NSPointInRect): left and bottom-in-y-down (min y) edges belong.
    EXPECT_TRUE(NSPointInRect(NSMakePoint(0, 0), r));
    EXPECT_FALSE(NSPointInRect(NSMakePoint(10, 5), r));
    EXPECT_FALSE(NSPointInRect(NSMakePoint(5, 10), r));
    // Unflipped: the top edge belongs and the bottom one does not.
    EXPECT_TRUE(NSMouseInRect(NSMakePoint(5, 10), r, NO));
    EXPECT_FALSE(NSMouseInRect(NSMakePoint(5, 0), r, NO));
    // A rectangle of zero size holds no point, not even its own origin.
    EXPECT_FALSE(NSPointInRect(NSMakePoint(0, 0), NSZeroRect));
}

} // namespace
