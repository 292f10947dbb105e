// The simulated camera outside the rig: its scenario reader, its log lines,
// and its refusal to run on the host's network.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <filesystem>
#include <fstream>

#include "tests/camera/simcam_log.h"
#include "tests/camera/simcam_scenario.h"
#include "tests/camera/simcam_text.h"

// environ is passed to posix_spawn below, so the simulated camera gets this test's environment.
extern char **environ;

using namespace corvex::simcam;

TEST(SimScenario, ReadsCamerasRepliesAndEscapes)
{
    std::string error;
    // The second argument is the fallback credential. Camera a names no user or password and gets
    // "kelpo" for both, while b's bare password line gives it an empty password.
    auto sc = ParseScenario(R"(
# two cameras
camera a
address 198.18.0.10
name Caf\xc3\xa9 \\ 1
reply search text="a\rb c" delay=5
reply search silence
stream_fps 5
camera b
address 192.0.2.7
mac 02:11:22:33:44:55
password
wifi yes
device_text raw\r\x01
reply cloud_bind info=3 from=192.0.2.8 fault=nonul
)",
                            "kelpo", &error);
    // On failure the parser fills error, and the assertion prints it.
    ASSERT_TRUE(sc) << error;
    ASSERT_EQ(sc->cameras.size(), 2u);
    const auto &a = sc->cameras[0];
    EXPECT_EQ(a.name, "Caf\xc3\xa9 \\ 1");
    EXPECT_EQ(a.user, "kelpo");
    EXPECT_EQ(a.password, "kelpo");
    EXPECT_EQ(a.link, 0);
    // Two reply search lines stack in file order: the first keeps its text with the escaped \r and
    // its delay, and the second is silent.
    ASSERT_EQ(a.replies.at("search").size(), 2u);
    EXPECT_EQ(a.replies.at("search")[0].text, "a\rb c");
    EXPECT_EQ(a.replies.at("search")[0].delayMs, 5);
    EXPECT_TRUE(a.replies.at("search")[1].silence);
    // Without a device_text line the text is built from the camera's fields, joined by \r. Since
    // no mac line is given, the expected MAC ends in the address bytes in hex: C6:12:00:0A for
    // 198.18.0.10.
    EXPECT_EQ(a.DeviceText(), "Caf\xc3\xa9 \\ 1\r02:C0:C6:12:00:0A\r198.18.0.10\r1\r0\r80");
    const auto &b = sc->cameras[1];
    EXPECT_EQ(b.password, "");
    // A device_text line replaces the built text entirely, with escapes decoded, so \x01 arrives
    // as one byte.
    EXPECT_EQ(b.DeviceText(), "raw\r\x01");
    EXPECT_EQ(b.replies.at("cloud_bind")[0].fault, Fault::NoNul);
    // Lines of other services are kept for them.
    ASSERT_EQ(sc->extra.size(), 1u);
    // The extra entry keeps the camera the line came under and its key, so the line's owner can
    // find it again.
    EXPECT_EQ(sc->extra[0].camera, "a");
    EXPECT_EQ(sc->extra[0].key, "stream_fps");
    // Both camera addresses and the "from" address need a home on link 0.
    auto addrs = ScenarioAddresses(*sc);
    // Each address comes paired with its link, and the from address of b's cloud_bind reply is the
    // third entry.
    ASSERT_EQ(addrs.size(), 3u);
    EXPECT_EQ(Ipv4Text(addrs[2].first), "192.0.2.8");
}

