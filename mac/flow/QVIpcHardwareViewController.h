// The hardware page (index 1): the nib's connection instructions, Next and
// Back.
#pragma once

#include <memory>

#include "mac/flow/QVIpcWelcomeViewController.h"

class QVIpcHardwareViewController : public QVViewController {
public:
    QVIpcHardwareViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    static std::shared_ptr<QVIpcHardwareViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcHardwareViewController"; }

    // Adds the page's view to the given superview.
    void addViewToSuperview(const NSViewRef &view) override;
    // Return on this page does nothing: the action is wired to an empty body.
    void enterPressed() {}
    void actionNextClicked(const std::shared_ptr<NSObject> &sender);
    void actionPrevClicked(const std::shared_ptr<NSObject> &sender);

    std::shared_ptr<NSTextField> labelTitle() const { return _labelTitle.lock(); }
    // Reports the flag in `_isSubviewAddedBefore`, which starts as NO.
    BOOL isSubviewAddedBefore() const { return _isSubviewAddedBefore; }

    CORVEX_OBJC(QVIpcHardwareViewController, QVViewController,
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_ACTION("actionNextClicked:", actionNextClicked),
                CORVEX_ACTION("actionPrevClicked:", actionPrevClicked),
                CORVEX_ACTION("enterPressed", enterPressed))

private:
    // Starts NO; set by code outside this header.
    BOOL _isSubviewAddedBefore = NO;
    std::weak_ptr<NSTextField> _labelTitle;
};
