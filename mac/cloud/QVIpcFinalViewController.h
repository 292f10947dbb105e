// QVIpcFinalViewController: what the three final pages (11, 12, 13) share.
//
// - A live picture: a preview thread keeps a QVBrovMTKMjpegStreamer
//   connected to the camera's stream for as long as the page is on screen
//   and hands each picture that decoded whole to the main queue.
// - The camera's name with an editor that filters every keystroke through a
//   QVIpcStringExaminer and renames the camera over KESL on a thread of its
//   own while the window is blocked.
// - The shortcut check box: Finish leaves a copy of the portal launcher in
//   the desktop folder when it is checked, making the folder first where it
//   is missing (one line on stderr names a folder that cannot be made or
//   written).
// - The remove-cable overlay, raised when the camera record carries the mark
//   of a move from the cable to Wi-Fi.
// - Escape cancels a name edit.
//
// The variants (QVIpcFinalVerifyViewController, QVIpcFinalMerivaneView-
// Controller, QVIpcFinalWithoutInternetViewController) give their messages,
// their nib and the hooks below.
//
// Threads: everything that touches a view runs on the main thread. The
// preview thread works on a copy of the record reference and credentials
// taken when it starts; the record's own fields are locked by the record. A
// thread that is no longer the page's current preview thread never shows a
// picture.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "mac/cloud/QVIpcStringExaminer.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSData.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/QVKeslDeviceInfo.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVImagedCheckbox.h"
#include "mac/uikit/QVViewController.h"

class QVIpcRemoveCableViewController;

// The messages one final page sends to the hub.
struct QVIpcFinalMessages {
    const char *dataRequest;
    const char *block;
    const char *unblock;
    const char *prevToConn;
};

// A picture of the stream as the preview shows it: decoded whole (no
// warning of the decoder either), at most kQVPreviewMaxSide pixels a side;
// nil otherwise. With a size to fit, the decoder's smallest scale that still
// covers that size (a 1280 x 720 picture for a 320 x 240 view decodes at
// 3/8), then scaled to the size the view draws it proportionally (320 x 180),
// so less is decoded and kept, and the view draws it one to one.
inline constexpr int kQVPreviewMaxSide = 4096;
NSImageRef QVIpcPreviewImageFromJpeg(const NSData &jpeg, int fitWidth = 0, int fitHeight = 0);

// The camera's own web page for a record: "http://ip" for web port 80, else
// "http://ip:port"; nil unless the address is a unicast IPv4 address (not
// 0.x, 127.x, multicast, 255.255.255.255) and the port is 1 to 65535.
NSString QVIpcCameraWebAddress(const NSString &ip, std::uint64_t webPort);

// The desktop copy of the launcher: the bundle at source goes into the
// folder as "<name>.app". Never replaces or writes through anything there
// (a file, a folder, a dangling link of that name): the copy is built under
// a temporary name in the folder and renamed into place only while the name
// is free; a failed copy leaves nothing. NO when nothing was copied (also for
// a name that is empty, ".", ".." or holds a '/').
BOOL QVIpcCopyLauncherToFolder(const NSString &source, const NSString &folder, const NSString &name);

