// NSButton: a push button, a toggle, a check box or a radio button, with a
// title and an optional image.
//
// A press inside highlights the button; the release inside sends the action
// once (a check box or toggle flips its state first); a release outside
// sends nothing. performClick does the same without the mouse, on an
// enabled button only.
//
// keyEquivalent is kept but the layer fires no key equivalent: a window's
// keys go to its first responder and up the responder chain only, so no
// button of a page can be pressed by a key from under a sheet or overlay.
#pragma once

#include "mac/platform/appkit/NSControl.h"
#include "mac/platform/appkit/NSImage.h"

class NSButton;
using NSButtonRef = std::shared_ptr<NSButton>;

enum NSButtonType : NSUInteger {
    NSButtonTypeMomentaryLight = 0,
    NSButtonTypePushOnPushOff = 1,
    NSButtonTypeToggle = 2,
    NSButtonTypeSwitch = 3,
    NSButtonTypeRadio = 4,
    NSButtonTypeMomentaryChange = 5,
    NSButtonTypeOnOff = 6,
    NSButtonTypeMomentaryPushIn = 7,
    NSMomentaryLightButton = NSButtonTypeMomentaryLight,
    NSSwitchButton = NSButtonTypeSwitch,
    NSRadioButton = NSButtonTypeRadio,
    NSMomentaryPushInButton = NSButtonTypeMomentaryPushIn,
};

using NSControlStateValue = NSInteger;
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;
inline constexpr NSControlStateValue NSOffState = NSControlStateValueOff;
inline constexpr NSControlStateValue NSOnState = NSControlStateValueOn;

enum NSCellImagePosition : NSUInteger {
    NSNoImage = 0,
    NSImageOnly = 1,
    NSImageLeft = 2,
    NSImageRight = 3,
    NSImageBelow = 4,
    NSImageAbove = 5,
    NSImageOverlaps = 6,
};

enum NSBezelStyle : NSUInteger {
    NSBezelStyleRounded = 1,
    NSBezelStyleRegularSquare = 2,
    NSBezelStyleShadowlessSquare = 6,
    NSBezelStyleTexturedSquare = 8,
    NSBezelStyleInline = 15,
};

class NSButton : public NSControl {
public:
    NSButton() : NSButton(NSZeroRect) {}
    explicit NSButton(NSRect frame);
    const char *className() const override { return "NSButton"; }

    // buttonWithTitle:target:action:
    static NSButtonRef buttonWithTitleTargetAction(const NSString &title, const std::shared_ptr<NSObject> &target,
                                                   SEL action);

    NSString title() const { return title_; }
    void setTitle(const NSString &title);
    NSAttributedStringRef attributedTitle() const;
    void setAttributedTitle(const NSAttributedStringRef &title);
    NSImageRef image() const { return image_; }
    void setImage(const NSImageRef &image);
    NSImageRef alternateImage() const { return alternateImage_; }
    void setAlternateImage(const NSImageRef &image);
    NSCellImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(NSCellImagePosition position);
    BOOL isBordered() const { return bordered_; }
    void setBordered(BOOL yes);
    NSBezelStyle bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(NSBezelStyle style) { bezelStyle_ = style; }
    NSButtonType buttonType() const { return type_; }
    void setButtonType(NSButtonType type);
    NSControlStateValue state() const { return state_; }
    void setState(NSControlStateValue state);
    BOOL allowsMixedState() const { return allowsMixed_; }
    void setAllowsMixedState(BOOL yes) { allowsMixed_ = yes; }
    NSString keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(const NSString &key) { keyEquivalent_ = key; }
    BOOL isHighlighted() const { return highlighted_; }
    void highlight(BOOL flag);
    // The title colour (set with setAttributedTitle's colour); nil: the
    // control text colour.
    NSColorRef contentTintColor() const { return tint_; }
    void setContentTintColor(const NSColorRef &color);

    // performClick: as a click: highlight, the state flip, the action once.
    virtual void performClick(const std::shared_ptr<NSObject> &sender);

    NSString stringValue() const override { return title_; }
    void setStringValue(const NSString &value) override { setTitle(value); }

    void mouseDown(const NSEventRef &event) override;
    void mouseDragged(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;
    void drawRect(NSRect dirtyRect) override;

protected:
    NSColorRef drawingTextColor() const override;
    BOOL isSwitchLike() const { return type_ == NSButtonTypeSwitch || type_ == NSButtonTypeRadio; }
    void flipState();

private:
    NSString title_ = "";
    NSAttributedStringRef attributedTitle_;
    NSImageRef image_;
    NSImageRef alternateImage_;
    NSCellImagePosition imagePosition_ = NSNoImage;
    BOOL bordered_ = YES;
    NSBezelStyle bezelStyle_ = NSBezelStyleRounded;
    NSButtonType type_ = NSButtonTypeMomentaryPushIn;
    NSControlStateValue state_ = NSControlStateValueOff;
    BOOL allowsMixed_ = NO;
    NSString keyEquivalent_ = "";
    BOOL highlighted_ = NO;
    BOOL tracking_ = NO;
    NSColorRef tint_;
};
