// QVImagedCheckbox: the pages' check box and radio button. It shows one of
// four pictures (enabled or not, checked or not), flips its state on a click
// inside its click rectangle and then sends its action to its holder.
// Radio behaviour is the pages' work.
#pragma once

#include <memory>
#include <string>

#include "mac/platform/appkit/NSImageView.h"

class QVImagedCheckbox;
using QVImagedCheckboxRef = std::shared_ptr<QVImagedCheckbox>;

class QVImagedCheckbox : public NSImageView {
public:
    QVImagedCheckbox() : QVImagedCheckbox(NSZeroRect) {}
    explicit QVImagedCheckbox(NSRect frame);
    const char *className() const override { return "QVImagedCheckbox"; }

    void awakeFromNib() override;
    void selfInit();

    // setImageNameEnChk:EnNchk:DisChk:DisNchk: / setImageEnChk:...: the
    // picture on show changes with the next setChecked or setEnabled.
    void setImageNameEnChkEnNchkDisChkDisNchk(const NSString &enChk, const NSString &enNchk, const NSString &disChk,
                                              const NSString &disNchk);
    void setImageEnChkEnNchkDisChkDisNchk(const NSImageRef &enChk, const NSImageRef &enNchk,
                                          const NSImageRef &disChk, const NSImageRef &disNchk);

    void setChecked(BOOL checked);
    BOOL isChecked() const { return isChecked_; }
    void setEnabled(BOOL enabled) override;
    void updateImage();

    // setAction:holder: kept only when the holder answers the selector. The
    // holder is not owned (a page owns its controls).
    void setActionHolder(SEL action, const std::shared_ptr<NSObject> &holder);
    std::shared_ptr<NSObject> actionHolder() const { return actionHolder_.lock(); }
    SEL actionSelector() const { return actionSelector_; }

    void setClickRect(NSRect rect) { clickRect_ = rect; }
    NSRect clickRect() const { return clickRect_; }
    BOOL isMouseDownHere() const { return isMouseDownHere_; }

    void mouseDown(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;

    NSImageRef imageEnChk() const { return imageEnChk_; }
    NSImageRef imageEnNchk() const { return imageEnNchk_; }
    NSImageRef imageDisChk() const { return imageDisChk_; }
    NSImageRef imageDisNchk() const { return imageDisNchk_; }

private:
    bool inClickRect(const NSEventRef &event) const;

    BOOL isChecked_ = NO;
    BOOL isMouseDownHere_ = NO;
    NSRect clickRect_;
    NSImageRef imageEnChk_, imageEnNchk_, imageDisChk_, imageDisNchk_;
    std::weak_ptr<NSObject> actionHolder_;
    std::string actionSelector_;
};
