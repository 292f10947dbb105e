// scripts/demo's arguments: its usage and a missing scenario file stop it
// before anything is installed or built. It runs in a copy of the tree
// without build/, whose install-deps, build and rig are stubs that write down
// that they ran; nothing needs root or a network.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteScript(const fs::path &path, const std::string &text)
{
    std::ofstream(path) << "#!/bin/sh\n" << text;
    fs::permissions(path, fs::perms::owner_all);
}

std::string FirstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

const char kUsage[] = "usage: ./scripts/demo [SCENARIO] [--walk]";

struct Case {
    const char *name;
    const char *args;
    int status;
    const char *out;  // stdout's first line ("" : stdout stays empty)
    const char *err;  // what stderr holds ("" : it stays empty)
    bool goesOn;      // installs, builds and starts the rig
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << "scripts/demo " << c.args;
}

const Case kCases[] = {
    {"Help", "--help", 0, kUsage, "", false},
    {"ShortHelp", "-h", 0, kUsage, "", false},
    {"UnknownOption", "--bogus", 2, "", kUsage, false},
    {"UnknownOptionAfterAScenario", "cams.txt --bogus", 2, "", "--bogus", false},
    {"MissingScenario", "no-such-cams.txt", 2, "", "no-such-cams.txt", false},
    {"MissingScenarioWithWalk", "--walk no-such-cams.txt", 2, "", "no-such-cams.txt", false},
    // A scenario that is there, and --walk, reach the demo inside the rig.
    {"ScenarioAndWalk", "cams.txt --walk", 0, "", "", true},
};

class DemoScript : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "corvex-demo-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "tests");
        fs::copy(fs::path(CORVEX_ROOT_PATH) / "scripts", root_ / "scripts", fs::copy_options::recursive);
        fs::copy(fs::path(CORVEX_ROOT_PATH) / "tests/netns", root_ / "tests/netns", fs::copy_options::recursive);
        // build/release is where the demo looks for the programs.
        WriteScript(root_ / "scripts/install-deps", "echo install-deps >>\"" + Calls() + "\"\n");
        WriteScript(root_ / "scripts/build",
                    "echo build \"$@\" >>\"" + Calls() + "\"\nmkdir -p \"" + (root_ / "build/release").string() + "\"\n");
        WriteScript(root_ / "tests/netns/rig", "echo rig \"$@\" >>\"" + Calls() + "\"\n");
        std::ofstream(root_ / "cams.txt") << "camera hall\naddress 198.18.0.10\n";
    }

    void TearDown() override { fs::remove_all(root_); }

    std::string Calls() const { return (root_ / "calls").string(); }

    // Runs ./scripts/demo from the copy's top (the arguments are the table's).
    int Demo(const std::string &args)
    {
        std::string cmd = "cd '" + root_.string() + "' && env -u DISPLAY ./scripts/demo " + args + " >out 2>err";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    fs::path root_;
};

TEST_P(DemoScript, StopsOrGoesOnAsItsArgumentsSay)
{
    const Case &c = GetParam();
    EXPECT_EQ(Demo(c.args), c.status);
    std::string out = Slurp(root_ / "out"), err = Slurp(root_ / "err");
    std::string calls = Slurp(Calls());
    if (*c.out) {
        EXPECT_EQ(FirstLine(out), c.out) << out;
        // One line on each argument follows.
        EXPECT_NE(out.find("\n  SCENARIO "), std::string::npos) << out;
        EXPECT_NE(out.find("\n  --walk "), std::string::npos) << out;
    } else {
        EXPECT_EQ(out, "");
    }
    if (*c.err) {
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, "");
    }
    if (c.goesOn) {
        std::string r = root_.string();
        EXPECT_EQ(calls, "install-deps\nbuild release demo_programs\nrig run --timeout 300 -- " + r +
                             "/tests/netns/demo --inside " + r + "/build/release " + r + "/cams.txt yes no\n");
    } else {
        EXPECT_EQ(calls, "") << "nothing is installed or built";
        EXPECT_FALSE(fs::exists(root_ / "build"));
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, DemoScript, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &p) { return std::string(p.param.name); });

} // namespace