TEST(SimScenario, ReadsStateKeysAndReplyOptions)
{
    std::string error;
    // wifi_password takes a network and a password, each quoted when it holds a space;
    // wifi_check_pending takes a count or never.
    auto sc = ParseScenario(R"(
camera a
address 198.18.0.10
wifi_password Home s3cret
wifi_password "Neighbour 5G" "pass word"
wifi_check_pending 3
move_to 198.18.0.20
move_on wifi_check 2
move_keep_old yes
reply login sub=0x12 code=1 type=3 cut=20 repeat=2 apply=no
reply login also from=198.18.0.99 delay=100
reply internet info=1 count=3
reply search fault=undecryptable
reply wifi_scan info=1 delay=200 every=1500
camera b
address 198.18.0.11
wifi_check_pending never
)",
                            "kelpo", &error);
    ASSERT_TRUE(sc) << error;
    const auto &a = sc->cameras[0];
    EXPECT_EQ(a.wifiPasswords, (std::map<std::string, std::string>{{"Home", "s3cret"}, {"Neighbour 5G", "pass word"}}));
    EXPECT_EQ(a.wifiCheckPending, 3);
    EXPECT_EQ(a.moveTo, ParseIpv4("198.18.0.20"));
    // move_on wifi_check 2 gives both the event and a count of 2.
    EXPECT_EQ(a.moveOn, CameraConfig::MoveOn::WifiCheck);
    EXPECT_EQ(a.moveOnCount, 2);
    EXPECT_TRUE(a.moveKeepOld);
    // login collects two entries. The first carries every numeric option, with cut held unsigned,
    // and the second is flagged also.
    const auto &login = a.replies.at("login");
    ASSERT_EQ(login.size(), 2u);
    EXPECT_EQ(login[0].subType, 0x12);
    EXPECT_EQ(login[0].code, 1);
    EXPECT_EQ(login[0].type, 3);
    EXPECT_EQ(login[0].cut, 20u);
    EXPECT_EQ(login[0].repeat, 2);
    EXPECT_EQ(login[0].apply, false);
    EXPECT_FALSE(login[0].also);
    EXPECT_TRUE(login[1].also);
    // count=3 expands one reply line into three entries.
    EXPECT_EQ(a.replies.at("internet").size(), 3u);
    EXPECT_EQ(a.replies.at("search")[0].fault, Fault::Undecryptable);
    // every defaults to 0 when a reply line leaves it out.
    EXPECT_EQ(a.replies.at("search")[0].everyMs, 0);
    EXPECT_EQ(a.replies.at("wifi_scan")[0].delayMs, 200);
    EXPECT_EQ(a.replies.at("wifi_scan")[0].everyMs, 1500);
    // Camera b shows the defaults: never is stored as -1, and with no move_on line moveOn is
    // WifiJoined.
    EXPECT_EQ(sc->cameras[1].wifiCheckPending, -1);
    EXPECT_EQ(sc->cameras[1].moveOn, CameraConfig::MoveOn::WifiJoined);
    // The camera side needs the address it moves to.
    auto addresses = ScenarioAddresses(*sc);
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), std::make_pair(*ParseIpv4("198.18.0.20"), 0)),
              addresses.end());
    // WifiNetworks splits entries at \r and splits name from security at \n. The empty entry
    // between \r\r is dropped, and C, which has no \n, gets an empty security.
    EXPECT_EQ(WifiNetworks("A\nWPA2-PSK\r\rB\nNone\rC"),
              (std::vector<std::pair<std::string, std::string>>{{"A", "WPA2-PSK"}, {"B", "None"}, {"C", ""}}));
}

