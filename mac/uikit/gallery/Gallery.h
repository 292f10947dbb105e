// The kit's gallery: one of each control on a page of a QVWindow, the alert
// sheet in each of its layouts and the blocking overlay over the page with
// its text field focused. corvexmac-gallery shows it (headless or in a real
// window); the tests drive it by injected events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/QVAnimatedImageView.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVImagedCheckbox.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "mac/uikit/QVIpcBlockingViewController.h"
#include "mac/uikit/QVIpcTextField.h"
#include "mac/uikit/QVLinkLabel.h"
#include "mac/uikit/QVWindow.h"
#include "mac/uikit/ZovRoundedCornerView.h"

class Gallery : public NSObject, public QVViewControllerDelegate, public QVEventNotificationDelegate {
public:
    // The scenes, in the order the walk shows them.
    static const std::vector<std::string> &sceneNames();

    // Builds the window (not yet on screen) and its page.
    static std::shared_ptr<Gallery> make();
    const char *className() const override { return "Gallery"; }

    std::shared_ptr<QVWindow> window() const { return window_; }
    // Takes the sheet and the overlay away, then puts the scene up; false
    // for a name that is not a scene.
    bool showScene(const std::string &name);
    const std::string &scene() const { return scene_; }
    // The next scene after the one on show (the top band's link).
    void nextScene(const std::shared_ptr<NSObject> &sender);

    // What the page's controls last did (also shown in its status line).
    std::string status() const { return status_->stringValue().UTF8String(); }

    // The page's controls, for tests.
    NSViewRef page;
    std::shared_ptr<QVImagedButton> nextButton;
    std::shared_ptr<QVIpcTrackedImagedButton> backButton;
    std::shared_ptr<QVImagedCheckbox> wired, wireless;
    std::shared_ptr<QVLinkLabel> link;
    std::shared_ptr<QVIpcTextField> nameField;
    std::shared_ptr<QVIpcSecureTextField> passwordField;
    std::shared_ptr<QVAnimatedImageView> cross, tick;
    std::shared_ptr<ZovRoundedCornerView> panel;
    std::shared_ptr<QVIpcScrollView> scrollView;
    QVIpcAlertViewControllerRef sheet;
    QVIpcBlockingViewControllerRef overlay;

    // Actions of the controls.
    void actionButton(const std::shared_ptr<NSObject> &sender);
    void actionRadio(const std::shared_ptr<NSObject> &sender);
    void actionLink(const std::shared_ptr<NSObject> &sender);

    // The sheet's and the overlay's messages.
    void informToSuperviewWithMessageFromSender(const NSString &message, const std::shared_ptr<NSObject> &sender) override;
    // Keys that reached the window.
    void eventOccurredSender(const NSEventRef &event, const std::shared_ptr<NSObject> &sender) override;

    CORVEX_OBJC(Gallery, NSObject, CORVEX_ACTION("actionButton:", actionButton), CORVEX_ACTION("actionRadio:", actionRadio),
                CORVEX_ACTION("actionLink:", actionLink), CORVEX_ACTION("nextScene:", nextScene),
                CORVEX_RESPONDS("informToSuperviewWithMessage:fromSender:"), CORVEX_RESPONDS("eventOccurred:sender:"))

private:
    void build();
    void setStatus(const std::string &text);

    std::shared_ptr<QVWindow> window_;
    NSTextFieldRef status_;
    std::shared_ptr<QVLinkLabel> sceneLink_;
    NSTextFieldRef sceneLabel_;
    std::string scene_;
    int clicks_ = 0;
};
