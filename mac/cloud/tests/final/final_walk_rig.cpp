// The real program, headless, walked to a final page and over it to Finish
// against the simulated camera (corvexmac-walk --setup ... --finish ...), each
// case in a private network of its own: the live picture by its pixels, the
// rename accepted, refused and unanswered (the camera's log and the name
// label), the remove-cable overlay after a Wi-Fi set-up, and Finish with an
// empty desktop folder and with the name taken by a file or by a dangling
// link; then the launcher copied to the desktop runs from there. And Finish
// with a desktop folder that is not there yet or cannot be written.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/tests/desktop_cases.h"
#include "tests/camera/simcam_fixture.h"
#include "tests/netns/walk_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;

constexpr char kCam[] = "198.18.0.10";
const std::string kShortcut = "VELMORA Merivane.app";

std::string CameraScenario(const std::string &extra)
{
    return std::string("camera a\naddress ") + kCam + "\nmac 02:C0:00:00:00:0A\nname Hall\n" + extra;
}

std::string ReadAll(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of the case's own: the desktop, the opener script and its record.
struct Home {
    fs::path dir = fs::path(::testing::TempDir()) / ("final-walk-" + std::to_string(::getpid()));
    Home()
    {
        fs::remove_all(dir);
        fs::create_directories(Desktop());
        std::ofstream(Opener()) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << Opened().string() << "'\n";
        fs::permissions(Opener(), fs::perms::owner_all);
    }
    ~Home() { fs::remove_all(dir); }
    fs::path Desktop() const { return dir / "Desktop"; }
    fs::path Opener() const { return dir / "opener.sh"; }
    fs::path Opened() const { return dir / "opened.txt"; }
    std::vector<std::string> OpenedLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(Opened());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The environment of a program run: this desktop and this opener.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("CORVEX_DESKTOP_DIR=", 0) == 0 || v.rfind("CORVEX_WEB_OPENER=", 0) == 0) continue;
            env.push_back(v);
        }
        env.push_back("CORVEX_DESKTOP_DIR=" + Desktop().string());
        env.push_back("CORVEX_WEB_OPENER=" + Opener().string());
        return env;
    }
};

using ProgramRun = walkprogram::Run;

// Runs a program with this environment, its output into a file of the home.
ProgramRun Start(const Home &home, std::vector<std::string> args, std::vector<std::string> env, std::chrono::seconds limit)
{
    return walkprogram::RunToEnd(std::move(args), (home.dir / "out.txt").string(), limit, std::move(env));
}

ProgramRun Walk(const Home &home, const std::vector<std::string> &args)
{
    std::vector<std::string> all{CORVEXMAC_WALK, "--search-limit", "60"};
    all.insert(all.end(), args.begin(), args.end());
    return Start(home, all, home.Environment(), 200s);
}

// The preview's colours the walk read from the window: top and bottom.
bool PreviewIsTheCamerasPicture(const ProgramRun &run)
{
    std::smatch m;
    static const std::regex line("walk: preview top (\\d+),(\\d+),(\\d+) bottom (\\d+),(\\d+),(\\d+)\n");
    if (!std::regex_search(run.out, m, line)) return false;
    auto near = [&](int i, int v) { return std::abs(std::stoi(m[i].str()) - v) < 40; };
    // The simulated camera's picture: red over blue.
    return near(1, 200) && near(2, 30) && near(3, 30) && near(4, 30) && near(5, 30) && near(6, 200);
}

// The camera's requests of this kind, behind the camera's fence: once the
// program has ended, all it sent is in the log.
std::size_t CountIn(const SimCamera &cam, const std::string &kind)
{
    std::size_t n = 0;
    for (const LogEntry &e : cam.Fence()) n += e.dir == "in" && e.kind == kind;
    return n;
}

bool Renamed(const SimCamera &cam, const std::string &name)
{
    for (const LogEntry &e : cam.Log())
        if (e.dir == "state" && e.fields.count("change") && e.fields.at("change") == "name" && e.Text() == name)
            return true;
    return false;
}

