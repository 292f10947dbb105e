/*
 * Two status pages share one controller base. Each show resets the page to its working picture
 * with a spinner, and the page later switches to a tick with Next and Back, or to a cross with
 * Retry. QVIpcStatusPageParts holds the weak outlets and does the showing. The base wires the
 * buttons once and forwards their presses to the delegate as messages. Page 7 starts a background
 * thread on each show; the thread tests whether a host can be reached and reports on the main
 * queue, where only the current thread's result is used. Its host name is cached under a mutex.
 */
#include "mac/flow/QVIpcWifiSettingViewController.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "mac/platform/SystemConfiguration.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/uikit/QVOutlets.h"
#include "mac/uikit/ZovTools.h"
#include "settings/settings.h"

// ---- the parts both pages share ------------------------------------------------------------

void QVIpcStatusPageParts::setUp(const std::shared_ptr<NSObject> &page) {
    // Outlets are weak, so each control is used only while something else still holds it; a
    // missing one is passed over.
    if (auto ok = imageOK.lock()) {
        ok->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("duigou_", "png", 8, 1, 60);
        // Indices 0 and 7 are the ends of the eight-picture sequence set above, and each gets
        // delay 30. The cross below uses 0 and 10 of its eleven.
        ok->setDelayTimeIndex(30, 0);
        ok->setDelayTimeIndex(30, 7);
    }
    if (auto failed = imageFailed.lock()) {
        failed->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("X_", "png", 11, 1, 60);
        failed->setDelayTimeIndex(30, 0);
        failed->setDelayTimeIndex(30, 10);
    }
    if (auto next = buttonNext.lock()) {
        next->setImageNameMouseInMouseOutDisabledClicked("next_in", "next_out", "next_out", "next_press");
        // The selector names match the page's CORVEX_ACTION entries, so presses reach the page
        // given here.
        next->setActionWithObject("actionNextClicked:", page);
    }
    if (auto prev = buttonPrev.lock()) {
        prev->setImageNameMouseInMouseOutDisabledClicked("back_in", "back_out", "back_out", "back_press");
        prev->setActionWithObject("actionPrevClicked:", page);
    }
    if (auto retry = buttonRetry.lock()) {
        retry->setImageNameMouseInMouseOutDisabledClicked("retry_on", "retry_n", "retry_n", "retry_p");
        retry->setActionWithObject("actionRetryClick:", page);
    }
}

using qvoutlet::Show;

// All three buttons and both marks are hidden, so Return does nothing until a result is shown.
void QVIpcStatusPageParts::showWorking(const char *picture) {
    if (auto bg = background.lock()) bg->setImage(NSImage::imageNamed(picture));
    Show(buttonNext, NO);
    Show(buttonPrev, NO);
    Show(buttonRetry, NO);
    if (auto ok = imageOK.lock()) ok->setHidden(YES);
    if (auto failed = imageFailed.lock()) failed->setHidden(YES);
    if (auto spin = imageSpin.lock()) spin->setHidden(NO);
}

// Success offers Next and Back but not Retry, so Return presses Next.
void QVIpcStatusPageParts::showOK(const char *picture) {
    if (auto bg = background.lock()) bg->setImage(NSImage::imageNamed(picture));
    Show(buttonNext, YES);
    Show(buttonPrev, YES);
    Show(buttonRetry, NO);
    if (auto spin = imageSpin.lock()) spin->setHidden(YES);
    if (auto ok = imageOK.lock()) {
        ok->setHidden(NO);
        ok->runAnimateForTimes(1);
    }
}

// Failure offers only Retry, so Return presses Retry.
void QVIpcStatusPageParts::showFailed(const char *picture) {
    if (auto bg = background.lock()) bg->setImage(NSImage::imageNamed(picture));
    Show(buttonRetry, YES);
    Show(buttonNext, NO);
    Show(buttonPrev, NO);
    if (auto spin = imageSpin.lock()) spin->setHidden(YES);
    if (auto failed = imageFailed.lock()) {
        failed->setHidden(NO);
        failed->runAnimateForTimes(1);
    }
}

void QVIpcStatusPageParts::pressDefault() {
    auto next = buttonNext.lock();
    // Next is checked first. Hidden or missing buttons are skipped.
    if (next && !next->isHidden()) {
        next->simulateClick();
        return;
    }
    auto retry = buttonRetry.lock();
    if (retry && !retry->isHidden()) retry->simulateClick();
}

