// SIGTERM and SIGINT as the desktop session's end, in one process: the
// signal becomes a SessionEnd event on the process's display, behind the
// input queued before it, through the scripted display too; a signal the
// process was started with ignored stays ignored; after the first, the
// signal takes its default way; a program that does not end after the
// signal ends all the same, with status 0, after the grace that
// CORVEX_END_GRACE gives, or 10 s and one line naming a bad value.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/display/driven.h"
#include "platform/display/headless.h"
#include "platform/display/session.h"

using namespace corvex::display;

namespace {

// The next event, waiting up to a generous deadline.
bool Next(Display &d, Event &got) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end)
        if (d.WaitEvent(got, 100)) return true;
    return false;
}

void (*HandlerOf(int sig))(int) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

} // namespace

TEST(SessionEnd, SignalArrivesAsTheSessionsEndBehindQueuedInput) {
    auto inner = std::make_unique<HeadlessDisplay>();
    HeadlessDisplay *screen = inner.get();
    auto owned = std::make_unique<DrivenDisplay>(std::move(inner));
    DrivenDisplay *display = owned.get();
    Display::Install(std::move(owned));
    auto window = display->CreateWindow({0, 0, 100, 100, "w", false});
    window->Show(true);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &ignore, nullptr), 0);
    DeliverSignalsAsSessionEnd();
    EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
    EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL);

    Event key;
    key.type = EventType::KeyDown;
    key.window = window->Id();
    key.key = 'A';
    screen->Inject(key);
    ASSERT_EQ(raise(SIGTERM), 0);  // the process goes on: nothing here answers the event

    Event got;
    ASSERT_TRUE(Next(*display, got));
    EXPECT_EQ(got.type, EventType::KeyDown);
    ASSERT_TRUE(Next(*display, got));
    EXPECT_EQ(got.type, EventType::SessionEnd);
    EXPECT_EQ(got.window, 0u);
    // A second signal would end the process at once.
    EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(HandlerOf(SIGINT), SIG_IGN);
    Display::Install(nullptr);
}

namespace {

// A display that knows whether a post to it is under way when it goes.
std::atomic<int> g_postsUnderWay{0};
std::atomic<int> g_goneDuringAPost{0};
std::atomic<int> g_posted{0};

class CountingDisplay final : public Display {
public:
    std::string Name() const override { return "counting"; }
    std::unique_ptr<Window> CreateWindow(const WindowOptions &) override { return nullptr; }
    bool WaitEvent(Event &, int) override { return false; }
    void Wake() override {}
    corvex::gfx::Size ScreenSize() const override { return {1, 1}; }
    corvex::gfx::Point CursorPosition() const override { return {0, 0}; }
    ~CountingDisplay() override {
        if (g_postsUnderWay.load() != 0) ++g_goneDuringAPost;
    }
    bool PostSessionEnd() override {
        ++g_postsUnderWay;
        // The queue a real display posts to: touched while the post lasts.
        volatile int work = 0;
        for (int i = 0; i < 200; ++i) work = work + i;
        ++g_posted;
        --g_postsUnderWay;
        return true;
    }
};

} // namespace

// The signal relay posts to whatever display is installed, from its own
// thread, while the program may replace or end it (Install): the display
// never goes while a post to it is under way, and a post with none
// installed makes none.
TEST(SessionEnd, APostNeverReachesADisplayThatIsGoing) {
    Display::Install(nullptr);
    EXPECT_FALSE(Display::PostSessionEndToInstalled());
    std::atomic<bool> stop{false};
    std::thread relay([&] {
        while (!stop) Display::PostSessionEndToInstalled();
    });
    for (int i = 0; i < 3000; ++i) Display::Install(std::make_unique<CountingDisplay>());
    // Enough posts reached the displays for the check to mean something.
    while (g_posted.load() < 1000) Display::Install(std::make_unique<CountingDisplay>());
    stop = true;
    relay.join();
    Display::Install(nullptr);
    EXPECT_EQ(g_goneDuringAPost.load(), 0);
}

