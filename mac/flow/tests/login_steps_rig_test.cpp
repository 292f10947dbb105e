// The login page's camera exchanges against the simulated camera, each case
// in a private network of its own (computer 198.18.0.1, camera 198.18.0.10).
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <string>

#include "mac/flow/QVIpcLoginSteps.h"
#include "mac/flow/tests/page_rig.h"

namespace {

using namespace pagerig;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

auto Kind(const std::string &dir, const std::string &kind)
{
    return [=](const LogEntry &e) { return e.dir == dir && e.kind == kind; };
}

TEST(LoginProbeRig, DefaultPairAcceptedAtOnce)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    bool full = false;
    const QVIpcProbeFlags f = QVIpcProbeDefaultCredential(*kesl, kCam, QVIpcDefaultCredential(), [&] { full = true; });
    EXPECT_FALSE(f.timedOut);
    EXPECT_TRUE(f.accepted);
    EXPECT_FALSE(full);
    auto in = cam.WaitForLog(Kind("in", "login"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Text(), "kelpo\rkelpo");
    EXPECT_EQ(in->verdict, "ok");
}

TEST(LoginProbeRig, DefaultPairRefused)
{
    SimCamera cam(Camera("password s3cret\n"));
    auto kesl = Client();
    const QVIpcProbeFlags f = QVIpcProbeDefaultCredential(*kesl, kCam, QVIpcDefaultCredential(), {});
    EXPECT_FALSE(f.timedOut);
    EXPECT_FALSE(f.accepted);
}

// A stray sender, a datagram too short for a header and a late answer of
// another kind are no answer: the probe waits on for the camera's own, which
// comes within the quick probe's wait.
TEST(LoginProbeRig, StraySenderShortDatagramAndOtherKindChangeNothing)
{
    SimCamera cam(Camera("reply login from=198.18.0.20\nreply login also delay=30\n"
                         "reply login fault=short\nreply login also delay=30\n"
                         "reply login sub=0x12\nreply login also delay=30\n"));
    auto kesl = Client();
    for (int i = 0; i < 3; ++i) {
        int full = 0;
        const QVIpcProbeFlags f =
            QVIpcProbeDefaultCredential(*kesl, kCam, QVIpcDefaultCredential(), [&] { ++full; });
        EXPECT_FALSE(f.timedOut) << i;
        EXPECT_TRUE(f.accepted) << i;
        EXPECT_EQ(full, 0) << i;
    }
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 3u);
}

TEST(LoginProbeRig, SilentCameraTimesOutAfterElevenExchanges)
{
    SimCamera cam(Camera("reply login silence\n"));
    auto kesl = Client();
    int full = 0;
    const auto start = Clock::now();
    const QVIpcProbeFlags f = QVIpcProbeDefaultCredential(*kesl, kCam, QVIpcDefaultCredential(), [&] { ++full; });
    // The quick wait and ten full ones, a lower bound: load only adds to it.
    EXPECT_GE(Clock::now() - start, 100ms + 10 * 500ms);
    EXPECT_TRUE(f.timedOut);
    EXPECT_FALSE(f.accepted);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(cam.WaitForLogCount(Kind("in", "login"), 11).size(), 11u);
}

// The login as the page runs it, with the real finder to find the camera
// again by its MAC.
struct LoginHarness {
    Finder finder{Client()};
    int finds() const { return finder.finds; }
    QVIpcLoginOutcome Run(const NSString &text)
    {
        return QVIpcRunLogin(*finder.kesl, text, [&] { return finder.ip; }, [&] { return finder(); });
    }
};

TEST(LoginRunRig, TypedLoginAcceptedBetweenTwoSearches)
{
    SimCamera cam(Camera("user admin\npassword pä55wörd\n"));
    LoginHarness h;
    EXPECT_EQ(h.Run(QVIpcJoinWithCarriageReturn("admin", "pä55wörd")), QVIpcLoginOutcome::LoggedIn);
    EXPECT_EQ(h.finds(), 2);
    const auto log = cam.Log();
    // search for the camera, the login (its UTF-8 bytes whole), search again
    std::vector<std::string> kinds;
    for (const LogEntry &e : log)
        if (e.dir == "in" && (kinds.empty() || kinds.back() != e.kind)) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"search", "login", "search"}));
    auto in = cam.WaitForLog(Kind("in", "login"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Text(), "admin\rpä55wörd");
}

