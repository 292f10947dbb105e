// The desktop folder made where it is missing, and the one line that names a
// folder that cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/desktop.h"

using namespace corvex::shell;
namespace fs = std::filesystem;

namespace {

// What the call wrote on stderr.
template <typename F>
std::string Stderr(F call) {
    const fs::path file = fs::path(::testing::TempDir()) / ("desktop-stderr-" + std::to_string(::getpid()));
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE *out = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(out), 2);
    call();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(out);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(file);
    return text.str();
}

unsigned Mode(const fs::path &p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(ShellDesktop, MadeWhereMissingAndNamedWhereItCannotBe) {
    const fs::path root = fs::path(::testing::TempDir()) / ("desktop-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "mine");
    fs::permissions(root / "mine", fs::perms::owner_all);
    std::ofstream(root / "file") << "x";
    fs::create_directory_symlink(root / "mine", root / "link");
    fs::create_symlink(root / "gone", root / "dangling");
    const mode_t umask = ::umask(022);  // a desktop's usual: the folders are 0755
    const std::string program = program_invocation_short_name;
    const struct {
        std::string dir;
        DesktopFolder result;
        std::string line;     // "" for none
        std::vector<fs::path> made;  // folders the call makes, mode 0755
    } cases[] = {
        {(root / "a/b/Desktop").string(), DesktopFolder::Ready, "", {root / "a", root / "a/b", root / "a/b/Desktop"}},
        {(root / "c/Desktop/").string(), DesktopFolder::Ready, "", {root / "c", root / "c/Desktop"}},
        // There already: left as it is (mode 0700 stays), through a link too.
        {(root / "mine").string(), DesktopFolder::Ready, "", {}},
        {(root / "link").string(), DesktopFolder::Ready, "", {}},
        {(root / "file/Desktop").string(), DesktopFolder::Missing, "cannot be made: Not a directory", {}},
        {(root / "file").string(), DesktopFolder::Missing, "cannot be made: Not a directory", {}},
        {(root / "dangling").string(), DesktopFolder::Missing, "cannot be made: Not a directory", {}},
        {"", DesktopFolder::Missing, "", {}},
    };
    for (const auto &c : cases) {
        DesktopFolder result{};
        const std::string said = Stderr([&] { result = PrepareDesktopFolder(c.dir); });
        EXPECT_EQ(result, c.result) << c.dir;
        EXPECT_EQ(said, c.line.empty() ? "" : program + ": the desktop folder " + c.dir + " " + c.line + "\n");
        if (c.result == DesktopFolder::Ready) {
            EXPECT_TRUE(fs::is_directory(c.dir)) << c.dir;
        }
        for (const fs::path &p : c.made) EXPECT_EQ(Mode(p), 0755u) << p;
    }
    EXPECT_EQ(Mode(root / "mine"), 0700u);
    EXPECT_FALSE(fs::exists(root / "gone"));
    ::umask(umask);
    fs::remove_all(root);
}