// A program whose end never comes after the signal (here nothing takes the
// event; in a wizard, something inside it that waits for ever) ends all the
// same once its grace has passed: one line, and the status of a normal end.
TEST(SessionEndDeathTest, AProgramThatDoesNotEndAfterTheSignalEndsWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the signals are not taken yet
    EXPECT_EXIT(
        {
            setenv("CORVEX_DISPLAY", "headless", 1);
            unsetenv("CORVEX_END_GRACE");
            if (!OpenProgramDisplay("stuck")) _exit(3);
            raise(SIGTERM);
            for (;;) pause();  // takes no event
        },
        ::testing::ExitedWithCode(0), "^stuck: still running 10 s after the signal; ended\n$");
}

// The grace that the environment gives.
TEST(SessionEndDeathTest, TheGraceComesFromTheEnvironmentWhereItIsGiven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("CORVEX_DISPLAY", "headless", 1);
            setenv("CORVEX_END_GRACE", "2", 1);
            if (!OpenProgramDisplay("stuck")) _exit(3);
            raise(SIGTERM);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(0), "^stuck: still running 2 s after the signal; ended\n$");
}

namespace {

// What a program whose display opens with CORVEX_END_GRACE as given writes
// on stderr: unsignalled, it ends at once; signalled, it takes no event and
// is ended by the grace in force.
enum class Then { EndAtOnce, TakeSigterm };
void ExpectSaid(const std::string &grace, Then then, const std::string &said) {
    SCOPED_TRACE("CORVEX_END_GRACE=\"" + grace + "\"");
    EXPECT_EXIT(
        {
            setenv("CORVEX_DISPLAY", "headless", 1);
            setenv("CORVEX_END_GRACE", grace.c_str(), 1);
            if (!OpenProgramDisplay("stuck")) _exit(3);
            if (then == Then::EndAtOnce) _exit(0);
            raise(SIGTERM);
            for (;;) pause();
        },
        ::testing::ExitedWithCode(0), ::testing::Eq(said));
}

} // namespace

// A grace that is not whole seconds from 1 to 3600, in digits only, is named
// in one line as it was given (a line break as \x0a, so the line stays one),
// and the default holds. A number past 2^32 or 2^64 that would wrap round to
// 5 is no 5.
TEST(SessionEndDeathTest, ABadGraceIsNamedInOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *value;
        const char *shown;  // as the line writes it
    } kBad[] = {
        {"abc", "abc"},
        {"0", "0"},
        {"3601", "3601"},
        {"99999", "99999"},
        {"-5", "-5"},
        {"+5", "+5"},
        {" 5", " 5"},
        {"5 ", "5 "},
        {"5s", "5s"},
        {"1.5", "1.5"},
        {"0x10", "0x10"},
        {"4294967301", "4294967301"},
        {"18446744073709551621", "18446744073709551621"},
        {"99999999999999999999999999999999", "99999999999999999999999999999999"},
        {"5\n", "5\\x0a"},
        {"\t7", "\\x097"},
    };
    for (const auto &bad : kBad)
        ExpectSaid(bad.value, Then::EndAtOnce,
                   std::string("stuck: CORVEX_END_GRACE=\"") + bad.shown +
                       "\" is not a whole number of seconds from 1 to 3600; 10 s is used instead\n");
}

// After a bad grace the program is ended 10 s after the signal, as with none
// (the sign of "+5" is not read past); an empty one counts as unset, without
// a word.
TEST(SessionEndDeathTest, ABadOrEmptyGraceLeavesTenSeconds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ExpectSaid("+5", Then::TakeSigterm,
               "stuck: CORVEX_END_GRACE=\"+5\" is not a whole number of seconds from 1 to 3600; 10 s is used instead\n"
               "stuck: still running 10 s after the signal; ended\n");
    ExpectSaid("", Then::TakeSigterm, "stuck: still running 10 s after the signal; ended\n");
}

// Whole seconds from 1 to 3600 are taken without a word, leading zeros too.
TEST(SessionEndDeathTest, AGoodGraceIsTakenWithoutAWord) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char *good : {"1", "60", "0007", "3600", ""}) ExpectSaid(good, Then::EndAtOnce, "");
    ExpectSaid("01", Then::TakeSigterm, "stuck: still running 1 s after the signal; ended\n");
}