class QVIpcFinalViewController : public QVIpcViewController,
                                 public QVViewControllerDelegate,
                                 public NSControlTextEditingDelegate {
public:
    QVIpcFinalViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle,
                             const QVIpcFinalMessages &messages);
    ~QVIpcFinalViewController() override;
    const char *className() const override { return "QVIpcFinalViewController"; }

    void oneTimeInit() override;
    void addViewToSuperview(const NSViewRef &superview) override;
    // Stops the preview, then takes the view off.
    void removeViewFromSuperview() override;

    // ---- what the hub hands (virtual: the hub's tests stand in) -------------------
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl);
    virtual void setWebAccount(const NSString &account);
    virtual void setWebPassword(const NSString &password);
    // performEscape: cancels a name edit in progress.
    virtual void performEscape(const std::shared_ptr<NSObject> &sender);

    std::shared_ptr<QVKesl> kesl() const;
    QVKeslDeviceInfoRef deviceRecord() const;
    NSString webAccount() const;
    NSString webPassword() const;

    // ---- the remove-cable overlay's messages -----------------------------------------
    void informToSuperviewWithMessageFromSender(const NSString &message,
                                                const std::shared_ptr<NSObject> &sender) override;

    // ---- actions ---------------------------------------------------------------------
    void actionStartEditCameraName(const std::shared_ptr<NSObject> &sender);
    void actionCancelEditCameraName(const std::shared_ptr<NSObject> &sender);
    void actionStartConfigDeviceName(const std::shared_ptr<NSObject> &sender);
    void actionFinish(const std::shared_ptr<NSObject> &sender);
    void controlTextDidChange(const NSNotificationRef &note) override;

    // ---- for tests, the walk and the benchmark ------------------------------------------
    // The stream's TCP port (8080; loopback tests and the benchmark use
    // another; 0: the preview connects nowhere, for pages shown without a
    // camera). Process-wide.
    static void setStreamPort(std::uint32_t port);
    static std::uint32_t streamPort();
    // Pictures shown so far (main thread).
    std::uint64_t framesShown() const { return _framesShown; }
    BOOL isPreviewRunning() const { return _hdlThreadGetVideo != nullptr; }
    BOOL isRenaming() const;
    BOOL isEditingName() const;
    std::shared_ptr<QVIpcRemoveCableViewController> removeCableViewController() const
    {
        return _removeCableViewController;
    }
    BOOL isRemoveCableShown() const;
    std::shared_ptr<NSImageView> imageVideoFrame() const { return _imageVideoFrame.lock(); }
    std::shared_ptr<NSTextField> labelCameraName() const { return _labelCameraName.lock(); }
    std::shared_ptr<NSTextField> inputCameraName() const { return _inputCameraName.lock(); }
    std::shared_ptr<QVImagedButton> buttonEditCameraName() const { return _buttonEditCameraName.lock(); }
    std::shared_ptr<QVImagedButton> buttonEditCameraNameCancel() const { return _buttonEditCameraNameCancel.lock(); }
    std::shared_ptr<QVImagedCheckbox> checkboxShortcut() const { return _checkboxShortcut.lock(); }
    std::shared_ptr<NSTextField> labelTitle() const { return _labelTitle.lock(); }
    std::shared_ptr<NSTextField> labelWifiTip() const { return _labelWifiTip.lock(); }
    std::shared_ptr<NSButton> buttonFinish() const { return _buttonFinish.lock(); }
    const std::shared_ptr<QVIpcStringExaminer> &cameraNameCheck() const { return _cameraNameCheck; }

    CORVEX_OBJC(QVIpcFinalViewController, QVIpcViewController,
                CORVEX_OUTLET("imageVideoFrame", _imageVideoFrame),
                CORVEX_OUTLET("labelCameraName", _labelCameraName),
                CORVEX_OUTLET("inputCameraName", _inputCameraName),
                CORVEX_OUTLET("buttonEditCameraName", _buttonEditCameraName),
                CORVEX_OUTLET("buttonEditCameraNameCancel", _buttonEditCameraNameCancel),
                CORVEX_OUTLET("checkboxShortcut", _checkboxShortcut),
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_OUTLET("labelWifiTip", _labelWifiTip),
                CORVEX_OUTLET("buttonFinish", _buttonFinish),
                CORVEX_ACTION("actionStartEditCameraName:", actionStartEditCameraName),
                CORVEX_ACTION("actionCancelEditCameraName:", actionCancelEditCameraName),
                CORVEX_ACTION("actionFinish:", actionFinish),
                CORVEX_ACTION("performEscape:", performEscape),
                CORVEX_RESPONDS("controlTextDidChange:"),
                CORVEX_RESPONDS("informToSuperviewWithMessage:fromSender:"))

