// NSTrackingArea: a rectangle of a view in which the window reports the
// mouse to an owner: mouseEntered / mouseExited (NSTrackingMouseEnteredAndExited),
// mouseMoved (NSTrackingMouseMoved) and cursorUpdate (NSTrackingCursorUpdate),
// while the area is active (one of the NSTrackingActive... options). During a
// drag only areas with NSTrackingEnabledDuringMouseDrag are told; the others
// catch up when the button is released. The owner is not retained.
#pragma once

#include <memory>

#include "mac/platform/NSDictionary.h"
#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/appkit/NSResponder.h"
#include "mac/platform/objc.h"

class NSTrackingArea;
using NSTrackingAreaRef = std::shared_ptr<NSTrackingArea>;

using NSTrackingAreaOptions = NSUInteger;
inline constexpr NSTrackingAreaOptions NSTrackingMouseEnteredAndExited = 0x01;
inline constexpr NSTrackingAreaOptions NSTrackingMouseMoved = 0x02;
inline constexpr NSTrackingAreaOptions NSTrackingCursorUpdate = 0x04;
inline constexpr NSTrackingAreaOptions NSTrackingActiveWhenFirstResponder = 0x10;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInKeyWindow = 0x20;
inline constexpr NSTrackingAreaOptions NSTrackingActiveInActiveApp = 0x40;
inline constexpr NSTrackingAreaOptions NSTrackingActiveAlways = 0x80;
inline constexpr NSTrackingAreaOptions NSTrackingAssumeInside = 0x100;
inline constexpr NSTrackingAreaOptions NSTrackingInVisibleRect = 0x200;
inline constexpr NSTrackingAreaOptions NSTrackingEnabledDuringMouseDrag = 0x400;

class NSTrackingArea : public NSObject {
public:
    // initWithRect:options:owner:userInfo: (the rectangle in the view's
    // coordinates; ignored with NSTrackingInVisibleRect).
    NSTrackingArea(NSRect rect, NSTrackingAreaOptions options, const NSResponderRef &owner,
                   NSDictionary<NSString, NSString> userInfo = {})
        : rect_(rect), options_(options), owner_(owner), userInfo_(std::move(userInfo))
    {
    }
    static NSTrackingAreaRef initWithRectOptionsOwnerUserInfo(NSRect rect, NSTrackingAreaOptions options,
                                                              const NSResponderRef &owner,
                                                              NSDictionary<NSString, NSString> userInfo = {})
    {
        return std::make_shared<NSTrackingArea>(rect, options, owner, std::move(userInfo));
    }
    const char *className() const override { return "NSTrackingArea"; }

    NSRect rect() const { return rect_; }
    NSTrackingAreaOptions options() const { return options_; }
    NSResponderRef owner() const { return owner_.lock(); }
    const NSDictionary<NSString, NSString> &userInfo() const { return userInfo_; }

    // The window's record of whether the mouse is inside.
    BOOL mouseInside() const { return inside_; }
    void setMouseInside(BOOL inside) { inside_ = inside; }
    BOOL insideKnown() const { return insideKnown_; }
    void setInsideKnown(BOOL known) { insideKnown_ = known; }

private:
    NSRect rect_;
    NSTrackingAreaOptions options_;
    std::weak_ptr<NSResponder> owner_;
    NSDictionary<NSString, NSString> userInfo_;
    BOOL inside_ = NO;
    BOOL insideKnown_ = NO;
};
