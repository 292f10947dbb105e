// The two status pages that the page list keeps but nothing shows:
// QVIpcWifiSettingViewController (page 6, saving the camera's wireless
// settings) and QVIpcMerivaneConnectingViewController (page 7, whether the
// cloud service can be reached from this computer). Both show a background
// picture, a spinner, a tick or a cross, and Next, Back and Retry.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/objc_table.h"
#include "mac/uikit/QVAnimatedImageView.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVViewController.h"

// The controls both pages have, and what they do with them.
struct QVIpcStatusPageParts {
    std::weak_ptr<QVImagedButton> buttonNext, buttonPrev, buttonRetry;
    std::weak_ptr<NSImageView> imageSpin;
    std::weak_ptr<QVAnimatedImageView> imageOK, imageFailed;
    std::weak_ptr<NSImageView> background;

    // First show: the animations and the buttons' pictures and actions.
    void setUp(const std::shared_ptr<NSObject> &page);
    // Every show: the working picture, buttons and marks hidden, spinner on.
    void showWorking(const char *picture);
    void showOK(const char *picture);
    void showFailed(const char *picture);
    // Return: Next when it is shown, else Retry when it is shown.
    void pressDefault();
};

// What pages 6 and 7 share: the parts as outlets, the first-show set-up and
// every-show state, the buttons' actions and Return. Each page names its
// pictures and the message of its Next button.
class QVIpcStatusPageViewController : public QVViewController {
public:
    struct Pictures {
        const char *working, *ok, *failed;
    };
    QVIpcStatusPageViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle, Pictures pictures,
                                  const char *nextMessage)
        : QVViewController(nibName, bundle), _pictures(pictures), _nextMessage(nextMessage) {}

    void addViewToSuperview(const NSViewRef &view) override;
    void setConnectionOK() { _parts.showOK(_pictures.ok); }
    void setConnectionFailed() { _parts.showFailed(_pictures.failed); }
    void actionNextClicked(const std::shared_ptr<NSObject> &sender);
    // Back and Retry both send "Prev".
    void actionPrevClicked(const std::shared_ptr<NSObject> &sender);
    void actionRetryClick(const std::shared_ptr<NSObject> &sender);
    void enterPressed() { _parts.pressDefault(); }
    const QVIpcStatusPageParts &parts() const { return _parts; }

    CORVEX_OBJC(QVIpcStatusPageViewController, QVViewController,
                CORVEX_OUTLET("buttonNext", _parts.buttonNext),
                CORVEX_OUTLET("buttonPrev", _parts.buttonPrev),
                CORVEX_OUTLET("buttonRetry", _parts.buttonRetry),
                CORVEX_OUTLET("imageSpin", _parts.imageSpin),
                CORVEX_OUTLET("imageOK", _parts.imageOK),
                CORVEX_OUTLET("imageFailed", _parts.imageFailed),
                CORVEX_OUTLET("background", _parts.background),
                CORVEX_ACTION("actionNextClicked:", actionNextClicked),
                CORVEX_ACTION("actionPrevClicked:", actionPrevClicked),
                CORVEX_ACTION("actionRetryClick:", actionRetryClick),
                CORVEX_ACTION("enterPressed", enterPressed))

private:
    BOOL _isAddedBefore = NO;
    QVIpcStatusPageParts _parts;
    Pictures _pictures;
    const char *_nextMessage;
};

class QVIpcWifiSettingViewController : public QVIpcStatusPageViewController {
public:
    QVIpcWifiSettingViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    static std::shared_ptr<QVIpcWifiSettingViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcWifiSettingViewController"; }
};

class QVIpcMerivaneConnectingViewController : public QVIpcStatusPageViewController {
public:
    QVIpcMerivaneConnectingViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    static std::shared_ptr<QVIpcMerivaneConnectingViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcMerivaneConnectingViewController"; }

    // The shared show, then a new test thread.
    void addViewToSuperview(const NSViewRef &view) override;
    // YES without a test unless the text of "Merivane Check" reads YES;
    // otherwise whether the host (the one set before, else "Merivane URL",
    // else the portal host of the settings) can be reached over the current
    // network connection.
    BOOL isInternetLinkable();

    // The reader of the bundle's resource "APP.conf" (nothing calls it):
    // lines "key = value"; blank lines, lines beginning with "#" and lines
    // without "=" are skipped; keys are compared in upper case with
    // "MERIVANE URL", blanks around key and value dropped. The value of the
    // last such line becomes the host name to test; YES when it did. A
    // missing or unreadable file, one larger than kAppConfMaxBytes, or no
    // usable line leaves the host name as it was.
    static constexpr std::size_t kAppConfMaxBytes = 64 * 1024;
    BOOL readAppConfOfBundle(const std::shared_ptr<NSBundle> &bundle);
    // The host name a text of that form names; nil when none. A value counts
    // only when it is 1 to 253 printable ASCII characters without blanks (a
    // host name or an address); other values are skipped with a diagnostic.
    static NSString hostNameInAppConf(std::string_view text);
    NSString hostName() const;

private:
    void threadCheckMerivaneNetwork(const std::shared_ptr<NSThread> &me);

    mutable std::mutex _hostLock; // _hostName: the test thread and the reader's caller
    NSString _hostName;
    std::shared_ptr<NSThread> _testThread;
};
