// QVLinkLabel: clickable text. It shows its text in the field's text colour,
// underlines it while the mouse is over it (and, when asked, at rest too),
// shows the pointing hand, and on a click sends its action to its holder.
#pragma once

#include <memory>
#include <string>

#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSTrackingArea.h"

class QVLinkLabel;
using QVLinkLabelRef = std::shared_ptr<QVLinkLabel>;

// The hover delegate's protocol (both optional): "linkDidMouseEntered:",
// "linkDidMouseExited:".
class QVLinkLabelDelegate {
public:
    virtual ~QVLinkLabelDelegate() = default;
    virtual void linkDidMouseEntered(const QVLinkLabelRef &) {}
    virtual void linkDidMouseExited(const QVLinkLabelRef &) {}
};

class QVLinkLabel : public NSTextField {
public:
    // A nib's label: set up by awakeFromNib, once its outlets and text are in.
    QVLinkLabel() : NSTextField(NSZeroRect) {}
    // initWithFrame: runs initAttributeString, as awakeFromNib does for a
    // label of a nib.
    explicit QVLinkLabel(NSRect frame);
    const char *className() const override { return "QVLinkLabel"; }

    // Clears the mouse flags, keeps the field's text in its text colour and
    // shows it, tracks the mouse over the bounds of this moment (entered and
    // exited, always active), clears the link delegate and sets
    // shouldShowUnderline. A label still being made has no owner to give its
    // tracking area yet: the area is added as the label joins a view or a
    // window.
    void initAttributeString();
    void awakeFromNib() override;
    void viewWillMoveToSuperview(const NSViewRef &newSuperview) override;
    void viewWillMoveToWindow(const NSWindowRef &newWindow) override;

    void setStringValue(const NSString &value) override;
    void setAttributedStringValue(const NSAttributedStringRef &value) override;

    // setAction:withObject: the holder is not owned (a page owns its
    // labels; owning the page back would keep both alive for ever).
    void setActionWithObject(SEL action, const std::shared_ptr<NSObject> &holder);
    void performAction();

    void setShouldShowUnderline(BOOL show) { shouldShowUnderline_ = show; }
    BOOL shouldShowUnderline() const { return shouldShowUnderline_; }
    void setShouldShowUnderlineInNormal(BOOL show);
    BOOL shouldShowUnderlineInNormal() const { return shouldShowUnderlineInNormal_; }
    void setLinkDelegate(const std::shared_ptr<NSObject> &delegate) { linkDelegate_ = delegate; }
    std::shared_ptr<NSObject> linkDelegate() const { return linkDelegate_.lock(); }
    BOOL isMouseIn() const { return _isMouseIn; }
    NSMutableAttributedStringRef keptString() const { return _attrString; }

    void resetCursorRects() override;
    // A click on a link leaves the keyboard with the field being typed into
    // (a label that took it would keep it, and the keys would go nowhere).
    BOOL acceptsFirstResponder() override { return NO; }
    void mouseEntered(const NSEventRef &event) override;
    void mouseExited(const NSEventRef &event) override;
    void mouseDown(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;

private:
    void showKept();
    void underline(BOOL on);
    void addPendingTrackingArea();

    NSMutableAttributedStringRef _attrString;
    BOOL shouldShowUnderline_ = YES;
    BOOL shouldShowUnderlineInNormal_ = NO;
    BOOL _isMouseIn = NO;
    BOOL _isMouseDownHere = NO;
    std::string _theAction;
    std::weak_ptr<NSObject> _theActionHolder;
    std::weak_ptr<NSObject> linkDelegate_;
    NSTrackingAreaRef trackingArea_;
    NSRect trackingRect_ = NSZeroRect;
    BOOL trackingPending_ = NO;
};
