/*
 * Tests the opener from three sides: which texts count as absolute URLs, what a Recorder sees of
 * OpenUrl and OpenPath, and how a real script started as the opener receives its argument.
 * Refusals and missing paths must not reach the hook. A hook that answers false gives CannotStart,
 * although the address is still recorded. The script reports its argument count, each argument,
 * and whether a descriptor of the test process is still open inside it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/shell/shell.h"

using namespace corvex::shell;
using namespace std::chrono_literals;

// A scheme has to start with a letter, so a text beginning with '-' is never accepted. The opener
// therefore cannot read an address as one of its options.
TEST(Shell, OnlyAbsoluteUrlsPass) {
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"http://cam.test/setup", true},
        {"https://h:8080/a?b=c&d=$(e);f", true},
        {"mailto:someone@example.com", true},
        {"x-my.app+1:thing", true},
        {"www.example.com", false},        // no scheme
        {"/etc/passwd", false},
        {"", false},
        {":nothing", false},
        {"http:", false},                  // nothing after the scheme
        {"1http://h", false},              // scheme starts with a digit
        {"-h:x", false},                   // would read as an option
        {"--help", false},
        {"ht tp://h", false},
        {"http://h/a b", false},           // blank
        {"http://h/\n--x", false},         // control character
        {"http://h/\x7f", false},
        {"h_t://x", false},
    };
    for (const Case &c : cases) EXPECT_EQ(IsAbsoluteUrl(c.text), c.ok) << c.text;
}

TEST(Shell, RecorderSeesWhatWouldOpenAndRefusalsNeverReachIt) {
    Recorder r;
    EXPECT_EQ(OpenUrl(r.Config(), "http://a.test/"), OpenResult::Opened);
    EXPECT_EQ(OpenUrl(r.Config(), "a.test"), OpenResult::Refused);
    EXPECT_EQ(OpenPath(r.Config(), "relative/dir"), OpenResult::Refused);
    EXPECT_EQ(OpenPath(r.Config(), "/no/such/place-here"), OpenResult::NotFound);
    EXPECT_EQ(OpenPath(r.Config(), "/"), OpenResult::Opened);
    EXPECT_EQ(OpenUrl(r.Config(false), "http://b.test/"), OpenResult::CannotStart);
    EXPECT_EQ(r.Opened(), (std::vector<std::string>{"http://a.test/", "/", "http://b.test/"}));
}

namespace {
// Returns the file's contents, or an empty string when it cannot be read.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

TEST(Shell, OpenerGetsTheAddressAsItsOneArgumentAndNoneOfOurDescriptors) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("shell-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The script writes its report to "opened" and then touches "done", so seeing "done" means the
    // report is complete.
    std::string script = dir / "opener", out = dir / "opened", done = dir / "done";
    // A descriptor of ours that is not close-on-exec.
    int fd = ::open((dir / "held").c_str(), O_WRONLY | O_CREAT, 0600);
    // At least 3, so it is none of 0-2, the only descriptors the opener may inherit.
    ASSERT_GE(fd, 3);
    // For each argument, the script prints a line in brackets, and it prints "leaked" if the
    // test's descriptor number is open in its own /proc fd table.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done;"
                          << " if [ -e /proc/$$/fd/" << fd << " ]; then echo leaked; fi; } > " << out
                          << "\ntouch " << done << "\n";
    ::chmod(script.c_str(), 0755);

    OpenerConfig config;
    config.command = script;
    // The address holds ';', ${IFS}, $(...), '|' and backquotes. A shell would act on all of them,
    // but here they must arrive as plain characters.
    const std::string url = "http://h.test/a;touch${IFS}pwned&b=$(id)|c`x`";
    ASSERT_EQ(OpenUrl(config, url), OpenResult::Opened);
    // The opener is a process of its own: the limit only ends a hang.
    auto until = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(done) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    // Exactly one argument, equal to the address character for character, and no "leaked" line.
    EXPECT_EQ(ReadAll(out), "1\n[" + url + "]\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    ::close(fd);

    // A command that does not exist is reported as CannotStart by OpenUrl itself.
    config.command = (dir / "missing").string();
    EXPECT_EQ(OpenUrl(config, "http://h.test/"), OpenResult::CannotStart);
    fs::remove_all(dir);
}
