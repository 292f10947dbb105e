// The real wizard, headless, walked by corvexmac-walk inside the private
// network, against the simulated camera: the search's broadcasts in the
// camera's log, the login page's list, and the alerts when nothing answers
// or there is no network at all. One source, a suite per rig mode: each
// program registers only its mode's suite (mac/flow/CMakeLists.txt), and a
// case run in another mode fails (CORVEX_RIG_NETWORK).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mac/flow/tests/flow_scenarios.h"
#include "tests/camera/simcam_fixture.h"

using namespace corvex::simcam;
using namespace std::chrono_literals;

namespace {

struct WalkRun {
    int status = -1;
    std::string out;
    bool Has(const std::string &text) const { return out.find(text) != std::string::npos; }
};

// Runs the walk (our own program and arguments, no user input in them).
WalkRun RunWalk(const std::string &args) {
    WalkRun r;
    std::string cmd = std::string(CORVEXMAC_WALK) + " " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int rc = pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

std::string Mode() {
    const char *m = std::getenv("CORVEX_RIG_NETWORK");
    return m ? m : "";
}

bool IsSearch(const LogEntry &e) { return e.dir == "in" && e.kind == "search"; }

} // namespace

TEST(WizardRig, NoCameraBroadcastsEvery500msThenNoCameraFound) {
    ASSERT_EQ(Mode(), "default-route") << "registered under another network mode";
    // A camera that hears every search and never answers: its log shows
    // what went out.
    SimCamera cam(flow_test::kSilentCamera);
    WalkRun run = RunWalk("--dismiss-alerts");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(run.Has("walk: page 2 QVIpcSearchViewController")) << run.out;
    EXPECT_TRUE(run.Has("walk: alert No Camera Found_Title over page 2")) << run.out;
    // Dismissing it goes back to the hardware page.
    EXPECT_TRUE(run.Has("walk: page 1 after the alert")) << run.out;

    std::vector<LogEntry> searches;
    for (const LogEntry &e : cam.Fence()) // every broadcast the program sent is in the log
        if (IsSearch(e)) searches.push_back(e);
    // The first broadcast and 16 more: 81 polls of 100 ms, a broadcast after
    // every fifth.
    ASSERT_EQ(searches.size(), 17u) << run.out;
    for (const LogEntry &e : searches) {
        EXPECT_EQ(e.verdict, "ok");
        EXPECT_EQ(e.dst, "255.255.255.255");
    }
    // Five polls of at least 100 ms each between broadcasts (the first gap
    // also has the 100 ms pause after the first broadcast): lower bounds,
    // which a loaded machine only lengthens. The times are the kernel's
    // arrivals at the camera, so a late read by the camera changes none.
    for (std::size_t i = 1; i < searches.size(); ++i)
        EXPECT_GE(searches[i].arrived - searches[i - 1].arrived, 0.4) << i;
    EXPECT_GE(searches.back().arrived - searches.front().arrived, 16 * 0.5 - 0.02);
}

TEST(WizardRig, TenUndecryptableAnswersEndTheSearchEarly) {
    ASSERT_EQ(Mode(), "default-route") << "registered under another network mode";
    SimCamera cam(R"(
camera bent
address 198.18.0.10
reply search fault=undecryptable repeat=10
)");
    WalkRun run = RunWalk("");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(run.Has("walk: alert No Camera Found_Title over page 2")) << run.out;
    // The tenth ended the search before any broadcast was sent again.
    std::size_t searches = 0;
    for (const LogEntry &e : cam.Fence()) searches += IsSearch(e);
    EXPECT_EQ(searches, 1u) << run.out;
}

TEST(WizardRig, ThreeCamerasReachTheLoginPagesList) {
    ASSERT_EQ(Mode(), "default-route") << "registered under another network mode";
    SimCamera cam(flow_test::kThreeCameras);
    WalkRun run = RunWalk("");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Has("walk: page 3 QVIpcLoginViewController")) << run.out;
    EXPECT_TRUE(run.Has("walk: cameras: 3")) << run.out;
    for (const char *line : {"camera Hall 198.18.0.10 02-11-22-33-44-55", "camera Porch 198.18.0.11 02-11-22-33-44-66",
                             "camera Garden 198.18.0.12 02-11-22-33-44-77"})
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.out;
    // Every camera heard the search and answered it.
    for (const char *id : {"hall", "porch", "garden"})
        EXPECT_TRUE(cam.WaitForLog(
            [id](const LogEntry &e) { return e.dir == "out" && e.kind == "search" && e.ForCamera(id); }, 30s))
            << id;
}

TEST(WizardRig, ClosingTheWindowDuringTheSearchEndsTheProgram) {
    ASSERT_EQ(Mode(), "default-route") << "registered under another network mode";
    SimCamera cam(flow_test::kSilentCamera);
    WalkRun run = RunWalk("--close-during-search");
    // The program ends at once, its search thread still running, and
    // nothing breaks on the way out.
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Has("walk: close the window during the search")) << run.out;
    EXPECT_FALSE(run.Has("ERROR")) << run.out;
    // It had begun to search, and ended before the search did (a whole
    // search sends 17 broadcasts).
    EXPECT_TRUE(cam.WaitForLog(IsSearch));
    std::size_t searches = 0;
    for (const LogEntry &e : cam.Fence()) searches += IsSearch(e); // every broadcast it sent
    EXPECT_LT(searches, 17u);
}

TEST(WizardRigNoNetwork, ShowsTheHardwarePageWithItsAlert) {
    ASSERT_EQ(Mode(), "none") << "registered under another network mode";
    WalkRun run = RunWalk("--dismiss-alerts");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(run.Has("walk: alert No Network Available_Title over page 1")) << run.out;
    EXPECT_TRUE(run.Has("walk: page 1 after the alert")) << run.out;
}
