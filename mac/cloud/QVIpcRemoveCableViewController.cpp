/*
 * Runs the remove-cable overlay of the wizard and a background check that waits until the camera
 * shows up on Wi-Fi. startCheckCameraConnection disables Next and starts a thread that searches
 * for the camera by its MAC address in rounds, with a pause between rounds. The check ends as
 * unplugged when the camera reports wireless, as not unplugged when it stays wired without ever
 * going missing for kCableLimit, or as lost once it has been missing for kCameraLostLimit. The
 * result is posted to the main queue and applied only if that thread is still the stored
 * _hdlThreadCheckCameraConnection. Each result handler clears the handle, enables Next and
 * unblocks the hub.
 */
#include "mac/cloud/QVIpcRemoveCableViewController.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/platform/dispatch.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovTools.h"

namespace {

using Clock = std::chrono::steady_clock;

// The camera's search answer says it is on Wi-Fi.
bool ReportsWireless(const QVKeslDeviceInfoRef &answer)
{
    // A null answer, a missing extension or extension data that is not exactly the C string "YES"
    // all count as not wireless.
    const QVKeslDeviceExtInfoRef ext = answer ? answer->getExtInfoWithName(kQVExtInfoIsWireless) : nullptr;
    return ext && ext->cInfoData() && std::strcmp(reinterpret_cast<const char *>(ext->cInfoData()), "YES") == 0;
}

// Sleeps for the pause in short steps; false as soon as the thread is
// cancelled.
bool PauseUnlessCancelled(const NSThread &thread, std::chrono::milliseconds pause)
{
    // The steady clock keeps the deadline correct even when the wall clock changes.
    const auto until = Clock::now() + pause;
    while (!thread.isCancelled()) {
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        // Sleeps at most 50 ms at a time, so a cancel is seen within about 50 ms; a 120 ms pause
        // sleeps 50, 50 and then 20 ms.
        NSThread::sleepForTimeInterval(
            std::min(0.05, std::chrono::duration<double>(left).count()));
    }
    // False only on cancellation; a zero pause returns true at once unless the thread is already
    // cancelled.
    return false;
}

} // namespace

QVIpcRemoveCableViewController::QVIpcRemoveCableViewController(const NSString &nibName,
                                                               const std::shared_ptr<NSBundle> &bundle)
    : QVIpcViewController(nibName, bundle)
{
}

std::shared_ptr<QVIpcRemoveCableViewController>
QVIpcRemoveCableViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcRemoveCableViewController>("Remove Cable", bundle);
}