protected:
    // The record, as the variant's setter stores it.
    void storeDeviceInfo(const QVKeslDeviceInfoRef &info);

    // ---- hooks of the variants ---------------------------------------------------------
    virtual void finalOneTimeInit() {}
    // After the check box is checked on a show.
    virtual void finalShowAfterCheckbox() {}
    // After the name label is shown on a show.
    virtual void finalShowAfterName() {}
    // The links that lie under the remove-cable overlay.
    virtual void setLinksHiddenUnderOverlay(BOOL) {}
    // Finish, after the shortcut and before "Finish".
    virtual void finalFinish() {}
    // The name editor has just opened.
    virtual void finalEditStarted() {}
    // The end of a rename, on the main queue.
    virtual void _renameEnded(BOOL ok);

    // Shared steps the variants use.
    void _closeEditWithRecordName();
    void _setLabelCameraName(const NSString &name);
    void _generateMerivaneShortcut();
    void _raiseRemoveCableView_MainThread();
    void _startVideo();
    void _stopVideo();
    std::shared_ptr<QVIpcFinalViewController> me() { return self<QVIpcFinalViewController>(); }

    QVIpcFinalMessages _messages;

private:
    struct FrameSlot;
    void _threadFetchJpegStream(const std::shared_ptr<NSThread> &thread, const QVKeslDeviceInfoRef &info,
                                const NSString &account, const NSString &password,
                                const std::shared_ptr<FrameSlot> &slot);
    void _showFrame(const std::shared_ptr<NSThread> &thread, const std::shared_ptr<FrameSlot> &slot);
    void _threadConfigCameraName(const NSString &name, const std::shared_ptr<QVKesl> &kesl,
                                 const QVKeslDeviceInfoRef &info, const NSString &account, const NSString &password);
    void _takeRemoveCableOff();
    void _setEditImages(BOOL editing);

    mutable std::mutex _lock; // the client, the record and the credentials
    std::shared_ptr<QVKesl> _kesl;
    QVKeslDeviceInfoRef _deviceInfo;
    NSString _webAccount;
    NSString _webPassword;

    std::shared_ptr<QVIpcStringExaminer> _cameraNameCheck;
    std::shared_ptr<QVIpcRemoveCableViewController> _removeCableViewController;
    std::shared_ptr<NSThread> _hdlThreadGetVideo;
    std::shared_ptr<NSThread> _hdlThreadSetCameraName;
    std::uint64_t _framesShown = 0;

    std::weak_ptr<NSImageView> _imageVideoFrame;
    std::weak_ptr<NSTextField> _labelCameraName;
    std::weak_ptr<NSTextField> _inputCameraName;
    std::weak_ptr<QVImagedButton> _buttonEditCameraName;
    std::weak_ptr<QVImagedButton> _buttonEditCameraNameCancel;
    std::weak_ptr<QVImagedCheckbox> _checkboxShortcut;
    std::weak_ptr<NSTextField> _labelTitle;
    std::weak_ptr<NSTextField> _labelWifiTip;
    std::weak_ptr<NSButton> _buttonFinish;
};

// The sentence of a link: the whole text in the label's colour with the
// first occurrence of the link words in (33, 165, 221), single-underlined;
// the text unstyled when the words do not occur.
NSAttributedStringRef QVIpcFinalLinkSentence(const NSString &sentence, const NSString &link);
// A link in a sentence: the sentence label shows its text with the link
// label's words styled, and the link label (which lies over those words and
// keeps its action) shows nothing.
void QVIpcFinalLinkInSentence(const std::shared_ptr<NSTextField> &sentence, const std::shared_ptr<NSTextField> &link);
// Opens the cloud portal: the localised text of "VELMORA Merivane website".
void QVIpcFinalOpenPortal();
