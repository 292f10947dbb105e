// NSResponder: the chain that events travel along. A view's next responder
// is its superview (set when it is added; a view controller may put itself
// in between), the content view's next responder is its window, and the
// window ends the chain. Every event method's default passes the event to
// the next responder; an event that reaches the end of the chain is dropped.
#pragma once

#include <memory>

#include "mac/platform/objc.h"

class NSEvent;
using NSEventRef = std::shared_ptr<NSEvent>;
class NSResponder;
using NSResponderRef = std::shared_ptr<NSResponder>;

class NSResponder : public NSObject {
public:
    NSResponder() = default;
    ~NSResponder() override = default;
    NSResponder(const NSResponder &) = delete;
    NSResponder &operator=(const NSResponder &) = delete;

    const char *className() const override { return "NSResponder"; }

    // Not retained (AppKit does not retain it either). A view without one
    // set answers its superview, and the content view its window.
    virtual NSResponderRef nextResponder() const { return nextResponder_.lock(); }
    virtual void setNextResponder(const NSResponderRef &responder) { nextResponder_ = responder; }

    // Whether the responder takes the keyboard when asked (NO here).
    virtual BOOL acceptsFirstResponder() { return NO; }
    // Asked by the window when it makes the responder first; NO refuses.
    virtual BOOL becomeFirstResponder() { return YES; }
    // Asked by the window before the focus moves on; NO keeps the focus.
    virtual BOOL resignFirstResponder() { return YES; }

    // Mouse.
    virtual void mouseDown(const NSEventRef &event);
    virtual void mouseDragged(const NSEventRef &event);
    virtual void mouseUp(const NSEventRef &event);
    virtual void mouseMoved(const NSEventRef &event);
    virtual void mouseEntered(const NSEventRef &event);
    virtual void mouseExited(const NSEventRef &event);
    virtual void rightMouseDown(const NSEventRef &event);
    virtual void rightMouseDragged(const NSEventRef &event);
    virtual void rightMouseUp(const NSEventRef &event);
    virtual void otherMouseDown(const NSEventRef &event);
    virtual void otherMouseDragged(const NSEventRef &event);
    virtual void otherMouseUp(const NSEventRef &event);
    virtual void scrollWheel(const NSEventRef &event);
    // Sent to the owner of a tracking area with NSTrackingCursorUpdate when
    // the mouse enters it.
    virtual void cursorUpdate(const NSEventRef &event);
    // Keyboard.
    virtual void keyDown(const NSEventRef &event);
    virtual void keyUp(const NSEventRef &event);
    virtual void flagsChanged(const NSEventRef &event);
    // Tablet (no backend sends them; they travel like the others).
    virtual void tabletPoint(const NSEventRef &event);
    virtual void tabletProximity(const NSEventRef &event);

    // Sent to every object that a nib made, after its outlets are connected.
    virtual void awakeFromNib() {}

private:
    std::weak_ptr<NSResponder> nextResponder_;
};