// ---- the shared page ------------------------------------------------------------------

void QVIpcStatusPageViewController::addViewToSuperview(const NSViewRef &view) {
    // The base show runs first. The set-up happens once, and shared_from_this needs the page to be
    // owned by a shared_ptr, which the factories' make_shared provides.
    QVViewController::addViewToSuperview(view);
    if (!_isAddedBefore) {
        _isAddedBefore = YES;
        _parts.setUp(std::static_pointer_cast<NSObject>(shared_from_this()));
    }
    // Every show, including a repeated one, returns to the working state.
    _parts.showWorking(_pictures.working);
}

void QVIpcStatusPageViewController::actionNextClicked(const std::shared_ptr<NSObject> &) {
    // Page 6 sends "Next" and page 7 sends "Next to Cloud Connecting View", as their constructors
    // set.
    sendMessageToDelegate(_nextMessage);
}
void QVIpcStatusPageViewController::actionPrevClicked(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }
// Retry goes back a page, just like Back; the delegate receives the same message.
void QVIpcStatusPageViewController::actionRetryClick(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }

// ---- page 6 ------------------------------------------------------------------------------

QVIpcWifiSettingViewController::QVIpcWifiSettingViewController(const NSString &nibName,
                                                               const std::shared_ptr<NSBundle> &bundle)
    : QVIpcStatusPageViewController(nibName, bundle,
                                    {"Saving wireless information", "Wireless information saved", "Invalid Password"},
                                    "Next") {}

std::shared_ptr<QVIpcWifiSettingViewController>
QVIpcWifiSettingViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
    return std::make_shared<QVIpcWifiSettingViewController>("Setting Wifi", bundle);
}

// ---- page 7 ------------------------------------------------------------------------------

QVIpcMerivaneConnectingViewController::QVIpcMerivaneConnectingViewController(const NSString &nibName,
                                                                             const std::shared_ptr<NSBundle> &bundle)
    : QVIpcStatusPageViewController(nibName, bundle,
                                    {"Connecting to  VELMORA Merivane", "Internet connection confirmed",
                                     "Internet connection failed"},
                                    "Next to Cloud Connecting View") {}

std::shared_ptr<QVIpcMerivaneConnectingViewController>
QVIpcMerivaneConnectingViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
    return std::make_shared<QVIpcMerivaneConnectingViewController>("Connecting Merivane", bundle);
}

void QVIpcMerivaneConnectingViewController::addViewToSuperview(const NSViewRef &view) {
    QVIpcStatusPageViewController::addViewToSuperview(view);
    auto page = std::static_pointer_cast<QVIpcMerivaneConnectingViewController>(shared_from_this());
    // The block needs its own thread, which exists only after initWithBlock returns, so a shared
    // holder is filled in afterwards. It holds the thread weakly, so the block does not keep its
    // own thread alive.
    auto holder = std::make_shared<std::weak_ptr<NSThread>>();
    _testThread = NSThread::initWithBlock([page, holder] { page->threadCheckMerivaneNetwork(holder->lock()); });
    *holder = _testThread;
    // The thread starts only after the holder is set, so it can find itself through the holder.
    _testThread->start();
}

void QVIpcMerivaneConnectingViewController::threadCheckMerivaneNetwork(const std::shared_ptr<NSThread> &me) {
    usleep(10000);
    BOOL reachable = isInternetLinkable();
    // The page pointer captured by the block keeps the page alive until the main queue runs it.
    auto page = std::static_pointer_cast<QVIpcMerivaneConnectingViewController>(shared_from_this());
    // The result is applied on the main queue, where _testThread is compared and cleared.
    dispatch_async(dispatch_get_main_queue(), [page, me, reachable] {
        // Only the test of the current show tells the page.
        if (me != page->_testThread) return;
        page->_testThread = nullptr;
        if (reachable)
            page->setConnectionOK();
        else
            page->setConnectionFailed();
    });
}