// The guide names what each camera takes: the password it checks, the Wi-Fi
// passwords it checks (an open network, or a secured one without a password
// given, takes any), any cloud account unless scripted or bound already.
TEST(SimScenario, GuideSaysWhatEachCameraTakes)
{
    std::string error;
    // Each camera takes one branch of the guide. hall gives a password and one Wi-Fi password;
    // plain omits its password and is cloud-bound; odd has its own user, escapes and network list;
    // empty has an empty password; scripted scripts login, Wi-Fi and cloud.
    auto sc = ParseScenario(R"(
camera hall
address 198.18.0.10
name Hall
password hall-1
wifi_password Corvex-Home home-wifi-1
camera plain
address 198.18.0.12
cloud yes
camera odd
address 198.18.0.13
name Caf\xc3\xa9
user admin
password a\rb
wifi_list Open\nNone\rLocked\nWPA2-PSK
wifi_password Open x
wifi_password Locked "l 1"
wifi_password Elsewhere y
reply cloud_register text=1008
camera empty
address 198.18.0.14
password
camera scripted
address 198.18.0.15
reply login info=1
reply wifi_set info=1
reply cloud info=1
reply cloud_bind text=OK
)",
                            "kelpo", &error);
    ASSERT_TRUE(sc) << error;
    // hall's other networks show as taking any password because only Corvex-Home has one. odd's
    // Elsewhere password is left out because Elsewhere is not in its wifi_list. A password with a
    // space is quoted, and \r is written back as an escape.
    EXPECT_EQ(SetupGuide(*sc, "kelpo"), "Hall (198.18.0.10): camera password hall-1\n"
                                        "  Wi-Fi Corvex-Home: password home-wifi-1\n"
                                        "  Wi-Fi Corvex-Guest, Neighbour 5G: any password\n"
                                        "  cloud: takes any new account (sign-up) and any account (sign-in)\n"
                                        "plain (198.18.0.12): the factory password (the wizards log in by themselves)\n"
                                        "  Wi-Fi: any network of its list, any password\n"
                                        "  cloud: bound to an account already\n"
                                        "Caf\xc3\xa9 (198.18.0.13): user admin, password a\\rb\n"
                                        "  Wi-Fi Locked: password \"l 1\"\n"
                                        "  Wi-Fi Open: any password\n"
                                        "  cloud: answered as its reply cloud_register lines say\n"
                                        "empty (198.18.0.14): an empty camera password\n"
                                        "  Wi-Fi: any network of its list, any password\n"
                                        "  cloud: takes any new account (sign-up) and any account (sign-in)\n"
                                        "scripted (198.18.0.15): login answered as its reply login lines say\n"
                                        "  Wi-Fi: set-up answered as its reply wifi_set lines say\n"
                                        "  cloud: answered as its reply cloud, reply cloud_bind lines say\n");
}

