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
                                          "web_opener = /bin/false\n"
                                          "text.codepage == x\n"
                                          "relay.ca.file = /etc/ca.pem\n");
    Settings s = Settings::Load({{sys, user, "/nonexistent/file"}, {}});
    const std::vector<std::string> expected = {
        sys + ":4: \"kesl.payloadkey\" is not a setting",
        user + ":2: \"wifi.pasword\" is not a setting",
        user + ":4: not a \"key = value\" line",
        user + ":5: not a \"key = value\" line",
        user + ":6: not a \"key = value\" line",
        user + ":8: \"web_opener\" is not a setting",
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

// A file line sets a key only when it names that key exactly. A line whose
// key differs from a known one in case or in '_' for '.' is noted and changes
// nothing, and the known key's own environment variable still sets it: the
// line neither takes the variable over nor hides it.
TEST(Settings, AFileLineSetsOnlyTheKeyItNamesExactly)
{
    struct Case {
        const char *line;
        std::string_view known;   // the key the line resembles
        const char *env;          // that key's variable
        const char *note;         // what the note says after "<file>:1: "
    };
    const std::string notKeyValue = "not a \"key = value\" line";
    const Case cases[] = {
        {"web_opener = /bin/false", corvex::keys::kOpener, "CORVEX_WEB_OPENER", "\"web_opener\" is not a setting"},
        {"Web.Opener = /bin/false", corvex::keys::kOpener, "CORVEX_WEB_OPENER", nullptr},
        {"WEB_OPENER = /bin/false", corvex::keys::kOpener, "CORVEX_WEB_OPENER", nullptr},
        {"desktop_dir = /srv/file", corvex::keys::kDesktopDir, "CORVEX_DESKTOP_DIR",
         "\"desktop_dir\" is not a setting"},
        {"Desktop.Dir = /srv/file", corvex::keys::kDesktopDir, "CORVEX_DESKTOP_DIR", nullptr},
        {"relay.ca.file = /srv/file.pem", corvex::keys::kRelayCaFile, "CORVEX_RELAY_CA_FILE",
         "\"relay.ca.file\" is not a setting"},
        {"relay_ca_file = /srv/file.pem", corvex::keys::kRelayCaFile, "CORVEX_RELAY_CA_FILE",
         "\"relay_ca_file\" is not a setting"},
        {"kesl_payload_key = 00112233445566778899aabbccddeeff", corvex::keys::kPayloadKey, "CORVEX_KESL_PAYLOAD_KEY",
         "\"kesl_payload_key\" is not a setting"},
        {"Camera.Default_Credential = file", corvex::keys::kDefaultCredential, "CORVEX_CAMERA_DEFAULT_CREDENTIAL",
         nullptr},
        {"text_codepage = GBK", corvex::keys::kCodePage, "CORVEX_TEXT_CODEPAGE", "\"text_codepage\" is not a setting"},
    };
    const Settings defaults = Settings::Load({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = WriteFile("exact", std::string(c.line) + "\n");
        const std::string note = file + ":1: " + (c.note ? std::string(c.note) : notKeyValue);
        // The file alone: noted, nothing set, the known key as by default.
        Settings s = Settings::Load({{file}, {}});
        EXPECT_EQ(s.Warnings(), std::vector<std::string>{note});
        EXPECT_EQ(s.Value(c.known), defaults.Value(c.known));
        EXPECT_EQ(Settings::EnvName(c.known), c.env);
        std::string named = c.line;
        named = named.substr(0, named.find(' '));
        EXPECT_FALSE(s.Value(named)) << named;
        // With the known key's variable: the variable sets the key.
        Settings e = Settings::Load({{file}, {{c.env, "from-the-environment"}}});
        EXPECT_EQ(e.Warnings(), std::vector<std::string>{note});
        EXPECT_EQ(e.Value(c.known), "from-the-environment");
        EXPECT_FALSE(e.Value(named)) << named;
        // The same line beside the exact one: the exact one counts.
        const std::string both = WriteFile("exact2", std::string(c.known) + " = exact\n" + c.line + "\n");
        Settings b = Settings::Load({{both}, {}});
        EXPECT_EQ(b.Value(c.known), "exact");
        EXPECT_EQ(b.Warnings().size(), 1u);
        Settings be = Settings::Load({{both}, {{c.env, "from-the-environment"}}});
        EXPECT_EQ(be.Value(c.known), "from-the-environment");
        std::remove(file.c_str());
        std::remove(both.c_str());
    }
    // A variable that only folds to a known key is not that key's variable.
    Settings v = Settings::Load({{}, {{"CORVEX_web_opener", "/bin/false"}, {"CORVEX_Desktop_Dir", "/srv/x"}}});
    EXPECT_EQ(v.Value(corvex::keys::kOpener), defaults.Value(corvex::keys::kOpener));
    EXPECT_FALSE(v.Value(corvex::keys::kDesktopDir));
}

// A line whose text before the first '=' is no key (a blank inside it, or a
// character no key has: keys are lower-case letters, digits, '.' and '_') is
// noted as no "key = value" line, and the note holds nothing of the line:
// what stands before the '=' may be part of a password.
TEST(Settings, ANoteOnALineWithoutAKeyHoldsNothingOfIt)
{
    struct Case {
        const char *line;
        std::vector<std::string> secrets;  // parts of the line the note must not hold
    };
    const Case cases[] = {
        {"camera.default_credential: top=secret", {"top", "secret", "credential"}},
        {"camera.default_credential top=secret", {"top", "secret", "credential"}},
        {"kesl.payload_key\t00112233445566778899aabbccddeeff = 1", {"payload", "0011", "aabb"}},
        {"Password: Hunter2 = Hunter2", {"Password", "Hunter2"}},
        {"pa55w0rd! = x", {"pa55w0rd"}},
        {"s3cr3t-t0k3n=", {"s3cr3t", "t0k3n"}},
        {"sekr\x01t = x", {"sekr"}},
        {"gehe\xc3\xafm = x", {"gehe"}},
        {"wifi password = 12345678", {"wifi", "password", "12345678"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string file = WriteFile("nokey", std::string(c.line) + "\n");
        Settings s = Settings::Load({{file}, {}});
        // The note is exactly the file, the line's number and why.
        const std::string note = file + ":1: not a \"key = value\" line";
        EXPECT_EQ(s.Warnings(), std::vector<std::string>{note});
        for (const auto &secret : c.secrets) EXPECT_EQ(s.Warnings()[0].find(secret), std::string::npos) << secret;
        EXPECT_FALSE(s.DefaultCredential());
        EXPECT_FALSE(s.PayloadKey());
        std::remove(file.c_str());
    }
    // The first '=' ends the key: a key named exactly takes the rest as its
    // value, '=' and ':' and all, without a note.
    const std::string file = WriteFile("nokey", "camera.default_credential=kelpo:top=secret\n");
    Settings s = Settings::Load({{file}, {}});
    EXPECT_EQ(s.Warnings(), std::vector<std::string>{});
    EXPECT_EQ(s.DefaultCredential(), "kelpo:top=secret");
    std::remove(file.c_str());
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
// program; a line without a key is reported without any of its text.
TEST(Settings, ReportWritesEachWarningOnceWithTheProgramsName)
{
    std::string file = WriteFile("report", "x\nsecret.key = hunter2\ncamera.default_credential: top=s3cr3t\n");
    Settings saved = Settings::Get();
    Settings::Install(Settings::Load({{file}, {}}));
    ::testing::internal::CaptureStderr();
    Settings::ReportWarnings("Prog");
    Settings::ReportWarnings("Prog");
    const std::string out = ::testing::internal::GetCapturedStderr();
    Settings::Install(saved);
    EXPECT_EQ(out, "Prog: " + file + ":1: not a \"key = value\" line\n"
                   "Prog: " + file + ":2: \"secret.key\" is not a setting\n"
                   "Prog: " + file + ":3: not a \"key = value\" line\n");
    for (const char *part : {"hunter2", "credential", "top", "s3cr3t"})
        EXPECT_EQ(out.find(part), std::string::npos) << part;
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
