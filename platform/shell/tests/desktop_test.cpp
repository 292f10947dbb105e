// The desktop folder made where it is missing, and the one line that names a
// folder that cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shell/desktop.h"

using namespace corvex::shell;
namespace fs = std::filesystem;

namespace {

// Gives the permission bits, setuid, setgid and sticky included, of what p names, following links;
// a path that stat cannot reach gives 0, so a folder that was never made fails the 0755 check
// instead of stopping the test.
unsigned Mode(const fs::path &p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Builds the cases' surroundings under root: "mine" is an existing folder whose mode is replaced
// with 0700, "file" is a plain file, "link" points at mine, and "dangling" points at "gone", which
// does not exist. Each case is checked for the result, for exactly what went to stderr, and for
// the mode of each folder it made.
TEST(ShellDesktop, MadeWhereMissingAndNamedWhereItCannotBe) {
    const fs::path root = fs::path(::testing::TempDir()) / ("desktop-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "mine");
    fs::permissions(root / "mine", fs::perms::owner_all);
    std::ofstream(root / "file") << "x";
    fs::create_directory_symlink(root / "mine", root / "link");
    fs::create_symlink(root / "gone", root / "dangling");
    // With 022, the folders the call makes are expected to come out 0755; the previous umask is
    // put back before root is removed.
    const mode_t umask = ::umask(022);  // a desktop's usual: the folders are 0755
    // The glibc name the process was started under; the expected line begins with it.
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
    // The cases run in order in one process and share root. The empty directory gives Missing and
    // prints nothing.
    for (const auto &c : cases) {
        ::testing::internal::CaptureStderr();
        const DesktopFolder result = PrepareDesktopFolder(c.dir);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.dir;
        // The line repeats the directory exactly as it was given, a trailing '/' included, and
        // ends with a newline.
        EXPECT_EQ(said, c.line.empty() ? "" : program + ": the desktop folder " + c.dir + " " + c.line + "\n");
        if (c.result == DesktopFolder::Ready) {
            EXPECT_TRUE(fs::is_directory(c.dir)) << c.dir;
        }
        for (const fs::path &p : c.made) EXPECT_EQ(Mode(p), 0755u) << p;
    }
    // "mine" was there already, so its 0700 stays; the call does not change the mode of an
    // existing folder.
    EXPECT_EQ(Mode(root / "mine"), 0700u);
    // The dangling link's target was not created through the link.
    EXPECT_FALSE(fs::exists(root / "gone"));
    ::umask(umask);
    fs::remove_all(root);
}
