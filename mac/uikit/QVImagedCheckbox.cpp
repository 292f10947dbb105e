/*
 * Drives a four-picture check box. updateImage picks the picture from isEnabled and isChecked_. A
 * press and release both inside clickRect_ flip the state, and only after that is the action sent
 * to the weakly held holder.
 */
#include "mac/uikit/QVImagedCheckbox.h"

#include "mac/platform/appkit/NSEvent.h"

QVImagedCheckbox::QVImagedCheckbox(NSRect frame) : NSImageView(frame)
{
    selfInit();
}

void QVImagedCheckbox::awakeFromNib()
{
    NSImageView::awakeFromNib();
    selfInit();
}

void QVImagedCheckbox::selfInit()
{
    // The click rect is the whole bounds at init time, so a later resize needs setClickRect.
    clickRect_ = NSMakeRect(0, 0, bounds().size.width, bounds().size.height);
    isChecked_ = NO;
    // The base setEnabled is called here, not the override, so no picture goes up until setChecked
    // or setEnabled.
    NSImageView::setEnabled(YES);
}

void QVImagedCheckbox::setImageNameEnChkEnNchkDisChkDisNchk(const NSString &enChk, const NSString &enNchk,
                                                            const NSString &disChk, const NSString &disNchk)
{
    imageEnChk_ = NSImage::imageNamed(enChk);
    imageEnNchk_ = NSImage::imageNamed(enNchk);
    imageDisChk_ = NSImage::imageNamed(disChk);
    imageDisNchk_ = NSImage::imageNamed(disNchk);
}

void QVImagedCheckbox::setImageEnChkEnNchkDisChkDisNchk(const NSImageRef &enChk, const NSImageRef &enNchk,
                                                        const NSImageRef &disChk, const NSImageRef &disNchk)
{
    imageEnChk_ = enChk;
    imageEnNchk_ = enNchk;
    imageDisChk_ = disChk;
    imageDisNchk_ = disNchk;
}

void QVImagedCheckbox::setChecked(BOOL checked)
{
    isChecked_ = checked;
    updateImage();
}

void QVImagedCheckbox::setEnabled(BOOL enabled)
{
    NSImageView::setEnabled(enabled);
    updateImage();
}

void QVImagedCheckbox::updateImage()
{
    if (isEnabled())
        setImage(isChecked_ ? imageEnChk_ : imageEnNchk_);
    else
        setImage(isChecked_ ? imageDisChk_ : imageDisNchk_);
}

void QVImagedCheckbox::setActionHolder(SEL action, const std::shared_ptr<NSObject> &holder)
{
    // A null holder, or one that does not answer the selector, leaves the earlier holder and
    // selector in place.
    if (!holder || !holder->respondsToSelector(action)) return;
    actionHolder_ = holder;
    actionSelector_ = std::string(action);
}

bool QVImagedCheckbox::inClickRect(const NSEventRef &event) const
{
    const NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    const NSRect &r = clickRect_;
    // Edges count. With a rect of (0,0,20,20), the point (20,5) is inside.
    return p.x >= NSMinX(r) && p.x <= NSMaxX(r) && p.y >= NSMinY(r) && p.y <= NSMaxY(r);
}

void QVImagedCheckbox::mouseDown(const NSEventRef &event)
{
    if (isEnabled() && inClickRect(event)) isMouseDownHere_ = YES;
}

void QVImagedCheckbox::mouseUp(const NSEventRef &event)
{
    if (!isEnabled()) return;
    if (inClickRect(event) && isMouseDownHere_) {
        // The state flips before the action, so the holder reads the new state from the sender.
        setChecked(!isChecked_);
        auto holder = actionHolder_.lock();
        if (holder && holder->respondsToSelector(actionSelector_)) {
            holder->performSelectorWithObject(actionSelector_, shared_from_this());
            if (auto parent = superview()) parent->setNeedsDisplay(YES);
        }
    }
    isMouseDownHere_ = NO;
}
