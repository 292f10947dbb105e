// The camera search's budget, broadcasts, merges and drain against a scripted
// client: each poll takes the next scripted answer (or nothing).
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "mac/flow/QVIpcSearchRun.h"

namespace {

// One scripted poll: the status the client reports after it and the record it hands back. A null
// record with the default NoResponce status is a poll that heard nothing.
struct Scripted {
    QVKeslStatus status = QVKeslStatusNoResponce;
    QVKeslDeviceInfoRef record;
};

// Plays the client for QVIpcSearchRunOn. Each poll takes the front of the script, then the endless
// record, then nothing. The client records how many polls came before each broadcast and the
// timeout every poll was given.
class ScriptedClient {
public:
    std::deque<Scripted> script;
    // Once the script is spent: answer every poll with this record (a peer
    // that keeps sending), or nothing.
    QVKeslDeviceInfoRef endless;
    // The status a broadcast leaves behind until the next poll. InitFailed models a client that
    // cannot send at all.
    QVKeslStatus sendStatus = QVKeslStatusSuccess;
    int polls = 0;
    // A 0 here means the broadcast went out before any poll.
    std::vector<int> broadcastsAfterPoll; // poll count at each broadcast
    std::vector<std::int64_t> waits;

    // A broadcast never touches the script. It only logs the current poll count and sets the
    // status the search will read next.
    void sendSearchRequest()
    {
        broadcastsAfterPoll.push_back(polls);
        status_ = sendStatus;
    }
    QVKeslDeviceInfoRef getSearchResponceWithTimeout(std::int64_t ms)
    {
        // Counted before the script is checked, so polls that get nothing still count.
        ++polls;
        waits.push_back(ms);
        if (!script.empty()) {
            Scripted s = script.front();
            script.pop_front();
            status_ = s.status;
            return s.record;
        }
        if (endless) {
            status_ = QVKeslStatusSuccess;
            return endless;
        }
        status_ = QVKeslStatusNoResponce;
        return nullptr;
    }
    QVKeslStatus status() const { return status_; }

private:
    // Reads Success before any send or poll.
    QVKeslStatus status_ = QVKeslStatusSuccess;
};

QVKeslDeviceInfoRef Camera(const char *name, const char *ip, const char *mac)
{
    return QVKeslDeviceInfo::infoWithCNameIpMac(name, ip, mac);
}

Scripted Answer(const char *name, const char *ip, const char *mac) { return {QVKeslStatusSuccess, Camera(name, ip, mac)}; }
// Carries a real record with the MD5Error status, so the tests can show that a failed answer is
// not listed even though a record is in hand.
Scripted Undecryptable() { return {QVKeslStatusMD5Error, Camera("x", "198.18.0.9", "02:00:00:00:00:09")}; }
Scripted Nothing() { return {QVKeslStatusNoResponce, nullptr}; }

// `rows` holds the names the newCamera hook reported, in order. `sleeps` holds each delay asked of
// sleepMs.
struct SearchOutcome {
    QVIpcSearchResult result;
    QVIpcDeviceList list;
    std::vector<std::string> rows;
    std::vector<int> sleeps;
};

// Overwrites sleepMs and newCamera in whatever hooks the caller passes. Callers therefore set only
// now, cancelled or editList.
SearchOutcome Search(ScriptedClient &client, QVIpcSearchHooks hooks = {})
{
    SearchOutcome run;
    hooks.sleepMs = [&](int ms) { run.sleeps.push_back(ms); };
    hooks.newCamera = [&](const QVKeslDeviceInfoRef &info) { run.rows.push_back(info->deviceName().UTF8String()); };
    run.result = QVIpcSearchRunOn(client, run.list, hooks);
    return run;
}

} // namespace

TEST(SearchRun, WithoutAnswers81PollsAnd17Broadcasts)
{
    ScriptedClient client;
    SearchOutcome run = Search(client);
    EXPECT_FALSE(run.result.clientFailed);
    EXPECT_EQ(client.polls, 81);
    EXPECT_EQ(run.result.polls, 81);
    // Every poll costs 100. For 81 polls to end at -100, the budget starts at 8000, and 8000 - 81
    // * 100 = -100.
    EXPECT_EQ(run.result.budgetLeft, -100);
    // The first broadcast, then one after the polls that leave 7500, 7000, ..., 0.
    std::vector<int> expected{0};
    for (int p = 5; p <= 80; p += 5) expected.push_back(p);
    EXPECT_EQ(client.broadcastsAfterPoll, expected);
    EXPECT_EQ(run.sleeps, std::vector<int>{100});
    // Each poll waits 100 ms, even on the last one, where the budget has already gone below zero.
    for (std::int64_t w : client.waits) EXPECT_EQ(w, 100);
    EXPECT_TRUE(run.list.empty());
    EXPECT_TRUE(run.rows.empty());
}

