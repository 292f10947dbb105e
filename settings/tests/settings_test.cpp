#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

// Lines that change nothing are noted with their file and number and why;
// the value is never named. Both files of a run are numbered on their own.
TEST(Settings, LinesWithoutEffectAreNotedByFileAndLine)
{
    std::string sys = WriteFile("sysw", "# shipped\n"
                                        "\n"
                                        "camera.default_credential = kelpo\n"
                                        "kesl.payloadkey = 00112233445566778899aabbccddeeff\n");
    std::string user = WriteFile("userw", "   # an indented comment\n"
                                          "wifi.pasword = s3cret-value\n"
                                          "web.opener = /bin/echo\n"
                                          "just some words\n"
                                          "= orphan-value\n"
                                          "   =   \n"
                                          "\t\n"
                                          "Web.Opener = /bin/false\n"
                                          "text.codepage == x\n"
                                          "relay.ca.file = /etc/ca.pem\n");
    Settings s = Settings::Load({{sys, user, "/nonexistent/file"}, {}});
    const std::vector<std::string> expected = {
        sys + ":4: \"kesl.payloadkey\" is not a setting",
        user + ":2: \"wifi.pasword\" is not a setting",
        user + ":4: not a \"key = value\" line",
        user + ":5: not a \"key = value\" line",
        user + ":6: not a \"key = value\" line",
        user + ":8: \"Web.Opener\" is not a setting",
        user + ":10: \"relay.ca.file\" is not a setting",
    };
    EXPECT_EQ(s.Warnings(), expected);
    for (const auto &w : s.Warnings()) {
        EXPECT_EQ(w.find("s3cret"), std::string::npos) << w;
        EXPECT_EQ(w.find("orphan"), std::string::npos) << w;
        EXPECT_EQ(w.find("00112233"), std::string::npos) << w;
    }
    // The mistyped lines leave the defaults in force; the good ones count.
    EXPECT_FALSE(s.PayloadKey());
    EXPECT_EQ(s.String(corvex::keys::kOpener), "/bin/echo");
    EXPECT_EQ(s.DefaultCredential(), "kelpo");
    EXPECT_EQ(s.String(corvex::keys::kRelayCaFile), "");
    std::remove(sys.c_str());
    std::remove(user.c_str());
}

// Every key the system reads is a setting: a file that sets them all draws
// no warning, and each is set by its environment variable.
TEST(Settings, EveryKeyTheSystemReadsIsASetting)
{
    const char *all[] = {"kesl.payload_key", "camera.default_credential", "text.codepage", "web.opener",
                         "desktop.dir",      "cloud.portal_host",         "cloud.icon_url", "maker.web_host",
                         "relay.port",       "relay.ca_file",             "relay.default_wait"};
    std::string text;
    std::map<std::string, std::string> environment;
    for (const char *k : all) {
        text += std::string(k) + " = file\n";
        environment[Settings::EnvName(k)] = "environment";
    }
    std::string file = WriteFile("allkeys", text);
    Settings s = Settings::Load({{file}, {}});
    EXPECT_EQ(s.Warnings(), std::vector<std::string>{});
    Settings e = Settings::Load({{}, environment});
    for (const char *k : all) {
        EXPECT_EQ(s.String(k), "file") << k;
        EXPECT_EQ(e.String(k), "environment") << k;
    }
    std::remove(file.c_str());
}

// A program writes the warnings to standard error, each once, named by the
// program.
TEST(Settings, ReportWritesEachWarningOnceWithTheProgramsName)
{
    std::string file = WriteFile("report", "x\nsecret.key = hunter2\n");
    Settings saved = Settings::Get();
    Settings::Install(Settings::Load({{file}, {}}));
    ::testing::internal::CaptureStderr();
    Settings::ReportWarnings("Prog");
    Settings::ReportWarnings("Prog");
    const std::string out = ::testing::internal::GetCapturedStderr();
    Settings::Install(saved);
    EXPECT_EQ(out, "Prog: " + file + ":1: not a \"key = value\" line\n"
                   "Prog: " + file + ":2: \"secret.key\" is not a setting\n");
    std::remove(file.c_str());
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
