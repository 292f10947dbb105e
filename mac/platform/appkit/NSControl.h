// NSControl: a view with a value, a font and an action sent to a target.
//
// The target is not retained. sendActionTo sends the action to the target,
// or, with a nil target, to the first object along the window's responder
// chain (first responder, then each next responder) that performs it, then
// to the window's delegate. The action's argument is the control.
//
// AppKit keeps a control's value in a cell; here the control keeps it. The
// value is a text and, when one was set, an attributed text whose plain text
// is the same; setStringValue drops the attributed one.
#pragma once

#include <memory>
#include <string>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/objc_table.h"

class NSControl;
using NSControlRef = std::shared_ptr<NSControl>;

enum NSControlSize : NSUInteger {
    NSControlSizeRegular = 0,
    NSControlSizeSmall = 1,
    NSControlSizeMini = 2,
};

class NSControl : public NSView {
public:
    NSControl() : NSControl(NSZeroRect) {}
    explicit NSControl(NSRect frame);
    const char *className() const override { return "NSControl"; }

    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<NSObject> &target) { target_ = target; }
    // The selector's name ("actionNext:"); empty for none.
    SEL action() const { return action_; }
    void setAction(SEL action) { action_ = std::string(action); }
    // sendAction:to: YES when an object performed the action. Nothing is
    // sent for an empty action or by a disabled control.
    virtual BOOL sendActionTo(SEL action, const std::shared_ptr<NSObject> &target);

    BOOL isEnabled() const { return enabled_; }
    virtual void setEnabled(BOOL enabled);
    BOOL isContinuous() const { return continuous_; }
    void setContinuous(BOOL yes) { continuous_ = yes; }
    NSControlSize controlSize() const { return controlSize_; }
    void setControlSize(NSControlSize size) { controlSize_ = size; }

    // The value. stringValue is never nil ("" for none).
    virtual NSString stringValue() const;
    virtual void setStringValue(const NSString &value);
    // The attributed value: the one set, else the text with the control's
    // font and colour.
    virtual NSAttributedStringRef attributedStringValue() const;
    virtual void setAttributedStringValue(const NSAttributedStringRef &value);
    NSInteger integerValue() const { return stringValue().integerValue(); }
    void setIntegerValue(NSInteger value) { setStringValue(NSString::stringWithInteger(value)); }
    double doubleValue() const;
    void setDoubleValue(double value);

    NSFontRef font() const { return font_; }
    virtual void setFont(const NSFontRef &font);
    NSTextAlignment alignment() const { return alignment_; }
    virtual void setAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);

    // Controls draw top down, as AppKit's do.
    BOOL isFlipped() const override { return YES; }

    // Controls keep a tag (0 unless set).
    NSInteger tag() const override { return tag_; }
    void setTag(NSInteger tag) override { tag_ = tag; }

    // Outlets a nib sets: "target" (and "delegate" in the subclasses).
    BOOL setValueForKey(const std::shared_ptr<NSObject> &value, std::string_view key) override;

protected:
    // The attributes the control draws its plain text with.
    virtual NSAttributes textAttributes() const;
    // The text colour (NSTextField and NSButton keep one; black here).
    virtual NSColorRef drawingTextColor() const;
    NSAttributedStringRef attributed_;  // nil unless an attributed value was set

private:
    std::weak_ptr<NSObject> target_;
    std::string action_;
    BOOL enabled_ = YES;
    BOOL continuous_ = NO;
    NSControlSize controlSize_ = NSControlSizeRegular;
    NSString value_ = "";
    NSFontRef font_;
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByClipping;
    NSInteger tag_ = 0;
};
