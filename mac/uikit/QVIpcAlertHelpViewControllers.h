// The alert sheet's help views, shown inside its centre panel in place of
// its own title, text and button: reset step 1 (nib "Reset"), the reset
// description with or without a Retry button (nib "ResetImage"), and the
// camera-unlisted help (nib "CameraUnlisted"). Each tells the sheet, its
// delegate, what the user chose with a message.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/QVLinkLabel.h"
#include "mac/uikit/QVViewController.h"

class QVIpcResetAlertViewController;
using QVIpcResetAlertViewControllerRef = std::shared_ptr<QVIpcResetAlertViewController>;
class QVIpcResetDescriptionViewController;
using QVIpcResetDescriptionViewControllerRef = std::shared_ptr<QVIpcResetDescriptionViewController>;
class QVIpcAlertCameraUnlistedViewController;
using QVIpcAlertCameraUnlistedViewControllerRef = std::shared_ptr<QVIpcAlertCameraUnlistedViewController>;

// A styled text: the text of a key (TextOfKey) with the first (or last)
// occurrence of the text of partKey in the highlight colour (33, 165, 221),
// underlined when asked (Highlight). A part that does not occur leaves the
// text as it is. ShowStyled puts it into a field: the words outside the
// highlighted parts keep the field's own colour, font and alignment.
namespace zov_help {
enum class Occurrence { First, Last };
void Highlight(const NSMutableAttributedStringRef &text, const NSString &partKey, Occurrence which, BOOL underline);
NSMutableAttributedStringRef TextOfKey(const NSString &key);
void ShowStyled(const NSTextFieldRef &field, const NSAttributedString &text);
} // namespace zov_help

class QVIpcResetAlertViewController : public QVIpcViewController {
public:
    QVIpcResetAlertViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVIpcViewController(nibName, bundle) {}
    const char *className() const override { return "QVIpcResetAlertViewController"; }
    static QVIpcResetAlertViewControllerRef initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);

    void oneTimeInit() override;
    void actionStep01Button(const std::shared_ptr<NSObject> &sender);
    void actionLinkToImage(const std::shared_ptr<NSObject> &sender);
    // The sheet's Return while this view is shown: the same as the button.
    void performEnter(const std::shared_ptr<NSObject> &sender) { actionStep01Button(sender); }
    void handleSetFrameAtViewWithRect(const ZovViewRef &, NSRect) override {}

    std::weak_ptr<NSTextField> labelTitleStep01;
    std::weak_ptr<NSTextField> labelTextStep01;
    std::weak_ptr<NSButton> buttonStep01;
    std::weak_ptr<QVLinkLabel> labelLinkToStep02;

    CORVEX_OBJC(QVIpcResetAlertViewController, QVIpcViewController,
                CORVEX_OUTLET("labelTitleStep01", labelTitleStep01), CORVEX_OUTLET("labelTextStep01", labelTextStep01),
                CORVEX_OUTLET("buttonStep01", buttonStep01), CORVEX_OUTLET("labelLinkToStep02", labelLinkToStep02),
                CORVEX_ACTION("actionStep01Button:", actionStep01Button),
                CORVEX_ACTION("actionLinkToImage:", actionLinkToImage),
                CORVEX_RESPONDS("handleSetFrameAtView:withRect:"))
};

class QVIpcResetDescriptionViewController : public QVIpcViewController {
public:
    // Builds both texts, then selects the one with Retry.
    QVIpcResetDescriptionViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcResetDescriptionViewController"; }
    static QVIpcResetDescriptionViewControllerRef initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);

    void oneTimeInit() override;
    void addViewToSuperview(const NSViewRef &superview) override;
    void setUIType_WithRetryButton();
    void setUIType_WithoutRetryButton();
    BOOL shouldShowResetButton() const { return _shouldShowResetButton; }
    void actionClose(const std::shared_ptr<NSObject> &sender);
    void actionRetry(const std::shared_ptr<NSObject> &sender);

    std::weak_ptr<NSTextField> labelText;
    std::weak_ptr<NSButton> buttonClose;
    std::weak_ptr<NSButton> buttonRetry;

    CORVEX_OBJC(QVIpcResetDescriptionViewController, QVIpcViewController, CORVEX_OUTLET("labelText", labelText),
                CORVEX_OUTLET("buttonClose", buttonClose), CORVEX_OUTLET("buttonRetry", buttonRetry),
                CORVEX_ACTION("actionClose:", actionClose), CORVEX_ACTION("actionRetry:", actionRetry))

private:
    void _updateUI();
    NSAttributedStringRef _attrStringWithResetButton;
    NSAttributedStringRef _attrStringWithoutResetButton;
    NSAttributedString *_attrStringToShow = nullptr;  // one of the two above
    BOOL _shouldShowResetButton = YES;
};

class QVIpcAlertCameraUnlistedViewController : public QVIpcViewController {
public:
    QVIpcAlertCameraUnlistedViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVIpcViewController(nibName, bundle) {}
    const char *className() const override { return "QVIpcAlertCameraUnlistedViewController"; }
    static QVIpcAlertCameraUnlistedViewControllerRef initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);

    void oneTimeInit() override;
    void actionRetry(const std::shared_ptr<NSObject> &sender);
    // The view stays at the centre panel's origin, 468 x 247.
    void handleSetFrameAtViewWithRect(const ZovViewRef &view, NSRect rect) override;
    static constexpr NSRect kFrame{{0, 0}, {468, 247}};

    std::weak_ptr<NSTextField> labelTitle;
    std::weak_ptr<NSButton> buttonRetry;

    CORVEX_OBJC(QVIpcAlertCameraUnlistedViewController, QVIpcViewController, CORVEX_OUTLET("labelTitle", labelTitle),
                CORVEX_OUTLET("buttonRetry", buttonRetry), CORVEX_ACTION("actionRetry:", actionRetry),
                CORVEX_RESPONDS("handleSetFrameAtView:withRect:"))
};
