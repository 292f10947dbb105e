// The first two pages: welcome (index 0, one Start button) and hardware
// connection (index 1, Next and Back). Static pages: their texts and
// pictures stand in their nibs; they tell the hub which button was pressed.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/uikit/QVViewController.h"

// Styles a static page on its first show: the default text colour on its
// text fields, the title in (33, 165, 221).
void QVIpcStyleStaticPage(const NSViewRef &view, const std::shared_ptr<NSTextField> &title);

class QVIpcWelcomeViewController : public QVViewController {
public:
    QVIpcWelcomeViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    static std::shared_ptr<QVIpcWelcomeViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcWelcomeViewController"; }

    void addViewToSuperview(const NSViewRef &view) override;
    void enterPressed() {}
    void actionStartSetupClick(const std::shared_ptr<NSObject> &sender);

    std::shared_ptr<NSButton> buttonStartSetup() const { return _buttonStartSetup.lock(); }
    std::shared_ptr<NSTextField> labelTitle() const { return _labelTitle.lock(); }
    BOOL isSubviewAddedBefore() const { return _isSubviewAddedBefore; }

    CORVEX_OBJC(QVIpcWelcomeViewController, QVViewController,
                CORVEX_OUTLET("buttonStartSetup", _buttonStartSetup),
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_ACTION("actionStartSetupClick:", actionStartSetupClick),
                CORVEX_ACTION("enterPressed", enterPressed))

private:
    BOOL _isSubviewAddedBefore = NO;
    std::weak_ptr<NSButton> _buttonStartSetup;
    std::weak_ptr<NSTextField> _labelTitle;
};
