// The terms window and its built-in documents.
#include "mac/cloud/QVIpcMerivaneTermWindowController.h"

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSNib.h"
#include "mac/uikit/QVViewController.h"
#include "mac/uikit/ZovTools.h"

// ---- the documents ----------------------------------------------------------------------

const char *const cHeaderHtml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
    "<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
    "<title>Merivane</title>\n"
    "<style type=\"text/css\">\n"
    "body { background: #FFFFFF; font-family: Arial, sans-serif; margin: 16px; }\n"
    "p { color: #717171; font-size: 12px; line-height: 19px; }\n"
    "h1, h2 { color: #21A5DD; }\n"
    "</style>\n"
    "<script type=\"text/javascript\"></script>\n"
    "</head>\n";

namespace {

// The body's attributes: no context menu, no text selection.
#define CORVEX_TERMS_BODY                                                                                  \
    "<body oncontextmenu=\"return false\" onselectstart=\"return false\" "                                 \
    "style=\"-webkit-user-select: none; user-select: none\">\n"

} // namespace

// Starts with the body tag, so cHeaderHtml followed by this string forms the whole page that
// windowDidBecomeKey loads.
const char *const cTermsOfUseHtml =
    CORVEX_TERMS_BODY
    "<h1>Merivane Terms of Use</h1>\n"
    "<p>These terms apply to the Merivane cloud service that your camera connects to. By creating an account or "
    "by binding a camera to an account you accept them.</p>\n"
    "<h2>1. Your account</h2>\n"
    "<p>You keep your user name and password to yourself and you are responsible for what is done with your "
    "account. Tell us at once when you believe that someone else uses it.</p>\n"
    "<h2>2. Your cameras</h2>\n"
    "<p>You bind only cameras that you own or may use. A camera stays bound to one account until it is reset or "
    "removed from that account.</p>\n"
    "<h2>3. Use of the service</h2>\n"
    "<p>You do not use the service to watch people where they may expect privacy, nor against the law of the "
    "place where the camera stands.</p>\n"
    "<h2>4. Availability</h2>\n"
    "<p>We keep the service running with care, but we cannot promise that it is always reachable. Pictures that "
    "pass through the service are not kept longer than the service needs them.</p>\n"
    "<h2>5. Changes</h2>\n"
    "<p>We may change these terms. The terms in force are the ones shown here; a change applies from the next "
    "time you use the service.</p>\n"
    "</body>\n</html>\n";

// Built like the terms of use: the body tag first, then closing body and html tags at the end.
const char *const cPrivacyPolicyHtml =
    CORVEX_TERMS_BODY
    "<h1>Merivane Privacy Policy</h1>\n"
    "<p>This policy tells what the Merivane cloud service learns about you and your cameras, and what it does "
    "with it.</p>\n"
    "<h2>1. What we keep</h2>\n"
    "<p>Your e-mail address, your user name, a protected form of your password, and for each bound camera its "
    "name and its hardware address.</p>\n"
    "<h2>2. What we do with it</h2>\n"
    "<p>We use it to let you reach your cameras and to tell you about your account. We do not sell it and we do "
    "not hand it to others, except where the law obliges us to.</p>\n"
    "<h2>3. Your choices</h2>\n"
    "<p>You may see, correct or delete your account at any time. Deleting the account unbinds its cameras.</p>\n"
    "<h2>4. How long we keep it</h2>\n"
    "<p>As long as the account exists. Pictures that pass through the service on their way to you are not "
    "stored; the record of when a camera was last reachable is kept for thirty days.</p>\n"
    "<h2>5. Security</h2>\n"
    "<p>The service is reached only over protected connections, and passwords are never kept in a form that can "
    "be read back.</p>\n"
    "<h2>6. Changes</h2>\n"
    "<p>When this policy changes we tell you by e-mail before the change applies.</p>\n"
    "<h2>7. Contact</h2>\n"
    "<p>Questions about this policy go to the support address shown on the portal.</p>\n"
    "</body>\n</html>\n";

#undef CORVEX_TERMS_BODY

// ---- the controller ----------------------------------------------------------------------

QVIpcMerivaneTermWindowController::QVIpcMerivaneTermWindowController(const NSString &windowNibName)
    : windowNibName_(windowNibName), _headerHtml(cHeaderHtml)
{
    // A window that is shown without a call to setDisplayContentType shows the terms of use.
    setDisplayContentType(0);
}

