#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/text/codepage.h"
#include "settings/settings.h"

namespace {

using corvex::Settings;

std::string WriteFile(const std::string &name, const std::string &text)
{
    auto path = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
    std::ofstream(path) << text;
    return path.string();
}

TEST(Settings, LayersWinInOrder)
{
    std::string sys = WriteFile("sys", "# shipped\nkesl.payload_key = 00112233445566778899aabbccddeeff\n"
                                       "camera.default_credential = kelpo\ntext.codepage = CP1252\n");
    std::string user = WriteFile("user", "text.codepage=GBK\n  web.opener =  /bin/echo  \nnot a line\n");
    Settings s = Settings::Load({{sys, user, "/nonexistent/file"}, {{"CORVEX_CAMERA_DEFAULT_CREDENTIAL", "other"}}});
    EXPECT_EQ(s.String(corvex::keys::kCodePage), "GBK");
    EXPECT_EQ(s.String(corvex::keys::kOpener), "/bin/echo");
    EXPECT_EQ(s.DefaultCredential(), "other");
    auto key = s.PayloadKey();
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[0], 0x00);
    EXPECT_EQ((*key)[15], 0xff);
    ASSERT_EQ(s.Warnings().size(), 1u);
    EXPECT_NE(s.Warnings()[0].find(":3:"), std::string::npos);
    std::remove(sys.c_str());
    std::remove(user.c_str());
}

TEST(Settings, SecretsAreNotBuiltIn)
{
    Settings s = Settings::Load({});
    EXPECT_FALSE(s.PayloadKey());
    EXPECT_FALSE(s.DefaultCredential());
    EXPECT_EQ(s.String(corvex::keys::kCodePage), "UTF-8");
}

TEST(Settings, MissingOrMalformedPayloadKeyIsRefusedWithAMessage)
{
    for (const char *bad : {"", "0011", "zz112233445566778899aabbccddeeff", "00112233445566778899aabbccddeeff00"}) {
        Settings s = Settings::Load({{}, {{"CORVEX_KESL_PAYLOAD_KEY", bad}}});
        std::string error;
        EXPECT_FALSE(s.PayloadKey(&error)) << '"' << bad << '"';
        EXPECT_NE(error.find("kesl.payload_key"), std::string::npos) << '"' << bad << '"';
    }
    std::string error;
    EXPECT_FALSE(Settings::Load({}).PayloadKey(&error));
    EXPECT_NE(error.find("kesl.payload_key"), std::string::npos);
    error.clear();
    EXPECT_TRUE(Settings::Load({{}, {{"CORVEX_KESL_PAYLOAD_KEY", "00112233445566778899AABBCCDDEEFF"}}}).PayloadKey(&error));
    EXPECT_EQ(error, "");
}

TEST(Settings, InstallingHandsThePlatformItsCodePage)
{
    Settings gbk = Settings::Load({{}, {{"CORVEX_TEXT_CODEPAGE", "GBK"}}});
    Settings::Install(gbk);
    EXPECT_EQ(corvex::text::AnsiCodePage(), "GBK");
    Settings::Install(Settings::Load({}));
    EXPECT_EQ(corvex::text::AnsiCodePage(), "UTF-8");
}

TEST(Settings, ShippedFileHoldsTheSecrets)
{
    // The build copies the shipped file beside the test programs.
    Settings s = Settings::Load(Settings::StandardSources());
    EXPECT_TRUE(s.PayloadKey());
    EXPECT_EQ(s.DefaultCredential(), "kelpo");
}

} // namespace

// The desktop folder: the setting, else the XDG folder (environment, then the
// user's folder list with $HOME), else ~/Desktop.
TEST(Settings, DesktopFolderFollowsTheXdgFolderList)
{
    auto dir = std::filesystem::temp_directory_path() / ("xdg" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("HOME", "/home/ann", 1);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::unsetenv("XDG_DESKTOP_DIR");
    Settings s = Settings::Load({});
    EXPECT_EQ(s.DesktopDir(), "/home/ann/Desktop");
    std::ofstream(dir / "user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n"
                                             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    EXPECT_EQ(s.DesktopDir(), "/home/ann/Schreibtisch");
    std::ofstream(dir / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"relative\"\n";
    EXPECT_EQ(s.DesktopDir(), "/home/ann/Desktop");
    ::setenv("XDG_DESKTOP_DIR", "/srv/desk", 1);
    EXPECT_EQ(s.DesktopDir(), "/srv/desk");
    s.Set(corvex::keys::kDesktopDir, "/tmp/mine");
    EXPECT_EQ(s.DesktopDir(), "/tmp/mine");
    std::filesystem::remove_all(dir);
}
