// corvexwin-walk, the program, in the rig against the simulated camera: to
// Finish with the shortcut box ticked and a desktop folder that is not there
// yet (the Windows layer makes it, and the shortcut goes in) or that cannot
// be written (no shortcut, one line naming the folder, the walk ends as ever).
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/tests/desktop_cases.h"
#include "tests/camera/simcam_fixture.h"
#include "tests/netns/walk_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WalkDesktop : public ::testing::TestWithParam<corvex::testing::DesktopCase> {};

TEST_P(WalkDesktop, FolderMadeOrNamed) {
    const fs::path root = fs::path(::testing::TempDir()) / ("corvexwin-desktop-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const corvex::testing::DesktopPlace place(GetParam(), root);
    // On Wi-Fi and bound already: straight to the completion page, whose
    // shortcut box is shown and ticked.
    corvex::simcam::SimCamera cam("camera a\naddress 198.18.0.10\nname Garden\nwifi yes\ncloud yes\n");
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("CORVEX_WEB_OPENER=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0) env.push_back(v);
    }
    env.push_back("CORVEX_WEB_OPENER=true");            // Finish opens the portal: nothing to see here
    env.push_back("XDG_RUNTIME_DIR=" + root.string());  // a single-copy lock of the case's own
    const walkprogram::Run run =
        walkprogram::RunToEnd(place.Command({CORVEXWIN_WALK}), (root / "out.txt").string(), 200s, place.Environment(env));
    EXPECT_TRUE(run.Says("the wizard ended")) << run.out;
    place.Check(run.status, run.out, fs::path(CORVEXWIN_WALK).filename().string(), "VELMORA Cloud.url");
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Desktop, WalkDesktop, ::testing::ValuesIn(corvex::testing::kDesktopCases),
                         corvex::testing::DesktopCaseName());

} // namespace