std::shared_ptr<QVIpcMerivaneTermWindowController>
QVIpcMerivaneTermWindowController::initWithWindowNibName(const NSString &windowNibName)
{
    return std::make_shared<QVIpcMerivaneTermWindowController>(windowNibName);
}

// The window is made once and cached; later calls return the same window.
QVWindowRef QVIpcMerivaneTermWindowController::window()
{
    if (window_) return window_;
    auto nib = NSNib::nibWithNibNamedBundle(windowNibName_, NSBundle::mainBundle());
    std::vector<std::shared_ptr<NSObject>> objects;
    // The nib's owner is this controller, so outlets such as mainView connect to it;
    // shared_from_this needs the controller to be held by a shared_ptr, as initWithWindowNibName
    // makes it.
    auto me = std::static_pointer_cast<NSObject>(shared_from_this());
    // On any load failure window_ stays null, so the next call tries to load the nib again.
    if (!nib || !nib->valid() || !nib->instantiateWithOwnerTopLevelObjects(me, &objects)) return nullptr;
    NSViewRef content;
    // The first NSView among the nib's top-level objects is taken as the content; any others are
    // ignored.
    for (const auto &o : objects)
        if (auto v = std::dynamic_pointer_cast<NSView>(o)) {
            content = v;
            break;
        }
    if (!content) return nullptr;
    contentView_ = content;
    // The window takes the content view's frame as its size.
    NSRect rect = content->frame();
    // Titled and closable only: the window cannot be resized or minimized.
    window_ = std::make_shared<QVWindow>(rect, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable,
                                         NSBackingStoreBuffered, NO);
    window_->setContentView(content);
    // The window outlives its closing, so the cached window_ can be shown again.
    window_->setReleasedWhenClosed(NO);
    // As delegate the controller receives windowDidBecomeKey and windowShouldClose.
    window_->setDelegate(me);
    window_->center();
    // Runs only when the window is first made, not on later calls.
    windowDidLoad();
    return window_;
}

void QVIpcMerivaneTermWindowController::windowDidLoad()
{
    if (window_) window_->setDragableHeight(0);
    if (auto web = _mainView.lock()) {
        // 12 and 19 are the p rule's font-size and line-height in cHeaderHtml, so the view's own
        // style agrees with the documents.
        WebViewTextStyle style;
        style.fontPx = 12;
        style.lineHeight = 19;
        style.textColor = ZovTools::colorWithRedGreenBlue(kTextGrey[0], kTextGrey[1], kTextGrey[2]);
        style.headingColor = ZovTools::colorWithRedGreenBlue(kHeadingBlue[0], kHeadingBlue[1], kHeadingBlue[2]);
        web->setTextStyle(style);
    }
}

void QVIpcMerivaneTermWindowController::setDisplayContentType(NSInteger type)
{
    // Only the title and document are stored here; nothing reloads until the window next becomes
    // key, so a change while it is already key stays unseen until then.
    if (type == 0) {
        _titleString = ZovTools::localize("Terms of Use_Title");
        _contentHtml = cTermsOfUseHtml;
    } else {
        _titleString = ZovTools::localize("Privacy Policy_Title");
        _contentHtml = cPrivacyPolicyHtml;
    }
}

void QVIpcMerivaneTermWindowController::windowDidBecomeKey(const NSNotification &)
{
    // The whole document is loaded again on each activation, with no base URL, so the page has no
    // relative resources to resolve.
    if (auto web = _mainView.lock())
        web->mainFrame()->loadHTMLStringBaseURL(_headerHtml.stringByAppendingString(_contentHtml), nullptr);
    if (window_) window_->setTitle(_titleString);
}

BOOL QVIpcMerivaneTermWindowController::windowShouldClose(const NSWindowRef &)
{
    // Emptying the view and title leaves nothing of the old document to appear when the window is
    // next shown with a different one.
    if (auto web = _mainView.lock()) web->mainFrame()->loadHTMLStringBaseURL("", nullptr);
    if (window_) window_->setTitle("");
    // Ends the modal run so the code that started it continues.
    NSApplication::sharedApplication()->stopModal();
    auto d = _delegate.lock();
    // The delegate is told only when it both answers the selector and is a
    // QVViewControllerDelegate; otherwise closing sends nothing.
    if (d && d->respondsToSelector("informToSuperviewWithMessage:fromSender:"))
        if (auto *hub = dynamic_cast<QVViewControllerDelegate *>(d.get()))
            hub->informToSuperviewWithMessageFromSender("Close", shared_from_this());
    // Closing is never refused.
    return YES;
}