TEST(LoginRunRig, RefusedLogin)
{
    SimCamera cam(Camera("password other\n"));
    LoginHarness h;
    EXPECT_EQ(h.Run(QVIpcJoinWithCarriageReturn("kelpo", "wrong")), QVIpcLoginOutcome::Refused);
    EXPECT_EQ(h.finds(), 1);
}

TEST(LoginRunRig, SilentLoginIsLostAfterSevenRuns)
{
    SimCamera cam(Camera("reply login silence\n"));
    LoginHarness h;
    EXPECT_EQ(h.Run(QVIpcJoinWithCarriageReturn("kelpo", "kelpo")), QVIpcLoginOutcome::Lost);
    EXPECT_EQ(h.finds(), 7);
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 7u);
}

// A login that cannot be sent (the list still names an address the computer
// has no route to) is no refusal: the run meets a silent wait, and the next
// run reads the address that finding the camera again brought and logs in.
TEST(LoginRunRig, LoginThatCannotBeSentIsTriedAgainAtTheFreshAddress)
{
    SimCamera cam(Camera());
    LoginHarness h;
    h.finder.ip = "198.19.7.7"; // no route there in the rig
    EXPECT_EQ(h.Run(QVIpcJoinWithCarriageReturn("kelpo", "kelpo")), QVIpcLoginOutcome::LoggedIn);
    // Found again before each of the two runs, and after the accepted login.
    EXPECT_EQ(h.finds(), 3);
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 1u);
}

TEST(LoginRunRig, CameraNotFoundGetsNoLogin)
{
    SimCamera cam(Camera("reply search silence\n"));
    LoginHarness h;
    EXPECT_EQ(h.Run(QVIpcJoinWithCarriageReturn("kelpo", "kelpo")), QVIpcLoginOutcome::Lost);
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 0u);
}

struct InternetCase {
    const char *what;
    std::string replies;
    QVIpcInternetTiming timing;
    bool online;
    std::size_t questions; // 0: not counted
    std::chrono::milliseconds atLeast;
};
void PrintTo(const InternetCase &c, std::ostream *os) { *os << c.what; }

class InternetCheckRig : public ::testing::TestWithParam<InternetCase> {};

TEST_P(InternetCheckRig, Verdict)
{
    const InternetCase &c = GetParam();
    SimCamera cam(Camera(c.replies));
    auto kesl = Client();
    int refreshes = 0;
    const auto start = Clock::now();
    EXPECT_EQ(QVIpcCheckInternet(
                  *kesl, [] { return NSString(kCam); }, [&]() -> BOOL { return ++refreshes, YES; }, c.timing),
              c.online)
        << c.what;
    // The pauses (or the one wait) the verdict needs, a lower bound: load only
    // adds to it.
    EXPECT_GE(Clock::now() - start, c.atLeast) << c.what;
    if (c.questions) {
        ASSERT_NO_FATAL_FAILURE(Fence(cam)); // every question sent is in the log
        EXPECT_EQ(Count(cam, "in", "internet"), c.questions) << c.what;
    }
    // Only silence asks to find the camera again (once; it stayed where it was).
    EXPECT_EQ(refreshes, c.replies.find("silence") != std::string::npos ? 1 : 0) << c.what;
}

// A wait for an answer that comes at once is made long, and so is the budget
// where it is not what the case is about: only a hang reaches them. The
// pauses stay as the check has them (they are what `atLeast` counts), and so
// do the wait the silent camera runs out and the budget of the last case.
constexpr QVIpcInternetTiming kPatient{30000ms, 60000ms, 1000ms};

INSTANTIATE_TEST_SUITE_P(
    Answers, InternetCheckRig,
    ::testing::Values(
        InternetCase{"still checking twice, then online",
                     "reply internet info=1\nreply internet info=1\nreply internet info=2\n", kPatient, true, 3, 2s},
        InternetCase{"first 0 ignored, second 0 not online", "reply internet info=0\n", kPatient, false, 2, 1s},
        InternetCase{"silence", "reply internet silence\n", {}, false, 1, 1s},
        InternetCase{"still checking past the budget", "reply internet info=1\n", {30000ms, 3000ms, 1000ms}, false, 0,
                     2s}));

} // namespace
