/*
 * Each show of the search page runs two workers in turn: a network-check thread, whose answer on
 * the main queue starts the search thread, which runs QVIpcSearchRunOn over the hub's client and
 * the shared camera list. Only the main thread writes the two thread fields, and every result a
 * worker posts carries its own thread, so results from a hidden or earlier show fail the identity
 * check and are dropped. Hiding cancels both workers under the list lock, which every list edit
 * also takes. New cameras become rows on the main queue, and the search's end reaches the hub as
 * one message.
 */
#include "mac/flow/QVIpcSearchViewController.h"
#include "mac/flow/QVFlowViews.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "mac/platform/SystemConfiguration.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovTools.h"

namespace {

// A thread whose body gets the thread itself (to read its cancel flag and
// to name itself in what it posts).
std::shared_ptr<NSThread> MakeThread(std::function<void(const std::shared_ptr<NSThread> &)> body) {
    // The block holds the thread only weakly, through this holder, so the thread does not own
    // itself; if the thread object is gone when the block runs, the body is skipped.
    auto holder = std::make_shared<std::weak_ptr<NSThread>>();
    std::shared_ptr<NSThread> thread = NSThread::initWithBlock([holder, body = std::move(body)] {
        std::shared_ptr<NSThread> me = holder->lock();
        if (me) body(me);
    });
    *holder = thread;
    // Not started here; the caller calls start once it has stored the thread in its field.
    return thread;
}

} // namespace

QVIpcSearchViewController::QVIpcSearchViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle) {
    // At most two rows are ever shown (see _displayNewCamera).
    _deviceCellControllerList.reserve(2);
}

std::shared_ptr<QVIpcSearchViewController>
QVIpcSearchViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
    return std::make_shared<QVIpcSearchViewController>("Search", bundle);
}

std::shared_ptr<QVIpcSearchViewController> QVIpcSearchViewController::page() {
    // Workers and queued blocks capture this shared pointer, so the page outlives every block that
    // refers to it.
    return std::static_pointer_cast<QVIpcSearchViewController>(shared_from_this());
}

std::shared_ptr<QVIpcDeviceList> QVIpcSearchViewController::deviceList() const { return _deviceList; }

BOOL QVIpcSearchViewController::isOnScreen() {
    // No loaded view or no superview means NO.
    NSViewRef view = QVLoadedView(*this);
    return view && view->superview();
}

// ---- first show, show, hide ------------------------------------------------------------

void QVIpcSearchViewController::oneTimeInit() {
    NSViewRef view = QVLoadedView(*this);
    if (view) QVIpcTools::setAllTextOfViewInDefaultTextColor(view);
    auto blue = ZovTools::colorWithRedGreenBlue(33, 165, 221);
    if (auto l = _labelTitle.lock()) ZovTools::setTextFieldTextColor(l, blue);
    if (auto l = _labelMADTip.lock()) ZovTools::setTextFieldTextColor(l, blue);
    auto link = _linkNotFind.lock();
    if (link) ZovTools::setTextFieldTextColor(link, ZovTools::colorWithRedGreenBlue(243, 152, 0));
    // The page asks the hub for the client through this message. The list below is made once and
    // stays the same object for the whole run.
    sendMessageToDelegate("RequestKESL");
    if (link) link->setShouldShowUnderlineInNormal(YES);
    _deviceList = std::make_shared<QVIpcDeviceList>();
}

