// The login page's camera exchanges.
#include "mac/flow/QVIpcLoginSteps.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kQuickProbeWait{100};
constexpr milliseconds kFullProbeWait{500};
constexpr int kFullProbeExchanges = 10;
constexpr milliseconds kLoginWait{200};
constexpr int kLoginWaits = 11;
constexpr std::int64_t kDropSearchWaitMs = 100;

} // namespace

QVIpcProbeFlags QVIpcProbeOnce(QVKesl &kesl, const NSString &ip, const NSString &loginText, milliseconds wait)
{
    if (!QVIpcSendText(kesl, ip, kQVKeslSubTypeLogin, loginText)) return {};
    const QVIpcReply reply = QVIpcAwaitReply(kesl, ip, kQVKeslSubTypeLogin, wait);
    return QVIpcProbeFlagsFor(reply.answer, reply.status);
}

QVIpcProbeFlags QVIpcProbeDefaultCredential(QVKesl &kesl, const NSString &ip, const NSString &credential,
                                            const std::function<void()> &onFullProbe)
{
    const NSString text = QVIpcJoinWithCarriageReturn(credential, credential);
    QVIpcProbeFlags flags = QVIpcProbeOnce(kesl, ip, text, kQuickProbeWait);
    if (!flags.timedOut) return flags;
    if (onFullProbe) onFullProbe();
    for (int i = 0; i < kFullProbeExchanges && flags.timedOut; ++i) flags = QVIpcProbeOnce(kesl, ip, text, kFullProbeWait);
    return flags;
}

QVIpcLoginOutcome QVIpcRunLogin(QVKesl &kesl, const NSString &loginText, const std::function<NSString()> &address,
                                const std::function<BOOL()> &isAlive)
{
    for (int run = 0; run < kQVLoginRuns; ++run) {
        // Read before the camera is found again: a camera that moved is
        // reached by the next run, which reads the refreshed entry.
        const NSString ip = address();
        if (!isAlive()) return QVIpcLoginOutcome::Lost;
        (void)kesl.getSearchResponceWithTimeout(kDropSearchWaitMs);
        // The send's own result is not read: a login that could not leave
        // (no route to the camera, say) meets a silent wait like a lost one,
        // and the next run tries again; so does one without an address,
        // which the send refuses.
        (void)QVIpcSendText(kesl, ip, kQVKeslSubTypeLogin, loginText);
        QVIpcReply last;
        for (int wait = 0; wait < kLoginWaits; ++wait) {
            last = QVIpcAwaitReply(kesl, ip, kQVKeslSubTypeLogin, kLoginWait);
            if (last.status == QVKeslStatusNoResponce || last.status == QVKeslStatusSuccess ||
                last.status == QVKeslStatusMD5Error || QVIpcReadLoginReply(last.answer).present)
                break;
        }
        switch (QVIpcLoginRunVerdictFor(last)) {
        case QVIpcLoginRunVerdict::NoAnswer:
            continue;
        case QVIpcLoginRunVerdict::Refused:
            return QVIpcLoginOutcome::Refused;
        case QVIpcLoginRunVerdict::Accepted:
            return isAlive() ? QVIpcLoginOutcome::LoggedIn : QVIpcLoginOutcome::Lost;
        }
    }
    return QVIpcLoginOutcome::Lost;
}

BOOL QVIpcCheckInternet(QVKesl &kesl, const std::function<NSString()> &address, const std::function<BOOL()> &refresh,
                        const QVIpcInternetTiming &timing)
{
    milliseconds budget = timing.budget;
    BOOL first = YES;
    BOOL refreshed = NO;
    Clock::time_point mark = Clock::now();
    while (budget.count() > 0) {
        const NSString ip = address();
        QVIpcSendZeros(kesl, ip, kQVKeslSubTypeInternet, 4);
        const QVIpcReply reply = QVIpcAwaitReply(kesl, ip, kQVKeslSubTypeInternet, timing.eachWait);
        const QVIpcInternetAnswer answer = QVIpcInternetAnswerFor(reply, first);
        if (answer.step == QVIpcInternetStep::Leave) return answer.online;
        if (answer.step == QVIpcInternetStep::NoAnswer) {
            if (refreshed || !refresh) return NO;
            refreshed = YES;
            if (!refresh() || address().isEqualToString(ip)) return NO;
            continue; // ask the camera at its new address; the budget runs on
        }
        first = NO;
        const Clock::time_point now = Clock::now();
        const auto elapsed = std::chrono::duration_cast<milliseconds>(now - mark);
        budget = elapsed.count() < 0 || elapsed > timing.budget ? milliseconds(0) : budget - elapsed;
        mark = now;
        if (budget.count() > 0) std::this_thread::sleep_for(timing.pause);
    }
    return NO;
}