TEST(SearchRun, FirstCameraAtTheFirstPollLeaves4900)
{
    ScriptedClient client;
    client.script = {Answer("Hall", "198.18.0.10", "02:11:22:33:44:55")};
    SearchOutcome run = Search(client);
    // 7900 - 3000 = 4900: 50 more polls end the search at -100.
    EXPECT_EQ(client.polls, 51);
    EXPECT_EQ(run.result.budgetLeft, -100);
    // Re-sends on the marks 4500, 4000, ..., 0: ten, besides the first.
    EXPECT_EQ(client.broadcastsAfterPoll.size(), 11u);
    EXPECT_EQ(client.broadcastsAfterPoll[1], 5); // 4900 - 4 * 100 = 4500
    ASSERT_EQ(run.list.size(), 1u);
    EXPECT_EQ(run.rows, std::vector<std::string>{"Hall"});
}

TEST(SearchRun, TenUndecryptableAnswersEndTheSearchWithoutResends)
{
    ScriptedClient client;
    // Twelve failures are scripted but only ten are polled. The two left over show the run
    // stopping at the tenth failure rather than running out of script.
    for (int i = 0; i < 12; ++i) client.script.push_back(Undecryptable());
    SearchOutcome run = Search(client);
    // The tenth ends it; none of them made a broadcast, though the fifth and
    // the tenth poll stood on 500 marks. The last answer in hand is drained.
    EXPECT_EQ(run.result.polls, 10);
    EXPECT_EQ(client.broadcastsAfterPoll, std::vector<int>{0});
    EXPECT_TRUE(run.list.empty());

    // Cameras found before still count.
    ScriptedClient found;
    found.script.push_back(Answer("Hall", "198.18.0.10", "02:11:22:33:44:55"));
    for (int i = 0; i < 10; ++i) found.script.push_back(Undecryptable());
    SearchOutcome run2 = Search(found);
    // The one camera and ten failures give 11 polls. The success before them does not reset the
    // failure count.
    EXPECT_EQ(run2.result.polls, 11);
    EXPECT_EQ(run2.list.size(), 1u);
}

TEST(SearchRun, OtherFailuresAreNotCountedAndResendOnTheMarks)
{
    ScriptedClient client;
    // After 30 DataFormatError answers come plain silences. The run still takes the full 81 polls
    // with 17 broadcasts, exactly as with no answers. So these failures neither stop the run early
    // nor suppress the re-sends.
    for (int i = 0; i < 30; ++i) client.script.push_back({QVKeslStatusDataFormatError, Camera("x", "198.18.0.9", "02:00:00:00:00:09")});
    SearchOutcome run = Search(client);
    EXPECT_EQ(run.result.polls, 81);
    EXPECT_EQ(client.broadcastsAfterPoll.size(), 17u);
    EXPECT_TRUE(run.list.empty());
}

TEST(SearchRun, MergesByAddressAndByMac)
{
    struct Case {
        const char *what;
        std::vector<Scripted> answers;
        std::vector<std::string> names, ips; // list afterwards
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"the same camera answering every broadcast is listed once",
         {Answer("Hall", "198.18.0.10", "02:11:22:33:44:55"), Answer("Hall", "198.18.0.10", "02:11:22:33:44:55"),
          Answer("Hall", "198.18.0.10", "02:11:22:33:44:55")},
         {"Hall"}, {"198.18.0.10"}, {"Hall"}},
        {"another camera at a listed address is dropped",
         {Answer("Hall", "198.18.0.10", "02:11:22:33:44:55"), Answer("Porch", "198.18.0.10", "02:11:22:33:44:66")},
         {"Hall"}, {"198.18.0.10"}, {"Hall"}},
        {"a camera known by its MAC answering from a new address changes the stored address",
         {Answer("Hall", "198.18.0.10", "02:11:22:33:44:55"), Answer("Hall", "198.18.0.77", "02-11-22-33-44-55")},
         {"Hall"}, {"198.18.0.77"}, {"Hall"}},
        {"MACs that read Unknown are never merged",
         {Answer("A", "198.18.0.10", "junk"), Answer("B", "198.18.0.11", "other junk")},
         {"A", "B"}, {"198.18.0.10", "198.18.0.11"}, {"A", "B"}},
        {"an answer without a valid address is dropped",
         {Answer("Bad", "300.1.2.3", "02:11:22:33:44:01"), Answer("Bad2", "1.2.3", "02:11:22:33:44:02"),
          Answer("Good", "198.18.0.12", "02:11:22:33:44:03")},
         {"Good"}, {"198.18.0.12"}, {"Good"}},
        {"three cameras all enter the list in the order they answered",
         {Answer("A", "198.18.0.10", "02:00:00:00:00:0A"), Nothing(), Answer("B", "198.18.0.11", "02:00:00:00:00:0B"),
          Answer("C", "198.18.0.12", "02:00:00:00:00:0C")},
         {"A", "B", "C"}, {"198.18.0.10", "198.18.0.11", "198.18.0.12"}, {"A", "B", "C"}},
    };
    // SCOPED_TRACE tags each failure with its case's text, since all cases share one test.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedClient client;
        client.script.assign(c.answers.begin(), c.answers.end());
        SearchOutcome run = Search(client);
        std::vector<std::string> names, ips;
        for (const auto &e : run.list) {
            names.push_back(e->deviceName().UTF8String());
            ips.push_back(e->deviceIp().UTF8String());
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(ips, c.ips);
        EXPECT_EQ(run.rows, c.rows);
    }
}