void QVIpcSearchViewController::addViewToSuperview(const NSViewRef &view) {
    QVViewController::addViewToSuperview(view);
    _showViewAccordingUIStyle();
    // On later shows, the fields of the previous show are dropped, so its late answers no longer
    // match and are ignored.
    if (_isAddedSubviewBefore) {
        _hdlThreadSearching = nullptr;
        _hdlThreadCheckNetwork = nullptr;
    } else {
        _isAddedSubviewBefore = YES;
    }
    if (auto link = _linkNotFind.lock())
        link->setActionWithObject("actionClickURL:", std::static_pointer_cast<NSObject>(shared_from_this()));
    if (auto next = _buttonNext.lock()) next->setEnabled(NO);
    // Raises the hub's overlay for as long as the workers run.
    _startSpinner_UISafe();
    // The search thread is made by the network check's answer, on the main
    // thread (a quick hide and show never starts two searches).
    auto me = page();
    _hdlThreadCheckNetwork = MakeThread([me](const std::shared_ptr<NSThread> &thread) { me->threadCheckNetwork(thread); });
    _hdlThreadCheckNetwork->start();
}

void QVIpcSearchViewController::removeViewFromSuperview() {
    for (const auto &row : _deviceCellControllerList) row->removeViewFromSuperview();
    _deviceCellControllerList.clear();
    QVViewController::removeViewFromSuperview();
    // Cancelling under the list lock means a search inside an edit finishes that change first. Any
    // later edit sees the cancel and returns false, so no search writes the list once this
    // returns.
    std::lock_guard guard(_listLock);
    if (_hdlThreadCheckNetwork) _hdlThreadCheckNetwork->cancel();
    if (_hdlThreadSearching) _hdlThreadSearching->cancel();
    _hdlThreadCheckNetwork = nullptr;
    _hdlThreadSearching = nullptr;
}

void QVIpcSearchViewController::_showViewAccordingUIStyle() {
    // A _UIStyle of 1 is the camera-list layout; anything else is the hardware-connection layout,
    // which shows only the cable image.
    BOOL list = _UIStyle == 1;
    if (auto title = _labelTitle.lock()) {
        title->setStringValue(list ? "Select a camera" : "Hardware connection");
        ZovTools::setTextFieldTextColor(title, ZovTools::colorWithRedGreenBlue(33, 165, 221));
    }
    const NSViewRef listViews[] = {_spinner.lock(), _linkNotFind.lock(), _labelMADTip.lock(), _imageMACTip.lock(),
                                   _imageDummyTable.lock(), _labelSearching.lock()};
    for (const NSViewRef &v : listViews)
        if (v) v->setHidden(!list);
    if (auto cable = _imageHardwareConnection.lock()) cable->setHidden(list);
}

void QVIpcSearchViewController::checkShouldReSpin() {
    // Only a worker of the current show counts; hide clears both fields.
    if (_hdlThreadCheckNetwork || _hdlThreadSearching) _startSpinner_UISafe();
}

// ---- spinner and overlay ----------------------------------------------------------------

void QVIpcSearchViewController::_startSpinner_UISafe() {
    // Callable from any thread; the work always runs on the main queue.
    if (!NSThread::isMainThread()) {
        auto me = page();
        dispatch_async(dispatch_get_main_queue(), [me] { me->_startSpinner_UISafe(); });
        return;
    }
    // The spinner and label stay hidden; the hub's overlay stands in for them.
    if (auto spinner = _spinner.lock()) spinner->setHidden(YES);
    if (auto label = _labelSearching.lock()) label->setHidden(YES);
    sendMessageToDelegate("QVIpcSearchView_Block");
}

void QVIpcSearchViewController::_stopSpinner_UISafe() {
    if (!NSThread::isMainThread()) {
        auto me = page();
        dispatch_async(dispatch_get_main_queue(), [me] { me->_stopSpinner_UISafe(); });
        return;
    }
    auto spinner = _spinner.lock();
    // The spinner is normally hidden after a start, so this usually sends Unblock. A visible
    // spinner only stops animating, and no message is sent.
    if (!spinner || spinner->isHidden())
        sendMessageToDelegate("QVIpcSearchView_Unblock");
    else
        spinner->stopAnimation(std::static_pointer_cast<NSObject>(shared_from_this()));
}

// ---- the network check ----------------------------------------------------------------

