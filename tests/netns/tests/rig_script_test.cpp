// The rig script from outside: it passes the command's status and its
// variables on, tears down after the command, a signal or its time-out, and
// lists gtest cases without a network.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/netns/netns_guard.h"

namespace {

struct Run {
    int status = -1;
    std::string out;
};

// Runs the rig with a shell command (the rig's arguments are ours: no user input).
Run RunRig(const std::string &rigArgs, const std::string &shellCommand)
{
    auto outPath = std::filesystem::temp_directory_path() / ("corvex-rig-test-" + std::to_string(getpid()));
    std::string cmd = std::string(CORVEX_RIG_PATH) + " " + rigArgs + " -- sh -c '" + shellCommand + "' > " +
                      outPath.string() + " 2>&1";
    Run r;
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(outPath);
    r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(outPath);
    return r;
}

bool NamespaceExists(const std::string &name)
{
    return !name.empty() && std::filesystem::exists("/run/netns/" + name);
}

std::string Line(const std::string &text, int n)
{
    std::size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = text.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace

TEST(RigScript, PassesStatusAndVariablesAndTearsDown)
{
    auto r = RunRig("run --links 3", "echo $CORVEX_RIG_PC_NS; echo $CORVEX_RIG_CAM_NS; "
                                     "echo $CORVEX_RIG $CORVEX_RIG_LINKS; exit 7");
    EXPECT_EQ(r.status, 7) << r.out;
    std::string pc = Line(r.out, 0), cam = Line(r.out, 1);
    EXPECT_EQ(pc.rfind("corvex-pc-", 0), 0u) << r.out;
    EXPECT_EQ(cam.rfind("corvex-cam-", 0), 0u) << r.out;
    EXPECT_EQ(Line(r.out, 2), "1 3");
    EXPECT_FALSE(NamespaceExists(pc));
    EXPECT_FALSE(NamespaceExists(cam));
}

TEST(RigScript, TimeOutStopsTheCommandAndTearsDown)
{
    // The command would run 120 s on its own; the rig's time-out stops it
    // after 1 s (TERM, KILL 3 s later).
    auto start = std::chrono::steady_clock::now();
    auto r = RunRig("run --timeout 1", "echo $CORVEX_RIG_PC_NS; sleep 120");
    EXPECT_NE(r.status, 0);
    // Tells "stopped by the time-out" from "ran to its own end": just below
    // the command's 120 s, so a busy machine's slow set-up and teardown of
    // the namespaces cannot reach it, and a command that ran out its own
    // sleep always does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(110));
    EXPECT_NE(r.out.find("time-out"), std::string::npos) << r.out;
    EXPECT_FALSE(NamespaceExists(Line(r.out, 0)));
}

TEST(RigScript, ListsTestsWithoutANetwork)
{
    auto r = RunRig("run", "echo ${CORVEX_RIG:-none}; exit 0' --gtest_list_tests '");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Line(r.out, 0), "none");
}

TEST(RigGuard, RefusesTheHostNamespace)
{
    EXPECT_NE(corvex::rig::NamespaceRefusal(), "");
}
