/*
 * Keeps a mutable attributed copy of the label's text in _attrString and redisplays it through
 * showKept whenever the underline changes. initAttributeString resets that copy and the mouse
 * flags and queues a tracking area, which addPendingTrackingArea installs once a shared owner
 * exists. Mouse enter and exit toggle the underline and notify the weak link delegate. A click
 * fires the stored selector on the weak holder only when the press both started and ended on the
 * label.
 */
#include "mac/uikit/QVLinkLabel.h"

#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSCursor.h"

QVLinkLabel::QVLinkLabel(NSRect frame) : NSTextField(frame)
{
    initAttributeString();
}

void QVLinkLabel::awakeFromNib()
{
    NSTextField::awakeFromNib();
    // Re-reads the text after the nib has set it, so the kept copy matches the nib's string.
    initAttributeString();
}

void QVLinkLabel::initAttributeString()
{
    _isMouseIn = NO;
    _isMouseDownHere = NO;
    const NSString text = NSTextField::stringValue();
    // The whole text takes the field's current text colour.
    _attrString = std::make_shared<NSMutableAttributedString>(text);
    _attrString->addAttributeValueRange(NSForegroundColorAttributeName, textColor(), NSMakeRange(0, text.length()));
    showKept();
    // Removing any old area first means a second call does not leave two tracking areas on the
    // label.
    if (trackingArea_) removeTrackingArea(trackingArea_);
    trackingArea_.reset();
    trackingRect_ = bounds();
    trackingPending_ = YES;
    addPendingTrackingArea();
    linkDelegate_.reset();
    shouldShowUnderline_ = YES;
}

void QVLinkLabel::addPendingTrackingArea()
{
    if (!trackingPending_) return;
    // Inside the constructor nothing owns the label yet.
    const std::shared_ptr<NSObject> me = weak_from_this().lock();
    // weak_from_this is empty until a shared_ptr owns the label. Until then the area stays
    // pending, and the two viewWillMove hooks retry.
    if (!me) return;
    trackingArea_ = std::make_shared<NSTrackingArea>(trackingRect_, NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways,
                                                     std::static_pointer_cast<NSResponder>(me));
    addTrackingArea(trackingArea_);
    trackingPending_ = NO;
}

void QVLinkLabel::viewWillMoveToSuperview(const NSViewRef &newSuperview)
{
    NSTextField::viewWillMoveToSuperview(newSuperview);
    addPendingTrackingArea();
}

void QVLinkLabel::viewWillMoveToWindow(const NSWindowRef &newWindow)
{
    NSTextField::viewWillMoveToWindow(newWindow);
    addPendingTrackingArea();
}

void QVLinkLabel::showKept()
{
    NSTextField::setAttributedStringValue(std::make_shared<NSAttributedString>(*_attrString));
}

void QVLinkLabel::setStringValue(const NSString &value)
{
    if (!_attrString) {
        NSTextField::setStringValue(value);
        return;
    }
    const NSString text = value.isNil() ? NSString("") : value;
    if (_attrString->length() == 0) {
        // An empty kept text has no attributes to carry over: start from the
        // field's colour again.
        _attrString = std::make_shared<NSMutableAttributedString>(text);
        _attrString->addAttributeValueRange(NSForegroundColorAttributeName, textColor(), NSMakeRange(0, text.length()));
        // On a fresh copy, the underline goes on only if hover would show it or the at-rest
        // underline is set, and in both cases only while the label is enabled.
        if (_isMouseIn && shouldShowUnderline_ && isEnabled()) underline(YES);
        else if (shouldShowUnderlineInNormal_ && isEnabled()) underline(YES);
    } else {
        // Replacing the whole range keeps the old text's attributes, so colour and underline carry
        // over to the new text.
        _attrString->replaceCharactersInRangeWithString(NSMakeRange(0, _attrString->length()), text);
    }
    showKept();
}

void QVLinkLabel::setAttributedStringValue(const NSAttributedStringRef &value)
{
    NSTextField::setAttributedStringValue(value);
    _attrString = value ? value->mutableCopy() : std::make_shared<NSMutableAttributedString>(NSString(""));
}

void QVLinkLabel::setActionWithObject(SEL action, const std::shared_ptr<NSObject> &holder)
{
    _theAction = std::string(action);
    _theActionHolder = holder;
}

void QVLinkLabel::performAction()
{
    if (_theAction.empty()) return;
    // The holder is weak: if it is gone, the click does nothing. The label itself is passed as the
    // selector's argument.
    if (auto holder = _theActionHolder.lock()) holder->performSelectorWithObject(_theAction, shared_from_this());
}

void QVLinkLabel::underline(BOOL on)
{
    const NSRange all = NSMakeRange(0, _attrString->length());
    if (on)
        _attrString->addAttributeValueRange(NSUnderlineStyleAttributeName, NSInteger{NSUnderlineStyleSingle}, all);
    else
        _attrString->removeAttributeRange(NSUnderlineStyleAttributeName, all);
}

void QVLinkLabel::setShouldShowUnderlineInNormal(BOOL show)
{
    shouldShowUnderlineInNormal_ = show;
    // Turning the setting off does not remove an underline already shown; that happens on the next
    // mouseExited.
    if (show && !_isMouseIn && _attrString) {
        underline(YES);
        showKept();
    }
}

void QVLinkLabel::resetCursorRects()
{
    discardCursorRects();
    addCursorRectCursor(bounds(), NSCursor::pointingHandCursor());
}

void QVLinkLabel::mouseEntered(const NSEventRef &)
{
    _isMouseIn = YES;
    if (shouldShowUnderline_ && isEnabled() && _attrString) {
        underline(YES);
        showKept();
    }
    auto delegate = linkDelegate_.lock();
    if (delegate && delegate->respondsToSelector("linkDidMouseEntered:"))
        if (auto *d = dynamic_cast<QVLinkLabelDelegate *>(delegate.get()))
            d->linkDidMouseEntered(std::static_pointer_cast<QVLinkLabel>(shared_from_this()));
}

void QVLinkLabel::mouseExited(const NSEventRef &)
{
    _isMouseIn = NO;
    // After the mouse exits, the underline stays only when the at-rest underline is on and the
    // label is enabled. Otherwise it is removed.
    if (!(shouldShowUnderlineInNormal_ && isEnabled()) && _attrString) {
        underline(NO);
        showKept();
    }
    auto delegate = linkDelegate_.lock();
    if (delegate && delegate->respondsToSelector("linkDidMouseExited:"))
        if (auto *d = dynamic_cast<QVLinkLabelDelegate *>(delegate.get()))
            d->linkDidMouseExited(std::static_pointer_cast<QVLinkLabel>(shared_from_this()));
}

void QVLinkLabel::mouseDown(const NSEventRef &)
{
    if (isEnabled()) _isMouseDownHere = YES;
}

void QVLinkLabel::mouseUp(const NSEventRef &event)
{
    if (!isEnabled()) return;
    const NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    const NSRect b = bounds();
    // The bounds test is inclusive, so a press that started here and is released on the edge (for
    // example, x equal to the width) still fires.
    if (p.x >= 0 && p.x <= b.size.width && p.y >= 0 && p.y <= b.size.height && _isMouseDownHere) performAction();
    _isMouseDownHere = NO;
    NSTextField::mouseUp(event);
}
