// The login page's camera exchanges, as its worker threads run them: the
// default-credential probe, the login runs and the internet check. Each
// blocks its calling thread and touches no view; the page posts the outcome
// to the main queue.
#pragma once

#include <chrono>
#include <functional>

#include "mac/flow/QVIpcLoginRules.h"
#include "mac/flow/QVIpcWifiList.h"
#include "mac/platform/NSString.h"
#include "mac/protocols/QVKesl.h"

// One probe exchange: the login request with the pair, then one wait.
QVIpcProbeFlags QVIpcProbeOnce(QVKesl &kesl, const NSString &ip, const NSString &loginText,
                               std::chrono::milliseconds wait);

// The default-credential probe: one exchange with a 100 ms wait; when it
// times out, `onFullProbe` runs and up to ten exchanges with 500 ms waits
// follow while they time out. The flags of the last exchange count.
QVIpcProbeFlags QVIpcProbeDefaultCredential(QVKesl &kesl, const NSString &ip, const NSString &credential,
                                            const std::function<void()> &onFullProbe);

enum class QVIpcLoginOutcome {
    LoggedIn, // accepted, and the camera was found again afterwards
    Refused,  // the camera refused the credentials (or its answers kept failing)
    Lost,     // the camera was not found again, or never answered
};

// The login: up to seven runs. Each run reads the camera's address (`address`),
// finds the camera again (`isAlive`), drops one search answer, sends the login
// text once and waits 200 ms for the answer (again only after a receive
// failure, at most 11 waits). A silent run leads to the next one, also when
// the send itself failed (a network failure is no refusal); the verdict of
// the last wait decides the rest. The text is the one taken when the user
// pressed Next, the same for every run.
QVIpcLoginOutcome QVIpcRunLogin(QVKesl &kesl, const NSString &loginText, const std::function<NSString()> &address,
                                const std::function<BOOL()> &isAlive);

// The internet check: asks the camera (internet status, 4 zero bytes) at the
// address that `address` gives and waits `eachWait` for each answer, pausing
// `pause` between questions while the camera is still checking, until the
// budget (steady clock, waits and pauses included) is spent. YES when the
// camera says it reaches the internet. A silent camera may have moved (a
// camera that has just joined a Wi-Fi network): `refresh`, when given, is
// asked once to find it again, and when that gives a new address the check
// goes on there.
struct QVIpcInternetTiming {
    std::chrono::milliseconds eachWait{1000};
    std::chrono::milliseconds budget{15000};
    std::chrono::milliseconds pause{1000};
};
BOOL QVIpcCheckInternet(QVKesl &kesl, const std::function<NSString()> &address, const std::function<BOOL()> &refresh,
                        const QVIpcInternetTiming &timing);
