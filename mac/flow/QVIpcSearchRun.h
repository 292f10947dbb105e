// The search page's camera search, apart from the page: the broadcast, the
// budget of polls, the merge of the answers into the camera list and the
// drain. The page runs it on its search thread with the shared QVKesl client;
// tests run it with a scripted client and a clock of their own.
//
// Budget: 8000 ms, 100 taken off before each poll of 100 ms; the first camera
// found takes 3000 more; while no answer comes the broadcast is sent again
// whenever the budget stands on a multiple of 500; the tenth answer that
// fails to decrypt ends the search.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/QVKeslDeviceInfo.h"
#include "mac/uikit/ZovTools.h"

// The camera list that the search page fills and the hub hands to the login
// page by reference (the same object for the whole run).
using QVIpcDeviceList = std::vector<QVKeslDeviceInfoRef>;

struct QVIpcSearchHooks {
    // The search thread has been cancelled (read once per poll and at the end).
    std::function<bool()> cancelled = [] { return false; };
    // The pause after the first broadcast (usleep(100000) on the page).
    std::function<void(int ms)> sleepMs;
    // A new camera entered the list (the page adds a row on the main queue).
    std::function<void(const QVKeslDeviceInfoRef &)> newCamera;
    // Every change of the list happens inside this call (the page serialises
    // the list against hiding: a search that has been called off no longer
    // writes it). Default: runs the change at once.
    std::function<bool(const std::function<void()> &change)> editList;
    // The clock of the drain's deadline.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

struct QVIpcSearchResult {
    bool clientFailed = false; // the client has no socket: nothing was searched
    int polls = 0;
    int broadcasts = 0;
    int drained = 0;
    std::int64_t budgetLeft = 0;
};

// Numbers of the search, in milliseconds and answers.
inline constexpr std::int64_t kQVIpcSearchBudgetMs = 8000;
inline constexpr std::int64_t kQVIpcSearchPollMs = 100;
inline constexpr std::int64_t kQVIpcSearchFirstCameraMs = 3000;
inline constexpr std::int64_t kQVIpcSearchResendEveryMs = 500;
inline constexpr int kQVIpcSearchUndecryptableAllowance = 10;
// A peer that keeps sending cannot hold the drain longer than this.
inline constexpr std::chrono::milliseconds kQVIpcSearchDrainLimit{3000};

// The merge of one camera answer into the list: dropped for an address that
// is not a valid IPv4 text or is already listed; a camera already listed by
// its MAC address takes the new address (a MAC that reads "Unknown" names no
// camera and is never merged). Answers true when the answer was appended.
inline bool QVIpcSearchMergeAnswer(QVIpcDeviceList &list, const QVKeslDeviceInfoRef &answer)
{
    NSString ip = answer->deviceIp();
    if (!ZovTools::stringIsValidIPv4(ip)) return false;
    NSString mac = answer->deviceMac();
    bool macNamesACamera = !mac.isNil() && !mac.isEqualToString("Unknown");
    for (const QVKeslDeviceInfoRef &entry : list) {
        if (entry->deviceIp().isEqualToString(ip)) return false;
        if (macNamesACamera && entry->deviceMac().isEqualToString(mac)) {
            entry->setDeviceIp(ip);
            return false;
        }
    }
    list.push_back(answer);
    return true;
}

// Runs one search over the client (QVKesl or a scripted stand-in with
// sendSearchRequest, getSearchResponceWithTimeout and status).
template <class Client>
QVIpcSearchResult QVIpcSearchRunOn(Client &kesl, QVIpcDeviceList &list, const QVIpcSearchHooks &hooks)
{
    QVIpcSearchResult r;
    auto edit = [&](const std::function<void()> &change) {
        if (hooks.editList) return hooks.editList(change);
        change();
        return true;
    };
    int allowance = kQVIpcSearchUndecryptableAllowance;
    std::int64_t budget = kQVIpcSearchBudgetMs;
    QVKeslDeviceInfoRef answer;

    edit([&] { list.clear(); });
    kesl.sendSearchRequest();
    ++r.broadcasts;
    if (kesl.status() == QVKeslStatusInitFailed) {
        r.clientFailed = true;
        return r;
    }
    if (hooks.sleepMs) hooks.sleepMs(100);

    while (!hooks.cancelled() && allowance != 0 && budget >= 0) {
        budget -= kQVIpcSearchPollMs;
        ++r.polls;
        answer = kesl.getSearchResponceWithTimeout(kQVIpcSearchPollMs);
        QVKeslStatus status = kesl.status();
        if (status != QVKeslStatusSuccess || !answer) {
            if (status == QVKeslStatusMD5Error) {
                --allowance;
            } else if (budget % kQVIpcSearchResendEveryMs == 0) {
                kesl.sendSearchRequest();
                ++r.broadcasts;
            }
            continue;
        }
        bool added = false, wasEmpty = false;
        if (!edit([&] {
                wasEmpty = list.empty();
                added = QVIpcSearchMergeAnswer(list, answer);
            }))
            break; // called off while it merged
        if (added) {
            if (wasEmpty) budget -= kQVIpcSearchFirstCameraMs;
            if (hooks.newCamera) hooks.newCamera(answer);
        }
    }

    // What is still arriving is read and dropped, until a poll brings
    // nothing or the drain's time is up.
    auto drainUntil = hooks.now() + kQVIpcSearchDrainLimit;
    while (answer && !hooks.cancelled() && hooks.now() < drainUntil) {
        answer = kesl.getSearchResponceWithTimeout(kQVIpcSearchPollMs);
        if (answer) ++r.drained;
    }
    r.budgetLeft = budget;
    return r;
}