TEST(SimScenario, RefusesMistakesWithTheirLine)
{
    // Each case pairs a scenario text with a fragment the error must contain; line numbers count
    // from 1 at the first line of the text.
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"", "no camera"},
        {"address 198.18.0.10", "line 1: address belongs to a camera"},
        {"camera a", "has no address"},
        {"camera a b\naddress 198.18.0.10", "line 1: a camera id"},
        {"camera a\naddress 198.18.0.1", "line 2: address takes"},
        {"camera a\naddress 255.255.255.255", "line 2: address takes"},
        {"camera a\naddress 198.18.0.300", "line 2: address takes"},
        {"camera a\naddress 198.18.0.10\ncamera b\naddress 198.18.0.10", "share the address"},
        {"camera a\naddress 198.18.0.10\ncamera a\naddress 198.18.0.11", "line 3: two cameras"},
        {"camera a\naddress 198.18.0.10\nreply hello", "line 3: unknown reply kind"},
        {"camera a\naddress 198.18.0.10\nreply login info=256", "line 3: info"},
        {"camera a\naddress 198.18.0.10\nreply login text=\"abc", "line 3: a quote"},
        {"camera a\naddress 198.18.0.10\nreply login text=\\q", "line 3: unknown escape"},
        {"camera a\naddress 198.18.0.10\nname \\x4", "line 3: \\x needs"},
        {"camera a\naddress 198.18.0.10\nwifi maybe", "line 3: wifi takes"},
        {"camera a\naddress 198.18.0.10\nname x\nname y", "line 4: name given twice"},
        {"camera a\naddress 198.18.0.10\nreply login also", "line 3: also joins"},
        {"camera a\naddress 198.18.0.10\nreply login sub=0x100", "line 3: sub takes"},
        {"camera a\naddress 198.18.0.10\nreply login count=0", "line 3: count takes"},
        {"camera a\naddress 198.18.0.10\nreply login apply=maybe", "line 3: apply takes"},
        {"camera a\naddress 198.18.0.10\nreply login every=5", "line 3: every takes"},
        {"camera a\naddress 198.18.0.10\nreply login every=soon", "line 3: every takes"},
        {"camera a\naddress 198.18.0.10\nwifi_password Home", "line 3: wifi_password takes"},
        {"camera a\naddress 198.18.0.10\nwifi_check_pending soon", "line 3: wifi_check_pending takes"},
        {"camera a\naddress 198.18.0.10\nmove_to 198.18.0.1", "line 3: move_to takes"},
        {"camera a\naddress 198.18.0.10\nmove_on search", "line 3: move_on takes"},
        {"camera a\naddress 198.18.0.10\nmove_on wifi_set 3", "line 3: move_on takes"},
        {"camera a\naddress 198.18.0.10\nmove_to 198.18.0.10", "moves to an address already taken"},
        {"camera a\naddress 198.18.0.10\ncamera b\naddress 198.18.0.11\nmove_to 198.18.0.10",
         "moves to an address already taken"},
    };
    // Both checks run for every case, so a parse that fails with the wrong message is caught as
    // well as one that succeeds.
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(ParseScenario(c.text, "kelpo", &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(SimLog, LinesReadBackAsWritten)
{
    // The length argument keeps the embedded NUL and the 0xff byte, which a C-string constructor
    // would cut off at the NUL.
    const std::string payload("dev_name A b\r\n\\\0\xff", 17);
    auto line = FormatLogLine("in",
                              {{"t", "1.5"}, {"src", "198.18.0.1:61000"}, {"dst", "255.255.255.255:1068"},
                               {"cam", "a,b"}, {"kind", "rename"}, {"type", "1"}, {"sub", "0x00"},
                               {"pktid", "7"}, {"len", "44"}, {"verdict", "bad-digest"}},
                              payload);
    // A log entry must stay on one line even though its payload holds \r\n.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto e = ParseLogLine(line);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->dir, "in");
    // src and dst are split into address and port, cam splits at commas, and sub "0x00" reads as
    // hex to 0.
    EXPECT_EQ(e->src, "198.18.0.1");
    EXPECT_EQ(e->srcPort, 61000);
    EXPECT_EQ(e->dst, "255.255.255.255");
    EXPECT_EQ(e->cameras, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e->type, 1);
    EXPECT_EQ(e->subType, 0);
    EXPECT_EQ(e->pktId, 7);
    EXPECT_EQ(e->length, 44u);
    EXPECT_EQ(e->verdict, "bad-digest");
    // The payload reads back byte for byte, while Text() ends at the embedded NUL.
    EXPECT_EQ(e->payload, payload);
    EXPECT_EQ(e->Text(), "dev_name A b\r\n\\");
    // A comment line and a line missing most fields both yield no entry.
    EXPECT_FALSE(ParseLogLine("# comment"));
    EXPECT_FALSE(ParseLogLine("in src=x"));
}

// Outside the rig (this test runs in the host's namespace) the camera must
// stop before it opens any socket.
TEST(SimCameraProgram, RefusesToRunOutsideTheRig)
{
    // The pid in the directory name keeps concurrent runs of this test apart.
    auto dir = std::filesystem::temp_directory_path() / ("corvex-simcam-refuse-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto scenario = (dir / "s.txt").string();
    auto log = (dir / "kesl.log").string();
    auto err = (dir / "stderr.txt").string();
    std::ofstream(scenario) << "camera a\naddress 198.18.0.10\n";

    // CORVEX_SIMCAM_PATH comes from the build. posix_spawn does not search PATH, so it must name
    // the program's path itself.
    std::vector<std::string> args = {CORVEX_SIMCAM_PATH, "--scenario", scenario, "--log", log};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The camera's stderr goes to a file so its refusal message can be read after it exits.
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must exit by itself with a nonzero status, not be ended by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream in(err);
    std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("refusing to run"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(log)); // it stopped before its log, and before any socket
    std::filesystem::remove_all(dir);
}