TEST(SearchRun, EveryRunEmptiesTheListFirst)
{
    ScriptedClient client;
    // The list starts with an old entry and gets an empty script. It ends empty, so the clearing
    // happens whether or not anything answers.
    QVIpcDeviceList list{Camera("Old", "198.18.0.50", "02:00:00:00:00:50")};
    QVIpcSearchHooks hooks;
    QVIpcSearchRunOn(client, list, hooks);
    EXPECT_TRUE(list.empty());
}

TEST(SearchRun, DrainEndsAtItsDeadlineWhenAPeerKeepsSending)
{
    ScriptedClient client;
    client.endless = Camera("Flood", "198.18.0.10", "02:11:22:33:44:55");
    // The fake clock starts at the epoch and advances only when the run reads it.
    auto t = std::chrono::steady_clock::time_point{};
    QVIpcSearchHooks hooks;
    // Each reading of the clock moves it on by one poll.
    hooks.now = [&] { return t += std::chrono::milliseconds(100); };
    SearchOutcome run = Search(client, hooks);
    // Repeated answers from the same camera are merges, not new cameras. The poll count therefore
    // matches the one-camera case: 7900 - 3000 = 4900, then 50 more polls. The drain that follows
    // never meets silence, so only its deadline on the fake clock can end it.
    EXPECT_EQ(run.result.polls, 51);
    EXPECT_GT(run.result.drained, 0);
    EXPECT_LE(run.result.drained, 31);
    EXPECT_EQ(run.list.size(), 1u);
}

TEST(SearchRun, CancelStopsPollingAndDraining)
{
    ScriptedClient client;
    client.endless = Camera("Flood", "198.18.0.10", "02:11:22:33:44:55");
    QVIpcSearchHooks hooks;
    // Cancelled from the seventh poll on. The run polls exactly seven times and drains nothing.
    hooks.cancelled = [&] { return client.polls >= 7; };
    SearchOutcome run = Search(client, hooks);
    EXPECT_EQ(run.result.polls, 7);
    EXPECT_EQ(run.result.drained, 0);
}

TEST(SearchRun, AListChangeRefusedEndsTheRun)
{
    // The page refuses list changes once the search has been called off.
    ScriptedClient client;
    client.script = {Answer("A", "198.18.0.10", "02:00:00:00:00:0A"), Answer("B", "198.18.0.11", "02:00:00:00:00:0B")};
    QVIpcSearchHooks hooks;
    int edits = 0;
    // Allows two list edits. Every later one is refused without applying its change. With that,
    // the run stops after the second poll and reports only A.
    hooks.editList = [&](const std::function<void()> &change) {
        if (++edits > 2) return false;
        change();
        return true;
    };
    SearchOutcome run = Search(client, hooks);
    EXPECT_EQ(run.result.polls, 2);
    EXPECT_EQ(run.rows, std::vector<std::string>{"A"});
}

TEST(SearchRun, AClientWithoutSocketIsReportedNotSearched)
{
    ScriptedClient client;
    // Every broadcast fails as if the client had no socket.
    client.sendStatus = QVKeslStatusInitFailed;
    SearchOutcome run = Search(client);
    EXPECT_TRUE(run.result.clientFailed);
    // The run reports clientFailed before any poll or sleep.
    EXPECT_EQ(client.polls, 0);
    EXPECT_TRUE(run.sleeps.empty());
}
