// QVIpcLoginFailViewController: page 4, an animated cross and a Retry
// button. Built and listed at start-up, but no switch loads index 4: a
// refused login shows on the login page itself.
#pragma once

#include <memory>

#include "mac/platform/objc_table.h"
#include "mac/uikit/QVAnimatedImageView.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVViewController.h"

class QVIpcLoginFailViewController : public QVViewController {
public:
    QVIpcLoginFailViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    static std::shared_ptr<QVIpcLoginFailViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcLoginFailViewController"; }

    void addViewToSuperview(const NSViewRef &view) override;
    void actionRetryClicked(const std::shared_ptr<NSObject> &sender);
    // Return acts as Retry.
    void enterPressed();

    std::shared_ptr<QVImagedButton> buttonRetry() const { return _buttonRetry.lock(); }
    std::shared_ptr<QVAnimatedImageView> imageCross() const { return _imageCross.lock(); }

    CORVEX_OBJC(QVIpcLoginFailViewController, QVViewController,
                CORVEX_OUTLET("buttonRetry", _buttonRetry),
                CORVEX_OUTLET("imageCross", _imageCross),
                CORVEX_ACTION("actionRetryClicked:", actionRetryClicked),
                CORVEX_ACTION("enterPressed", enterPressed))

private:
    BOOL _isAddSubviewBefore = NO;
    std::weak_ptr<QVImagedButton> _buttonRetry;
    std::weak_ptr<QVAnimatedImageView> _imageCross;
};