BOOL QVIpcMerivaneConnectingViewController::isInternetLinkable() {
    // The upper-cased text must be YES, so "yes" also turns the test on. Any other text skips the
    // test and reports reachable.
    if (!ZovTools::localize("Merivane Check").uppercaseString().isEqualToString("YES")) return YES;
    NSString host;
    {
        std::lock_guard hold(_hostLock);
        // The host is looked up once and cached; readAppConfOfBundle may replace it under the same
        // lock.
        if (_hostName.isNil()) {
            _hostName = NSBundle::mainBundle()->localizedStringForKeyValueTable("Merivane URL", "", NSString());
            // An empty value, or the key itself coming back, counts as no localized host, and the
            // settings' portal host is used instead.
            if (_hostName.isNil() || _hostName.length() == 0 || _hostName.isEqualToString("Merivane URL"))
                _hostName = NSString::stringWithUTF8(corvex::Settings::Get().String(corvex::keys::kPortalHost));
        }
        // A copy is taken so the reachability test below runs without holding the lock.
        host = _hostName;
    }
    SCNetworkReachabilityRef check = SCNetworkReachabilityCreateWithName(kCFAllocatorDefault, host.UTF8String().c_str());
    if (!check) return NO;
    SCNetworkReachabilityFlags flags = 0;
    // Failing to read the flags also gives NO. Only the Reachable flag is checked.
    BOOL ok = SCNetworkReachabilityGetFlags(check, &flags) && (flags & kSCNetworkReachabilityFlagsReachable);
    CFRelease(check);
    return ok;
}

// ---- page 7: the host name from APP.conf ------------------------------------------------------

namespace {

// 253 is the longest host name in DNS text form.
constexpr std::size_t kHostNameMax = 253;

std::string_view TrimBlanks(std::string_view text) {
    // LF is left out because lines are split on it. CR is trimmed so that CRLF lines read like LF
    // ones.
    constexpr std::string_view blanks = " \t\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // For "  a = b \r" the result is "a = b": last - first + 1 is the span from the first kept
    // character to the last.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A host name or an address: printable ASCII without blanks.
bool IsHostText(std::string_view value) {
    if (value.empty() || value.size() > kHostNameMax) return false;
    // Space, control bytes, DEL and every byte of 0x80 or more fail, so any non-ASCII UTF-8 is
    // refused.
    for (unsigned char c : value)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

} // namespace

NSString QVIpcMerivaneConnectingViewController::hostNameInAppConf(std::string_view text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // A leading UTF-8 byte order mark is dropped so that the first key can still match.
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    const NSString wanted = NSString("Merivane URL").uppercaseString();
    NSString found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        // A last line without LF is read as well, and the loop then ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Trimming comes first, so an indented "#" line is also a comment.
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const NSString key = NSString::stringWithUTF8(TrimBlanks(line.substr(0, equals)));
        // Invalid UTF-8 gives a nil key and the line is skipped. "merivane url = h" matches as
        // well.
        if (key.isNil() || !key.uppercaseString().isEqualToString(wanted)) continue;
        const std::string_view value = TrimBlanks(line.substr(equals + 1));
        if (!IsHostText(value)) {
            NSLog("APP.conf: the value of \"Merivane URL\" is no host name (%zu bytes); the line is skipped.",
                  value.size());
            continue;
        }
        // Later valid lines overwrite earlier ones: "Merivane URL = a" followed by "MERIVANE URL =
        // b" gives b.
        found = NSString::stringWithUTF8(value);
    }
    return found;
}

BOOL QVIpcMerivaneConnectingViewController::readAppConfOfBundle(const std::shared_ptr<NSBundle> &bundle) {
    if (!bundle) return NO;
    const NSString path = bundle->pathForResourceOfType("APP", "conf");
    if (path.isNil()) return NO; // no such resource: the host name stays
    std::error_code error;
    const std::filesystem::path file(path.UTF8String());
    // The error_code overload reports a missing file or a directory as false instead of throwing.
    if (!std::filesystem::is_regular_file(file, error)) return NO;
    std::ifstream in(file, std::ios::binary);
    if (!in) return NO;
    // One byte more than the limit is read, so a larger file shows up as too long, while a file of
    // exactly the limit passes.
    std::string text(kAppConfMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kAppConfMaxBytes) {
        NSLog("APP.conf is larger than %zu bytes; it is not read.", kAppConfMaxBytes);
        return NO;
    }
    // Parsing runs without the lock. Only the assignment below is guarded, since the test thread
    // reads _hostName.
    const NSString host = hostNameInAppConf(text);
    if (host.isNil()) return NO;
    std::lock_guard hold(_hostLock);
    _hostName = host;
    return YES;
}

NSString QVIpcMerivaneConnectingViewController::hostName() const {
    std::lock_guard hold(_hostLock);
    return _hostName;
}