void QVIpcRemoveCableViewController::oneTimeInit()
{
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
    ZovTools::setTextFieldTextColor(_labelTitle.lock(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
    if (auto cover = _coverView.lock()) {
        cover->setBackgroundColor(NSColor::whiteColor());
        cover->setDrawsBackground(YES);
        cover->setNeedsDisplay(YES);
    }
}

void QVIpcRemoveCableViewController::removeViewFromSuperview()
{
    // Cancelling drops the result the check would have posted, so Next is enabled here instead.
    if (_hdlThreadCheckCameraConnection) {
        _hdlThreadCheckCameraConnection->cancel();
        _hdlThreadCheckCameraConnection = nullptr;
        // The check reports nothing now: Next must not stay off for the
        // overlay's next showing.
        if (auto next = _buttonNext.lock()) next->setEnabled(YES);
    }
    QVIpcViewController::removeViewFromSuperview();
}

void QVIpcRemoveCableViewController::actionNext(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcRemoveCableViewMsg_Next");
}

void QVIpcRemoveCableViewController::actionPrev(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcRemoveCableViewMsg_Prev");
}

// ---- the camera check ----------------------------------------------------------------------

void QVIpcRemoveCableViewController::startCheckCameraConnection()
{
    // The earlier check is only cancelled, not waited for; its result is dropped by the check in
    // the posted block.
    if (_hdlThreadCheckCameraConnection) _hdlThreadCheckCameraConnection->cancel();
    // Next stays off until a result handler or removeViewFromSuperview enables it again.
    if (auto next = _buttonNext.lock()) next->setEnabled(NO);
    auto overlay = std::static_pointer_cast<QVIpcRemoveCableViewController>(shared_from_this());
    // The thread gets its own copies of these members, taken now.
    const std::shared_ptr<QVKesl> kesl = _kesl;
    const QVKeslDeviceInfoRef info = _deviceInfo;
    const NSString account = _webAccount;
    const NSString password = _webPassword;
    // The thread keeps the overlay until it ends (after the round in
    // progress when it is cancelled).
    _hdlThreadCheckCameraConnection = NSThread::initWithBlock([overlay, kesl, info, account, password] {
        overlay->_threadCheckCameraConnection(NSThread::currentThread(), kesl, info, account, password);
    });
    _hdlThreadCheckCameraConnection->setName("remove-cable camera check");
    _hdlThreadCheckCameraConnection->start();
}

void QVIpcRemoveCableViewController::_threadCheckCameraConnection(const std::shared_ptr<NSThread> &thread,
                                                                  const std::shared_ptr<QVKesl> &kesl,
                                                                  const QVKeslDeviceInfoRef &info,
                                                                  const NSString &account,
                                                                  const NSString &password)
{
    const auto start = Clock::now();
    // Set at the first round without an answer and never cleared; after that a wired answer can no
    // longer end the check as not unplugged, and the lost timer keeps running.
    std::optional<Clock::time_point> missingSince;
    CheckResult result;
    for (;;) {
        QVKeslDeviceInfoRef found;
        // Without a kesl or a record the search is skipped, so every round counts as missing and
        // the check ends as CameraLost.
        if (kesl && info) {
            QVIpcCameraExistanceTool finder(kesl);
            finder.setUsernamePassword(account, password);
            found = finder.deviceInfoWithMacAddress(info->deviceMac());
        }
        // Checked after the search, which may take a while, so a cancelled check posts nothing.
        if (thread->isCancelled()) return;
        const auto now = Clock::now();
        if (found) {
            // The record takes the address of each answer, wired or wireless.
            info->setDeviceIp(found->deviceIp());
            if (ReportsWireless(found)) {
                result = CheckResult::CableUnpluggedOK;
                break;
            }
            // Example: a camera answering wired in every round, first at 0 and later at or past
            // kCableLimit, ends as CableNotUnplugged in that later round.
            if (!missingSince && now - start >= kCableLimit) {
                result = CheckResult::CableNotUnplugged;
                break;
            }
        } else if (!missingSince) {
            missingSince = now;
        }
        // Lost is timed from the first miss, not from the start of the check.
        if (missingSince && now - *missingSince >= kCameraLostLimit) {
            result = CheckResult::CameraLost;
            break;
        }
        if (!PauseUnlessCancelled(*thread, kCheckRoundPause)) return;
    }
    // The posted block holds the overlay only weakly; a gone overlay gets no result.
    std::weak_ptr<QVIpcRemoveCableViewController> overlay =
        std::static_pointer_cast<QVIpcRemoveCableViewController>(shared_from_this());
    dispatch_async(dispatch_get_main_queue(), [overlay, thread, result] {
        auto self = overlay.lock();
        // A check that was cancelled or replaced meanwhile reports nothing.
        if (!self || thread->isCancelled() || self->_hdlThreadCheckCameraConnection != thread) return;
        switch (result) {
        case CheckResult::CableUnpluggedOK: self->_updateUI_CableUnpluggedOK_MainThread(); break;
        case CheckResult::CameraLost: self->_updateUI_CameraLost_MainThread(); break;
        case CheckResult::CableNotUnplugged: self->_updateUI_CableNotUnplugged_MainThread(); break;
        }
    });
}

// The handle is cleared before the delegate is told, so a check the delegate starts in reply stays
// the current one.
void QVIpcRemoveCableViewController::_endCheck()
{
    _hdlThreadCheckCameraConnection = nullptr;
    if (auto next = _buttonNext.lock()) next->setEnabled(YES);
    sendMessageToDelegate("QVIpcRemoveCableViewMsg_Unblock");
}

void QVIpcRemoveCableViewController::_updateUI_CableUnpluggedOK_MainThread()
{
    _endCheck();
    // The hub is unblocked before it is told to move on.
    sendMessageToDelegate("QVIpcRemoveCableViewMsg_Next");
}

void QVIpcRemoveCableViewController::_updateUI_CameraLost_MainThread()
{
    _endCheck();
    sendMessageToDelegate("QVIpcRemoveCableViewMsg_CamLost");
}

// The user stays on the overlay with Next enabled and can try again.
void QVIpcRemoveCableViewController::_updateUI_CableNotUnplugged_MainThread() { _endCheck(); }