BOOL QVIpcSearchViewController::isOnLocalNetwork() {
    sockaddr_in zero{};
    std::memset(&zero, 0, sizeof zero);
    zero.sin_family = AF_INET;
    // Reachability of the all-zero IPv4 address describes the default route.
    SCNetworkReachabilityRef reachability =
        SCNetworkReachabilityCreateWithAddress(kCFAllocatorDefault, reinterpret_cast<const sockaddr *>(&zero));
    SCNetworkReachabilityFlags flags = 0;
    if (reachability) {
        // If the flags cannot be read, they count as 0, and the answer is NO.
        if (!SCNetworkReachabilityGetFlags(reachability, &flags)) flags = 0;
        CFRelease(reachability);
    }
    return (flags & kSCNetworkReachabilityFlagsIsLocalAddress) ? YES : NO;
}

void QVIpcSearchViewController::threadCheckNetwork(const std::shared_ptr<NSThread> &me) {
    usleep(10000);
    BOOL local = isOnLocalNetwork();
    auto page = this->page();
    // The thread posts itself with the answer so _networkChecked can tell whether it is still
    // current.
    dispatch_async(dispatch_get_main_queue(), [page, me, local] { page->_networkChecked(me, local); });
}

void QVIpcSearchViewController::_networkChecked(const std::shared_ptr<NSThread> &checker, BOOL local) {
    // A check of an earlier show, or of a page hidden since: nothing.
    if (checker != _hdlThreadCheckNetwork) return;
    _hdlThreadCheckNetwork = nullptr;
    // A page hidden since the check starts nothing.
    if (!isOnScreen()) return;
    if (local) {
        auto me = page();
        _hdlThreadSearching = MakeThread([me](const std::shared_ptr<NSThread> &thread) { me->threadSearchDevices(thread); });
        _hdlThreadSearching->start();
        return;
    }
    _hdlThreadSearching = nullptr;
    _stopSpinner_UISafe();
    // The no-network case sends Unblock itself, even when the stop above has already sent it.
    sendMessageToDelegate("QVIpcSearchView_Unblock");
    sendMessageToDelegate("QVIpcSearchView_NoNetwork");
}

// ---- the search ---------------------------------------------------------------------

void QVIpcSearchViewController::threadSearchDevices(const std::shared_ptr<NSThread> &me) {
    // Taking turns on the client: a search called off may still be in its last poll when the next
    // show starts another.
    std::lock_guard turn(_searchTurn);
    auto page = this->page();
    std::weak_ptr<NSThread> weakMe = me;
    // A thread object that no longer exists counts as cancelled.
    auto cancelled = [weakMe] {
        auto thread = weakMe.lock();
        return !thread || thread->isCancelled();
    };
    std::shared_ptr<QVKesl> kesl = _kesl;
    std::shared_ptr<QVIpcDeviceList> list = _deviceList;
    QVIpcSearchResult result;
    if (kesl && list && !cancelled()) {
        QVIpcSearchHooks hooks;
        hooks.cancelled = cancelled;
        hooks.sleepMs = [](int ms) { usleep(static_cast<useconds_t>(ms) * 1000); };
        hooks.newCamera = [page, me](const QVKeslDeviceInfoRef &record) { page->_displayNewCamera(record, me); };
        // The cancel is checked inside the list lock, pairing with removeViewFromSuperview. For
        // example, a hide that comes while a merge is running waits for it, and the next merge
        // returns false and ends the loop.
        hooks.editList = [page, cancelled](const std::function<void()> &change) {
            std::lock_guard guard(page->_listLock);
            if (cancelled()) return false;
            change();
            return true;
        };
        result = QVIpcSearchRunOn(*kesl, *list, hooks);
    } else if (!kesl) {
        result.clientFailed = true;
    }
    // A search called off posts nothing, so the hub hears only from the current show.
    if (cancelled()) return;
    dispatch_async(dispatch_get_main_queue(), [page, me, result] { page->_searchEnded(me, result); });
}

