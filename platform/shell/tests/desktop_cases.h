// The desktop folder as the wizards' walks to Finish meet it, with the
// shortcut box ticked: a folder that is not there yet (two levels of it
// missing, or a $HOME without Desktop, as on a desktop that runs only a
// window manager), one behind a file, one on a read-only file system. Each
// case is made under a folder of the test's own; the walk runs with the
// case's environment and command, and Check() reads what it left.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvex::testing {

struct DesktopCase {
    const char *name;
    enum class Named { BySetting, ByHome } named;  // CORVEX_DESKTOP_DIR, or $HOME/Desktop
    enum class Block { None, FileInTheWay, ReadOnly } block;
};

inline const DesktopCase kDesktopCases[] = {
    {"TwoLevelsMissing", DesktopCase::Named::BySetting, DesktopCase::Block::None},
    {"HomeWithoutDesktop", DesktopCase::Named::ByHome, DesktopCase::Block::None},
    {"FileInTheWay", DesktopCase::Named::BySetting, DesktopCase::Block::FileInTheWay},
    {"ReadOnly", DesktopCase::Named::BySetting, DesktopCase::Block::ReadOnly},
};

inline std::ostream &operator<<(std::ostream &o, const DesktopCase &c) { return o << c.name; }

// For INSTANTIATE_TEST_SUITE_P: the case's name as the test's.
struct DesktopCaseName {
    std::string operator()(const ::testing::TestParamInfo<DesktopCase> &info) const { return info.param.name; }
};

class DesktopPlace {
public:
    // Makes what the case needs under root (which must exist).
    DesktopPlace(const DesktopCase &c, const std::filesystem::path &root) : case_(c), root_(root) {
        namespace fs = std::filesystem;
        // Folders are made 0755 less the umask: a desktop's usual umask.
        ::umask(022);
        switch (c.block) {
        case DesktopCase::Block::None:
            if (c.named == DesktopCase::Named::ByHome) {
                fs::create_directories(root / "home");
                made_ = {root / "home" / "Desktop"};
            } else {
                made_ = {root / "made", root / "made" / "Desktop"};
            }
            folder_ = made_.back();
            break;
        case DesktopCase::Block::FileInTheWay:
            std::ofstream(root / "in-the-way") << "a file";
            folder_ = root / "in-the-way" / "Desktop";
            reason_ = "cannot be made: Not a directory";
            break;
        case DesktopCase::Block::ReadOnly:
            folder_ = root / "read-only";
            fs::create_directories(folder_);
            reason_ = "cannot be written: Read-only file system";
            break;
        }
    }

    std::filesystem::path Folder() const { return folder_; }

    // The walk's environment: base without what could name another desktop
    // folder, and the case's own variables.
    std::vector<std::string> Environment(const std::vector<std::string> &base) const {
        const char *drop[] = {"CORVEX_DESKTOP_DIR=", "XDG_DESKTOP_DIR=", "XDG_CONFIG_HOME=", "CORVEX_CONFIG=", "HOME="};
        std::vector<std::string> env;
        for (const std::string &v : base) {
            bool keep = true;
            for (const char *name : drop) keep = keep && v.rfind(name, 0) != 0;
            if (keep) env.push_back(v);
        }
        // No user settings file, no XDG folder list.
        env.push_back("CORVEX_CONFIG=" + (root_ / "no-settings.conf").string());
        env.push_back("XDG_CONFIG_HOME=" + (root_ / "no-config").string());
        if (case_.named == DesktopCase::Named::ByHome) {
            env.push_back("HOME=" + (root_ / "home").string());
        } else {
            env.push_back("HOME=" + root_.string());
            env.push_back("CORVEX_DESKTOP_DIR=" + folder_.string());
        }
        return env;
    }

    // The walk's command: args, for the read-only case in a mount namespace
    // of its own where the folder is bound read-only onto itself.
    std::vector<std::string> Command(const std::vector<std::string> &args) const {
        if (case_.block != DesktopCase::Block::ReadOnly) return args;
        std::vector<std::string> all{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                     "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
                                     folder_.string()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    // The walk ended with status 0 either way. A folder that could be made is
    // there with mode 0755 (and the folders made above it), with the
    // shortcut in it, and nothing names it; otherwise there is no shortcut
    // and exactly one line names the folder: "<program>: the desktop folder
    // <folder> cannot be made|written: <reason>".
    void Check(int status, const std::string &output, const std::string &program, const std::string &shortcut) const {
        namespace fs = std::filesystem;
        EXPECT_EQ(status, 0) << output;
        std::vector<std::string> naming;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.find(folder_.string()) != std::string::npos) naming.push_back(line);
        if (reason_.empty()) {
            EXPECT_TRUE(fs::exists(folder_ / shortcut)) << output;
            for (const fs::path &p : made_) {
                struct stat st {};
                ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
                EXPECT_EQ(st.st_mode & 07777, 0755u) << p;
            }
            EXPECT_TRUE(naming.empty()) << output;
        } else {
            EXPECT_FALSE(fs::exists(folder_ / shortcut)) << output;
            EXPECT_EQ(naming, std::vector<std::string>{program + ": the desktop folder " + folder_.string() + " " + reason_})
                << output;
        }
    }

private:
    DesktopCase case_;
    std::filesystem::path root_, folder_;
    std::vector<std::filesystem::path> made_;  // the folders the walk is to make, outermost first
    std::string reason_;                        // empty where the folder can be made
};

} // namespace corvex::testing
