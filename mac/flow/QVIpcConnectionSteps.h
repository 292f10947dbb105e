// The connection page's camera exchanges, as its worker threads run them: one
// Wi-Fi scan pass, the Wi-Fi settings and the Wi-Fi connectivity check. Each
// blocks its calling thread and touches no view.
#pragma once

#include <chrono>
#include <functional>

#include "mac/flow/QVIpcLoginRules.h"
#include "mac/flow/QVIpcWifiList.h"
#include "mac/platform/NSString.h"
#include "mac/protocols/QVKesl.h"

struct QVIpcScanPass {
    enum class Kind {
        NoAnswer,  // nothing usable within 5 s (or an undecryptable answer)
        Refused,   // the camera answered with ReplyInfo other than 0: Wi-Fi closed
        Answered,  // the answer's list (maybe empty) is in `networks`
        Cancelled, // the thread was cancelled during the poll
    };
    Kind kind = Kind::NoAnswer;
    NSArray<QVIpcWifiNetwork> networks;
};

// One scan: the scan request (one byte, 0) to `ip`, then polls of 250 ms until
// the answer comes or 5 s have passed since the request; `cancelled` is asked
// after each poll.
QVIpcScanPass QVIpcScanWifiOnce(QVKesl &kesl, const NSString &ip, const std::function<bool()> &cancelled);

// The Wi-Fi settings ("name\rpassword", UTF-8) to `ip`, then a wait of 10 s for
// the answer; a receive failure waits again (at most 11 waits). The reply's
// status: 0 or 6 with the answer, 4 when none came (also when the request
// could not be sent), another value for a receive failure. A name or
// password that could change the request's shape (CR, LF, NUL) or that does
// not fit is not sent: status 5.
QVIpcReply QVIpcSendWifiSettings(QVKesl &kesl, const NSString &ip, const NSString &name, const NSString &password);

// The connectivity check after accepted settings: an open network passes at
// once; otherwise the Wi-Fi check request (8 zero bytes) goes to the address
// that `address` gives, with a 1 s wait, about once a second, until an
// answer says yes (YES) or 20 s have passed (NO). After a silent try,
// `refresh` (when given) may find the camera again at a new address.
struct QVIpcConnectivityTiming {
    std::chrono::milliseconds eachWait{1000};
    std::chrono::milliseconds limit{20000};
    std::chrono::milliseconds pause{1000};
};
BOOL QVIpcCheckWifiConnectivity(QVKesl &kesl, const std::function<NSString()> &address, BOOL openNetwork,
                                const std::function<void()> &refresh, const QVIpcConnectivityTiming &timing);