void QVIpcSearchViewController::_searchEnded(const std::shared_ptr<NSThread> &searcher, const QVIpcSearchResult &result) {
    // A stale search's end is dropped.
    if (searcher != _hdlThreadSearching) return;
    _hdlThreadSearching = nullptr;
    _stopSpinner_UISafe();
    if (result.clientFailed) {
        NSLog("The search has no usable KESL client.");
        sendMessageToDelegate("QVIpcSearchView_NoClient");
        return;
    }
    BOOL found;
    {
        // The list is read under the lock because the search fills it from its own thread.
        std::lock_guard guard(_listLock);
        found = _deviceList && !_deviceList->empty();
    }
    sendMessageToDelegate(found ? "Next" : "QVIpcSearchView_NoCamera");
}

// ---- rows ----------------------------------------------------------------------------

BOOL QVIpcSearchViewController::_isDeviceInfoBindedMerivane(const QVKeslDeviceInfoRef &record) {
    if (!record) return NO;
    auto info = record->getExtInfoWithName(kQVExtInfoIsMerivaneBinded);
    if (!info || !info->cInfoData()) return NO;
    // Only the exact text "YES" counts as bound; missing info, missing data or any other text
    // gives NO.
    return std::strcmp(reinterpret_cast<const char *>(info->cInfoData()), "YES") == 0;
}

void QVIpcSearchViewController::_displayNewCamera(const QVKeslDeviceInfoRef &record, const std::shared_ptr<NSThread> &searcher) {
    if (!NSThread::isMainThread()) {
        auto me = page();
        dispatch_async(dispatch_get_main_queue(), [me, record, searcher] { me->_displayNewCamera(record, searcher); });
        return;
    }
    // Rows appear only for the current search, on screen, in the list layout: the dummy table is
    // visible only when _UIStyle is 1.
    if (searcher != _hdlThreadSearching || !isOnScreen()) return;
    auto table = _imageDummyTable.lock();
    if (!table || table->isHidden()) return;
    NSViewRef view = QVLoadedView(*this);
    if (!view) return;
    std::lock_guard guard(_deviceCellLock);
    std::size_t n = _deviceCellControllerList.size();
    // A third camera stays in the list but gets no row.
    if (n >= 2) return;
    auto row = QVIpcDeviceCellViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    if (!row) return;
    _deviceCellControllerList.push_back(row);
    row->addViewToSuperview(view);
    NSViewRef rowView = QVLoadedView(row);
    NSSize size = rowView ? rowView->frame().size : NSSize{};
    // Row 0 stands at (47, 262) and row 1 at (47, 230), 32 points lower. Each row keeps the size
    // of its own view.
    NSPoint origin = n == 0 ? kFirstRowOrigin : kSecondRowOrigin;
    row->setViewFrame(NSMakeRect(origin.x, origin.y, size.width, size.height));
    if (n == 0)
        row->setOdd();
    else
        row->setEven();
    row->setIndexAtList(n);
    row->setDeviceName(record->deviceName());
    row->setDeviceMAC(record->deviceMac());
    row->setDeviceIP(record->deviceIp());
    row->setMerivaneBinded(_isDeviceInfoBindedMerivane(record));
    // Adding them again places them above the new row.
    if (auto spinner = _spinner.lock()) view->addSubview(spinner);
    if (auto label = _labelSearching.lock()) view->addSubview(label);
}

// ---- actions ----------------------------------------------------------------------------

void QVIpcSearchViewController::actionNextClick(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Next"); }
void QVIpcSearchViewController::actionPrevClick(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }
// Retry sends "Prev", the same message as Prev.
void QVIpcSearchViewController::actionRetryClick(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }

void QVIpcSearchViewController::actionClickURL(const std::shared_ptr<NSObject> &) {
    // The spinner is hidden before the hub shows the help.
    if (auto spinner = _spinner.lock()) spinner->setHidden(YES);
    sendMessageToDelegate("QVIpcSearchView_PopNotFoundHelp");
}
