// The portal launcher: its delegate in-process with a recording opener, and
// the program itself run from a copy of its bundle in a folder of its own
// (as the wizard leaves it on the desktop) with a script as the opener.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/QVTarnAppDelegate.h"
#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "platform/shell/shell.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The portal address of the default build (launcher/portal.cmake), written
// out here so that the launcher is held to it, not to its own constant. A
// build configured with another address skips the tests that open it.
constexpr const char *kPortal = "http://cloud.velmora.example/";
#define SKIP_UNLESS_DEFAULT_PORTAL()                                                                     \
    if (std::string(CORVEX_PORTAL_URL) != kPortal) GTEST_SKIP() << "built with the portal " CORVEX_PORTAL_URL

TEST(Launcher, DelegateOpensThePortalOnceAndTerminatesWithoutAWindow)
{
    SKIP_UNLESS_DEFAULT_PORTAL();
    corvex::shell::Recorder recorder;
    NSWorkspace::setOpenerConfig(recorder.Config());
    int terminations = 0;
    NSApplication::setTerminationHandler([&](int) { ++terminations; });
    auto delegate = std::make_shared<QVTarnAppDelegate>();
    auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 320, 120), NSWindowStyleMaskTitled,
                                             NSBackingStoreBuffered, NO);
    delegate->setWindow(window);
    NSApplication::sharedApplication()->setDelegate(delegate);

    delegate->applicationDidFinishLaunching(NSNotification("NSApplicationDidFinishLaunchingNotification", nullptr));

    EXPECT_EQ(recorder.Opened(), std::vector<std::string>{kPortal});
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(window->isVisible());
    for (const auto &w : NSApplication::sharedApplication()->windows()) EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed(NSApplication::sharedApplication()));
    NSApplication::setTerminationHandler(nullptr);
}

std::vector<std::string> Lines(const fs::path &file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Runs the program with the opener script (and the user's settings file
// when given, its standard error into the file when given) and waits for its
// end; its exit status, or -1.
int RunLauncher(const fs::path &program, const fs::path &opener, const fs::path &home, const fs::path &config = {},
                const fs::path &errors = {})
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("CORVEX_", 0) == 0 || v.rfind("HOME=", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
            v.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("CORVEX_CONFIG=" + (config.empty() ? home / "none.conf" : config).string());
    env.push_back("CORVEX_SYSTEM_CONFIG=" + (home / "none.conf").string());
    env.push_back("CORVEX_WEB_OPENER=" + opener.string());
    env.push_back("CORVEX_DISPLAY=headless");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char *> envp;
    for (auto &v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string arg0 = program.string();
    char *argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, arg0.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the file has `count` lines; the opener is a process of its own,
// and the limit only ends a hang.
bool WaitForLines(const fs::path &file, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Lines(file).size() >= count) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(Launcher, DesktopCopyRunsFromThereAndOpensThePortalEachTime)
{
    SKIP_UNLESS_DEFAULT_PORTAL();
    const fs::path dir = fs::temp_directory_path() / ("merivane-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Desktop");
    const fs::path copy = dir / "Desktop" / "VELMORA Merivane.app";
    fs::copy(MERIVANE_BUNDLE, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const fs::path record = dir / "opened.txt";
    const fs::path opener = dir / "opener.sh";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);

    const fs::path program = copy / "Contents" / "MacOS" / "Merivane";
    ASSERT_EQ(RunLauncher(program, opener, dir), 0);
    ASSERT_TRUE(WaitForLines(record, 1));
    EXPECT_EQ(Lines(record), std::vector<std::string>{kPortal});

    ASSERT_EQ(RunLauncher(program, opener, dir), 0);
    ASSERT_TRUE(WaitForLines(record, 2));
    EXPECT_EQ(Lines(record), (std::vector<std::string>{kPortal, kPortal}));
    fs::remove_all(dir);
}

// A mistake in the user's settings file is written to standard error once,
// at the start, with the file and line and without the line's value; the
// program goes on with the default in force.
TEST(Launcher, SaysOnceWhichSettingsLinesItIgnores)
{
    SKIP_UNLESS_DEFAULT_PORTAL();
    const fs::path dir = fs::temp_directory_path() / ("merivane-conf-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path record = dir / "opened.txt";
    const fs::path opener = dir / "opener.sh";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    const fs::path config = dir / "corvex.conf";
    std::ofstream(config) << "# mine\nweb.openr = /bin/false\nhunter2\n";
    const fs::path errors = dir / "stderr.txt";

    ASSERT_EQ(RunLauncher(fs::path(MERIVANE_BUNDLE) / "Contents" / "MacOS" / "Merivane", opener, dir, config, errors), 0);
    ASSERT_TRUE(WaitForLines(record, 1));
    EXPECT_EQ(Lines(record), std::vector<std::string>{kPortal});
    const std::vector<std::string> said = Lines(errors);
    const std::string typo = "Merivane: " + config.string() + ":2: \"web.openr\" is not a setting";
    const std::string noLine = "Merivane: " + config.string() + ":3: not a \"key = value\" line";
    EXPECT_EQ(std::count(said.begin(), said.end(), typo), 1) << ::testing::PrintToString(said);
    EXPECT_EQ(std::count(said.begin(), said.end(), noLine), 1) << ::testing::PrintToString(said);
    // The warnings come first, before anything else the program says.
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[0], typo);
    for (const auto &line : said) {
        EXPECT_EQ(line.find("/bin/false"), std::string::npos) << line;
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    }
    fs::remove_all(dir);
}

} // namespace
