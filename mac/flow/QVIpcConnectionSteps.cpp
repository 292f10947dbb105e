// The connection page's camera exchanges.
#include "mac/flow/QVIpcConnectionSteps.h"

#include <thread>

#include "mac/cloud/QVIpcCameraExistanceTool.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Used both as each poll's wait and as the pause after a poll that ended early.
constexpr milliseconds kScanPoll{250};
constexpr milliseconds kScanLimit{5000};
// Its address is sent as the payload with length 1.
constexpr std::uint8_t kScanPayload = 0;
constexpr milliseconds kWifiSetWait{10000};
// Only waits that end in a receive failure are repeated, each after a 100 ms pause, so eleven
// failures end the loop with that failure's status.
constexpr int kWifiSetWaits = 11;
constexpr std::size_t kWifiCheckZeros = 8;

} // namespace

QVIpcScanPass QVIpcScanWifiOnce(QVKesl &kesl, const NSString &ip, const std::function<bool()> &cancelled)
{
    QVIpcScanPass pass;
    kesl.encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(ip, &kScanPayload, 1, kQVKeslTypeConfig,
                                                                         kQVKeslSubTypeWifiScan);
    const Clock::time_point sent = Clock::now();
    for (;;) {
        const QVIpcReply reply = QVIpcAwaitReply(kesl, ip, kQVKeslSubTypeWifiScan, kScanPoll);
        // Cancellation is checked before the reply is looked at, so a reply that arrives together
        // with a cancel is discarded.
        if (cancelled && cancelled()) {
            pass.kind = QVIpcScanPass::Kind::Cancelled;
            return pass;
        }
        // An answer that did not decrypt ends the pass with the default kind, NoAnswer.
        if (reply.status == QVKeslStatusMD5Error) return pass;
        if (reply.status == QVKeslStatusSuccess && reply.answer && reply.answer->getRawData()) {
            // A nonzero ReplyInfo means Refused, and `networks` stays empty.
            if (qvipc::ReplyInfoOf(reply.answer) != 0) {
                pass.kind = QVIpcScanPass::Kind::Refused;
                return pass;
            }
            pass.kind = QVIpcScanPass::Kind::Answered;
            pass.networks = QVIpcWifiListOfAnswer(reply.answer);
            return pass;
        }
        // The limit counts from the send, so polls and pauses all use it up; the pass can run
        // about one poll past 5 s.
        if (Clock::now() - sent >= kScanLimit) return pass;
        // A receive failure returns at once: do not spin on it.
        if (reply.status != QVKeslStatusNoResponce) std::this_thread::sleep_for(kScanPoll);
    }
}

QVIpcReply QVIpcSendWifiSettings(QVKesl &kesl, const NSString &ip, const NSString &name, const NSString &password)
{
    QVIpcReply last;
    const NSString text = QVIpcJoinWithCarriageReturn(name, password);
    // The text is joined before the checks, so the fit test covers the whole "name\rpassword"
    // payload, CR included.
    if (!QVIpcWifiNameIsUsable(name) || qvipc::HasLineBreakOrNul(password) || !qvipc::FitsPayload(text)) {
        last.status = QVKeslStatusParameterError;
        return last;
    }
    // The send's own result is not read: settings that could not leave meet
    // the silent wait, which ends as a time-out (no answer), not as an error.
    (void)QVIpcSendText(kesl, ip, kQVKeslSubTypeWifiSet, text);
    for (int wait = 0; wait < kWifiSetWaits; ++wait) {
        last = QVIpcAwaitReply(kesl, ip, kQVKeslSubTypeWifiSet, kWifiSetWait);
        // These statuses end the wait loop; any other status is a receive failure and the wait is
        // tried again.
        if (last.status == QVKeslStatusSuccess || last.status == QVKeslStatusNoResponce ||
            last.status == QVKeslStatusMD5Error)
            break;
        std::this_thread::sleep_for(milliseconds(100)); // a receive failure: do not spin on it
    }
    return last;
}

BOOL QVIpcCheckWifiConnectivity(QVKesl &kesl, const std::function<NSString()> &address, BOOL openNetwork,
                                const std::function<void()> &refresh, const QVIpcConnectivityTiming &timing)
{
    // An open network returns YES without sending anything.
    if (openNetwork) return YES;
    const Clock::time_point start = Clock::now();
    for (;;) {
        // The address is asked for again on each try, so one found by `refresh` is used on the
        // next send.
        const NSString ip = address();
        QVIpcSendZeros(kesl, ip, kQVKeslSubTypeWifiCheck, kWifiCheckZeros);
        const QVIpcReply reply = QVIpcAwaitReply(kesl, ip, kQVKeslSubTypeWifiCheck, timing.eachWait);
        // Any answer that says yes ends the check with YES, whatever the status.
        if (reply.answer && QVIpcAnswerSaysYes(reply.answer)) return YES;
        if (Clock::now() - start >= timing.limit) return NO;
        // Only a silent try calls `refresh`; an answer that says no goes straight to the pause.
        if (!reply.answer && refresh) refresh();
        // The limit is checked again because `refresh` can take time, so the loop never pauses
        // once the limit has passed.
        if (Clock::now() - start >= timing.limit) return NO;
        std::this_thread::sleep_for(timing.pause);
    }
}
