// QVImagedButton: the pages' push button. No title: it shows one of four
// pictures (mouse outside, mouse inside, disabled, pressed), follows the
// mouse with a tracking area and on a click sends its action to its holder
// with itself as the argument. simulateClick presses it from code: the
// pressed picture for 0.05 seconds, then the action.
// QVIpcTrackedImagedButton: the same with a pointing-hand cursor over it.
#pragma once

#include <memory>
#include <string>

#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSTrackingArea.h"
#include "mac/platform/objc_table.h"

class QVImagedButton;
using QVImagedButtonRef = std::shared_ptr<QVImagedButton>;

class QVImagedButton : public NSImageView {
public:
    QVImagedButton() : QVImagedButton(NSZeroRect) {}
    explicit QVImagedButton(NSRect frame) : NSImageView(frame) {}
    const char *className() const override { return "QVImagedButton"; }

    void awakeFromNib() override;

    // setImageNameMouseIn:mouseOut:disabled:clicked: a name that is not found
    // stores nil. The picture on show does not change.
    void setImageNameMouseInMouseOutDisabledClicked(const NSString &in, const NSString &out, const NSString &disabled,
                                                    const NSString &clicked);
    // setAction:withObject: the holder is not retained.
    void setActionWithObject(SEL action, const std::shared_ptr<NSObject> &holder);
    void performAction();
    void simulateClick();

    void setEnabled(BOOL enabled) override;
    BOOL enabled() const { return isEnabled(); }

    void mouseEntered(const NSEventRef &event) override;
    void mouseExited(const NSEventRef &event) override;
    void mouseDown(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;
    void drawRect(NSRect dirtyRect) override;

    NSImageRef mouseOutImage() const { return mouseOutImage_; }
    NSImageRef mouseInImage() const { return mouseInImage_; }
    NSImageRef disabledImage() const { return disabledImage_; }
    NSImageRef clickedImage() const { return clickedImage_; }
    void setMouseOutImage(const NSImageRef &image) { mouseOutImage_ = image; }
    void setMouseInImage(const NSImageRef &image) { mouseInImage_ = image; }
    void setDisabledImage(const NSImageRef &image) { disabledImage_ = image; }
    void setClickedImage(const NSImageRef &image) { clickedImage_ = image; }
    BOOL preEnable() const { return preEnable_; }
    BOOL isMouseDownHere() const { return isMouseDownHere_; }
    BOOL isMouseOn() const { return NO; }
    BOOL isSimulatingClick() const { return _isSimulatingClick; }
    SEL theAction() const { return theAction_; }
    std::shared_ptr<NSObject> theActionHolder() const { return theActionHolder_.lock(); }
    NSTrackingAreaRef buttonTrackingArea() const { return trackingArea_; }

private:
    void simulateClickPart02();
    // Puts a picture up when it is set.
    void showPicture(const NSImageRef &image);

    NSImageRef mouseOutImage_, mouseInImage_, disabledImage_, clickedImage_;
    BOOL preEnable_ = YES;
    BOOL isMouseDownHere_ = NO;
    BOOL _isSimulatingClick = NO;  // main thread only
    std::string theAction_;
    std::weak_ptr<NSObject> theActionHolder_;
    NSTrackingAreaRef trackingArea_;
};

class QVIpcTrackedImagedButton : public QVImagedButton {
public:
    QVIpcTrackedImagedButton() : QVIpcTrackedImagedButton(NSZeroRect) {}
    explicit QVIpcTrackedImagedButton(NSRect frame) : QVImagedButton(frame) {}
    const char *className() const override { return "QVIpcTrackedImagedButton"; }
    void resetCursorRects() override;
};
