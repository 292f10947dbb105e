// The walk in a real window: corvexmac-walk --window on a virtual X server
// (xvfb-run) inside the private network, against three simulated cameras;
// the X server's screen is saved at every page (CORVEX_SCREENSHOT_DIR).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "mac/flow/tests/flow_scenarios.h"
#include "platform/gfx/image.h"
#include "tests/camera/simcam_fixture.h"

using namespace corvex::simcam;

TEST(WalkScreen, RealWindowFromWelcomeToTheCameraList) {
    SimCamera cam(flow_test::kThreeCameras);
    const char *dirEnv = std::getenv("CORVEX_SCREENSHOT_DIR");
    std::string dir = std::string(dirEnv ? dirEnv : CORVEX_SHOTS_DIR) + "/corvexmac-walk-shots";
    std::filesystem::remove_all(dir);
    // Our own program and arguments; no user input in the command.
    std::string cmd = std::string(XVFB_RUN) + " -a -s '-screen 0 1280x800x24' " + CORVEXMAC_WALK +
                      " --window --shots " + dir + " 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = pclose(p);
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << out;
    EXPECT_NE(out.find("walk: cameras: 3"), std::string::npos) << out;

    // A screenshot of each page, each showing a window with more than a
    // background (many colours).
    int shots = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        auto picture = corvex::gfx::LoadImageFile(entry.path().string());
        ASSERT_TRUE(picture.Valid()) << entry.path();
        std::set<std::uint32_t> colours;
        for (int y = 0; y < picture.Height(); y += 4)
            for (int x = 0; x < picture.Width(); x += 4) colours.insert(picture.Pixel(x, y));
        EXPECT_GT(colours.size(), 20u) << entry.path();
        ++shots;
    }
    EXPECT_EQ(shots, 4) << out;
}
