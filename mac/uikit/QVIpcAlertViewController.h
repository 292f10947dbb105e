// QVIpcAlertViewController: the wizard's one message box, an in-window sheet
// over the whole page area. A centre panel from the nib "Alert" carries a
// title, a text and one button; four translucent grey bands cover the rest.
// Title, text and button are keys of the strings table. For three title keys
// a help view takes the centre panel's place. When the user dismisses it,
// the sheet goes, gives the focus back, and tells its delegate
// "RemoveAlert"; the delegate then reads title and button.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSLayoutConstraint.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/QVIpcAlertHelpViewControllers.h"
#include "mac/uikit/QVViewController.h"

class QVIpcAlertViewController;
using QVIpcAlertViewControllerRef = std::shared_ptr<QVIpcAlertViewController>;

class QVIpcAlertViewController : public QVIpcViewController, public QVViewControllerDelegate {
public:
    QVIpcAlertViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVIpcViewController(nibName, bundle) {}
    const char *className() const override { return "QVIpcAlertViewController"; }
    // Loads "Alert", builds the bands, their constraints and the three help
    // controllers.
    static QVIpcAlertViewControllerRef initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);

    // addViewToSuperview, then setTitle, setMessage, setButton.
    void showAlertAtViewTitleMessageButton(const NSViewRef &superview, const NSString &title, const NSString &message,
                                           const NSString &button);
    void addViewToSuperview(const NSViewRef &superview) override;
    void removeViewFromSuperview() override;
    void oneTimeInit() override;

    void setTitle(const NSString &key);
    void setMessage(const NSString &key);
    void setButton(const NSString &key);
    NSString title() const { return title_; }
    NSString message() const { return message_; }
    NSString button() const { return button_; }

    // The OK button's action and every closing help message's end.
    void actionReturn(const std::shared_ptr<NSObject> &sender);
    // After 1 ms: the sheet's Return. OK when it is visible; else reset
    // step 1's own Return when that view is shown; else nothing (a hidden
    // OK is never pressed).
    void performEnter();
    void removeAlert();

    void informToSuperviewWithMessageFromSender(const NSString &message, const std::shared_ptr<NSObject> &sender) override;

    // The root view's events: keys and left-button mouse events end here.
    BOOL handleKeyDownAtViewEvent(const ZovViewRef &view, const NSEventRef &event) override;
    BOOL handleKeyUpAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseDownAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseUpAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseDraggedAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseMovedAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseEnteredAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }
    BOOL handleMouseExitedAtViewEvent(const ZovViewRef &, const NSEventRef &) override { return YES; }

    // Which layout the centre panel shows (tests, the gallery).
    enum class Layout { Plain, ResetStep1, ResetDescriptionWithRetry, ResetDescriptionWithoutRetry, CameraUnlisted };
    Layout layout() const;
    ZovViewRef centerView() const { return centerView_; }
    std::vector<ZovViewRef> bands() const { return {blockingUp, blockingDown, blockingLeft, blockingRight}; }
    QVIpcResetAlertViewControllerRef resetAlertViewController() const { return _resetAlertViewController; }
    QVIpcResetDescriptionViewControllerRef resetDescriptionViewController() const { return _resetDescptViewController; }
    QVIpcAlertCameraUnlistedViewControllerRef cameraUnlistedViewController() const { return _alertCameraUnlostedController; }
    BOOL isShown() { return isViewLoaded() && view()->superview() != nullptr; }

    std::weak_ptr<NSTextField> labelTitle;
    std::weak_ptr<NSTextField> labelMessage;
    std::weak_ptr<NSButton> buttonOK;
    std::weak_ptr<NSImageView> lineTitle;

    CORVEX_OBJC(QVIpcAlertViewController, QVIpcViewController, CORVEX_OUTLET("labelTitle", labelTitle),
                CORVEX_OUTLET("labelMessage", labelMessage), CORVEX_OUTLET("buttonOK", buttonOK),
                CORVEX_OUTLET("lineTitle", lineTitle), CORVEX_ACTION("actionReturn:", actionReturn),
                CORVEX_RESPONDS("informToSuperviewWithMessage:fromSender:"),
                CORVEX_RESPONDS("handleKeyUpAtView:event:"), CORVEX_RESPONDS("handleMouseDownAtView:event:"),
                CORVEX_RESPONDS("handleMouseUpAtView:event:"), CORVEX_RESPONDS("handleMouseDraggedAtView:event:"),
                CORVEX_RESPONDS("handleMouseMovedAtView:event:"), CORVEX_RESPONDS("handleMouseEnteredAtView:event:"),
                CORVEX_RESPONDS("handleMouseExitedAtView:event:"))

private:
    void build();
    void showOwnTexts(BOOL show);
    // Help views: adding one that is shown does nothing; removing one that
    // is not shown does nothing.
    void addHelp(const QVIpcViewControllerRef &help, const std::vector<NSLayoutConstraintRef> &constraints);
    void removeHelp(const QVIpcViewControllerRef &help, const std::vector<NSLayoutConstraintRef> &constraints);
    BOOL helpShown(const QVIpcViewControllerRef &help);
    void _addResetAlertView();
    void _removeResetAlertView();
    void _addResetDesciptionView_WithResetButton();
    void _addResetDesciptionView_WithoutResetButton();
    void _removeResetDescriptionView();
    void _addCameraNotFoundView();
    void _removeCameraNotFoundView();
    void applyColors();

    ZovViewRef centerView_;
    ZovViewRef blockingUp, blockingDown, blockingLeft, blockingRight;
    QVIpcResetAlertViewControllerRef _resetAlertViewController;
    QVIpcResetDescriptionViewControllerRef _resetDescptViewController;
    QVIpcAlertCameraUnlistedViewControllerRef _alertCameraUnlostedController;
    std::vector<NSLayoutConstraintRef> _resetViewConstaints, _resetDescptConstraints, _alertCameraUnlistedConstraints;
    std::vector<std::shared_ptr<NSResponder>> _lastFirstResponderTrain;
    BOOL trainSaved_ = NO;
    std::optional<NSRange> savedSelection_;
    NSString title_, message_, button_;
};