// The opener is a program of its own: the limit only ends a hang.
bool WaitForLines(const Home &home, std::size_t count)
{
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (home.OpenedLines().size() < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string Portal() { return CORVEX_PORTAL_URL; }

TEST(FinalWalkRig, PreviewRenameAndShortcutThenTheLauncherRunsFromTheDesktop)
{
    Home home;
    SimCamera cam(CameraScenario("wifi yes\ncloud yes\n"));
    const ProgramRun run = Walk(home, {"--setup", "wired", "--finish", "--rename", "Garden Cam"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("final page 11")) << run.out;
    EXPECT_TRUE(PreviewIsTheCamerasPicture(run)) << run.out;
    EXPECT_FALSE(run.Says("remove-cable overlay")) << run.out;
    EXPECT_TRUE(run.Says("name shown Garden Cam")) << run.out;
    EXPECT_TRUE(Renamed(cam, "Garden Cam"));
    EXPECT_EQ(CountIn(cam, "rename"), 1u);
    EXPECT_TRUE(run.Says("shortcut on")) << run.out;

    // Finish: the launcher on the desktop, the portal opened once.
    const fs::path launcher = home.Desktop() / kShortcut / "Contents" / "MacOS" / "Merivane";
    ASSERT_TRUE(fs::is_regular_file(launcher));
    ASSERT_TRUE(WaitForLines(home, 1));
    EXPECT_EQ(home.OpenedLines(), std::vector<std::string>{Portal()});

    // The copy runs from there: the portal once more, and no window.
    std::vector<std::string> env = home.Environment();
    env.push_back("CORVEX_DISPLAY=headless");
    const ProgramRun launched = Start(home, {launcher.string()}, env, 60s);
    EXPECT_EQ(launched.status, 0) << launched.out;
    ASSERT_TRUE(WaitForLines(home, 2));
    EXPECT_EQ(home.OpenedLines(), (std::vector<std::string>{Portal(), Portal()}));
}

TEST(FinalWalkRig, RenameRefusedKeepsTheNameAndAFileOfTheShortcutsNameStays)
{
    Home home;
    std::ofstream(home.Desktop() / kShortcut) << "my notes";
    SimCamera cam(CameraScenario("wifi yes\ncloud yes\nreply rename info=1\n"));
    const ProgramRun run = Walk(home, {"--setup", "wired", "--finish", "--rename", "Garden Cam"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(CountIn(cam, "rename"), 1u);
    EXPECT_FALSE(Renamed(cam, "Garden Cam"));
    EXPECT_TRUE(run.Says("name shown Hall")) << run.out;
    EXPECT_EQ(ReadAll(home.Desktop() / kShortcut), "my notes");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.Desktop()), fs::directory_iterator()), 1);
}

TEST(FinalWalkRig, RenameUnansweredKeepsTheNameAndADanglingLinkStays)
{
    Home home;
    const fs::path aim = home.dir / "gone";
    fs::create_symlink(aim, home.Desktop() / kShortcut);
    SimCamera cam(CameraScenario("wifi yes\ncloud yes\nreply rename silence\n"));
    const ProgramRun run = Walk(home, {"--setup", "wired", "--finish", "--rename", "Garden Cam"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(CountIn(cam, "rename"), 1u);
    EXPECT_TRUE(run.Says("name shown Hall")) << run.out;
    EXPECT_TRUE(fs::is_symlink(home.Desktop() / kShortcut));
    EXPECT_EQ(fs::read_symlink(home.Desktop() / kShortcut), aim);
    EXPECT_FALSE(fs::exists(aim));
    EXPECT_EQ(std::distance(fs::directory_iterator(home.Desktop()), fs::directory_iterator()), 1);
}

TEST(FinalWalkRig, RemoveCableOverlayAfterAWifiSetUp)
{
    Home home;
    SimCamera cam(CameraScenario("cloud yes\nwifi_password Corvex-Home s3cretpw\n"));
    const ProgramRun run = Walk(home, {"--setup", "wifi", "--wifi-password", "s3cretpw", "--finish", "--no-shortcut"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("remove-cable overlay")) << run.out;
    EXPECT_TRUE(run.Says("shortcut off")) << run.out;
    EXPECT_TRUE(PreviewIsTheCamerasPicture(run)) << run.out;
    EXPECT_TRUE(fs::is_empty(home.Desktop()));
    // Finish on the bound camera's page opens the portal even without the
    // shortcut.
    ASSERT_TRUE(WaitForLines(home, 1));
    EXPECT_EQ(home.OpenedLines(), std::vector<std::string>{Portal()});
}

TEST(FinalWalkRig, NewAccountPageOpensThePortalAtFinish)
{
    Home home;
    SimCamera cam(CameraScenario(""));
    const ProgramRun run = Walk(home, {"--setup", "wired", "--cloud", "new", "--cloud-email", "bob@mail.example",
                                       "--cloud-user", "bob_1", "--cloud-password", "s3cret!", "--finish",
                                       "--no-shortcut"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("final page 12")) << run.out;
    EXPECT_TRUE(PreviewIsTheCamerasPicture(run)) << run.out;
    EXPECT_TRUE(fs::is_empty(home.Desktop()));
    ASSERT_TRUE(WaitForLines(home, 1));
    EXPECT_EQ(home.OpenedLines(), std::vector<std::string>{Portal()});
}

TEST(FinalWalkRig, NoCloudPageHasNoShortcutAndOpensNothing)
{
    Home home;
    SimCamera cam(CameraScenario(""));
    const ProgramRun run = Walk(home, {"--setup", "wired", "--cloud", "none", "--finish"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("final page 13")) << run.out;
    EXPECT_TRUE(run.Says("shortcut off")) << run.out;
    EXPECT_TRUE(PreviewIsTheCamerasPicture(run)) << run.out;
    EXPECT_TRUE(fs::is_empty(home.Desktop()));
    EXPECT_TRUE(home.OpenedLines().empty());
}

// Finish with the box checked and a desktop folder that is not there yet
// (made, then the launcher copied into it) or that cannot be written (no
// copy, one line naming the folder, the walk ends as ever).
class FinalWalkDesktop : public ::testing::TestWithParam<corvex::testing::DesktopCase> {};

TEST_P(FinalWalkDesktop, FolderMadeOrNamed)
{
    Home home;
    const corvex::testing::DesktopPlace place(GetParam(), home.dir);
    SimCamera cam(CameraScenario("wifi yes\ncloud yes\n"));
    const ProgramRun run = Start(home, place.Command({CORVEXMAC_WALK, "--search-limit", "60", "--setup", "wired", "--finish"}),
                                 place.Environment(home.Environment()), 200s);
    EXPECT_TRUE(run.Says("shortcut on")) << run.out;
    place.Check(run.status, run.out, fs::path(CORVEXMAC_WALK).filename().string(), kShortcut);
}

INSTANTIATE_TEST_SUITE_P(Desktop, FinalWalkDesktop, ::testing::ValuesIn(corvex::testing::kDesktopCases),
                         corvex::testing::DesktopCaseName());

} // namespace

#ifdef XVFB_RUN
namespace {

// The whole walk in a real window on a virtual X server: welcome page to
// Finish, the screen saved at every page (CORVEX_SCREENSHOT_DIR, else the
// build folder).
TEST(FinalWalkRig, RealWindowFromWelcomeToFinish)
{
    Home home;
    SimCamera cam(CameraScenario("cloud yes\nwifi_password Corvex-Home s3cretpw\n"));
    const char *dirEnv = std::getenv("CORVEX_SCREENSHOT_DIR");
    const fs::path dir = fs::path(dirEnv ? dirEnv : CORVEX_SHOTS_DIR) / "corvexmac-finish-shots";
    fs::remove_all(dir);
    const ProgramRun run = Start(home,
                                 {XVFB_RUN, "-a", "-s", "-screen 0 1280x800x24", CORVEXMAC_WALK, "--window", "--shots",
                                  dir.string(), "--search-limit", "60", "--setup", "wifi", "--wifi-password", "s3cretpw", "--finish", "--rename",
                                  "Garden Cam"},
                                 home.Environment(), 300s);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("name shown Garden Cam")) << run.out;
    EXPECT_TRUE(fs::is_regular_file(home.Desktop() / kShortcut / "Contents" / "MacOS" / "Merivane"));
    std::vector<std::string> shots;
    for (const auto &entry : fs::directory_iterator(dir)) shots.push_back(entry.path().filename().string());
    // Welcome, hardware, search, the camera list, the connection page, the
    // overlay, the final page and the rename.
    EXPECT_GE(shots.size(), 7u) << run.out;
    EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [](const std::string &s) { return s.find("remove-cable") != std::string::npos; }))
        << run.out;
    EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [](const std::string &s) { return s.find("final-11") != std::string::npos; }))
        << run.out;
}

} // namespace
#endif
