// NSBezierPath: a path of lines and curves in the current context's
// coordinates, filled with the fill colour and stroked with the stroke
// colour of the current NSGraphicsContext.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"
#include "platform/gfx/path.h"

class NSBezierPath;
using NSBezierPathRef = std::shared_ptr<NSBezierPath>;

enum NSWindingRule : NSUInteger { NSWindingRuleNonZero = 0, NSWindingRuleEvenOdd = 1 };
enum NSLineCapStyle : NSUInteger { NSLineCapStyleButt = 0, NSLineCapStyleRound = 1, NSLineCapStyleSquare = 2 };
enum NSLineJoinStyle : NSUInteger { NSLineJoinStyleMiter = 0, NSLineJoinStyleRound = 1, NSLineJoinStyleBevel = 2 };

class NSBezierPath : public NSObject {
public:
    NSBezierPath() = default;
    const char *className() const override { return "NSBezierPath"; }

    static NSBezierPathRef bezierPath();
    static NSBezierPathRef bezierPathWithRect(NSRect rect);
    static NSBezierPathRef bezierPathWithOvalInRect(NSRect rect);
    // The radii are clamped to half the width and half the height.
    static NSBezierPathRef bezierPathWithRoundedRectXRadiusYRadius(NSRect rect, CGFloat xRadius, CGFloat yRadius);

    // Class drawing shortcuts on the current context.
    static void fillRect(NSRect rect);
    static void strokeRect(NSRect rect);
    static void clipRect(NSRect rect);
    static void strokeLineFromPointToPoint(NSPoint from, NSPoint to);
    static CGFloat defaultLineWidth() { return defaultLineWidth_; }
    static void setDefaultLineWidth(CGFloat width) { defaultLineWidth_ = width; }

    void moveToPoint(NSPoint point);
    void lineToPoint(NSPoint point);
    void curveToPointControlPoint1ControlPoint2(NSPoint end, NSPoint control1, NSPoint control2);
    void relativeLineToPoint(NSPoint delta);
    void closePath();
    void removeAllPoints() { path_ = {}; }
    void appendBezierPath(const NSBezierPathRef &path);
    void appendBezierPathWithRect(NSRect rect);
    void appendBezierPathWithOvalInRect(NSRect rect);
    void appendBezierPathWithRoundedRectXRadiusYRadius(NSRect rect, CGFloat xRadius, CGFloat yRadius);

    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width) { lineWidth_ = width; }
    NSWindingRule windingRule() const { return windingRule_; }
    void setWindingRule(NSWindingRule rule) { windingRule_ = rule; }
    void setLineCapStyle(NSLineCapStyle style) { lineCap_ = style; }
    void setLineJoinStyle(NSLineJoinStyle style) { lineJoin_ = style; }

    BOOL isEmpty() const { return path_.Empty(); }
    // The box of the points, control points included.
    NSRect bounds() const;
    NSRect controlPointBounds() const { return bounds(); }
    BOOL containsPoint(NSPoint point) const;

    void fill() const;
    void stroke() const;
    // Narrows the current clip to the path (kept by saveGraphicsState).
    void addClip() const;
    // Replaces the clip by the path (within what the window is drawing).
    void setClip() const;

private:
    corvex::gfx::FillRule fillRule() const;
    // The current point goes back to where the last subpath started.
    void backToSubpathStart();
    corvex::gfx::Path path_;
    NSPoint current_;
    CGFloat lineWidth_ = defaultLineWidth_;
    NSWindingRule windingRule_ = NSWindingRuleNonZero;
    NSLineCapStyle lineCap_ = NSLineCapStyleButt;
    NSLineJoinStyle lineJoin_ = NSLineJoinStyleMiter;
    static inline CGFloat defaultLineWidth_ = 1.0;
};
