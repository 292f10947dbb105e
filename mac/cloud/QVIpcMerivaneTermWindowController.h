// QVIpcMerivaneTermWindowController: the terms of use or the privacy policy
// in a small window of their own, run modally over the wizard. The window
// (a QVWindow whose delegate is the controller) is made the first time it is
// asked for, around the content view of the nib "07.1_Terms", which holds one
// web view. The documents are built into the program as XHTML; the chosen
// one is loaded each time the window becomes key, so it starts at its top.
// Closing the window empties the web view, ends the modal run and tells the
// delegate "Close".
#pragma once

#include <memory>

#include "mac/cloud/WebView.h"
#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/objc_table.h"
#include "mac/uikit/QVWindow.h"

// The built-in documents (UTF-8 XHTML): the fixed start of every page (up to
// the end of its head) and the bodies of the two documents.
extern const char *const cHeaderHtml;
extern const char *const cTermsOfUseHtml;
extern const char *const cPrivacyPolicyHtml;

class QVIpcMerivaneTermWindowController : public NSObject, public NSWindowDelegate {
public:
    // The web view's text, as the documents' style sheet sets it.
    static constexpr unsigned char kTextGrey[3] = {113, 113, 113};
    static constexpr unsigned char kHeadingBlue[3] = {33, 165, 221};

    explicit QVIpcMerivaneTermWindowController(const NSString &windowNibName);
    // initWithWindowNibName: (the window is loaded when first asked for).
    static std::shared_ptr<QVIpcMerivaneTermWindowController> initWithWindowNibName(const NSString &windowNibName);
    const char *className() const override { return "QVIpcMerivaneTermWindowController"; }

    // The window, loaded from the nib the first time (nil when the nib
    // cannot be loaded).
    QVWindowRef window();
    BOOL isWindowLoaded() const { return window_ != nullptr; }
    void windowDidLoad();

    // 0: the terms of use; any other value: the privacy policy. Shown when
    // the window next becomes key.
    void setDisplayContentType(NSInteger type);

    // NSWindowDelegate.
    void windowDidBecomeKey(const NSNotification &notification) override;
    BOOL windowShouldClose(const NSWindowRef &sender) override;

    WebViewRef mainView() const { return _mainView.lock(); }
    void setMainView(const WebViewRef &view) { _mainView = view; }
    // Not owned.
    std::shared_ptr<NSObject> delegate() const { return _delegate.lock(); }
    void setDelegate(const std::shared_ptr<NSObject> &delegate) { _delegate = delegate; }
    NSString titleString() const { return _titleString; }

    CORVEX_OBJC(QVIpcMerivaneTermWindowController, NSObject,
                CORVEX_OUTLET("mainView", _mainView),
                CORVEX_RESPONDS("windowDidBecomeKey:"),
                CORVEX_RESPONDS("windowShouldClose:"))

private:
    NSString windowNibName_;
    QVWindowRef window_;
    NSViewRef contentView_;
    std::weak_ptr<NSObject> _delegate;
    std::weak_ptr<WebView> _mainView;
    NSString _headerHtml;
    NSString _contentHtml;
    NSString _titleString;
};
