// corvex-simcam: the simulated camera. See tests/camera/README.md.
//
//   corvex-simcam --scenario FILE --log FILE [--ready-fd N] [--port N]
//   corvex-simcam --scenario FILE --print-addresses
//   corvex-simcam --scenario FILE --print-guide
//   corvex-simcam --scenario FILE --check
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "settings/settings.h"
#include "tests/camera/camera_service.h"
#include "tests/camera/simcam_text.h"
#include "tests/netns/netns_guard.h"

using namespace corvex::simcam;

namespace {

// Returns 2 so that a bad command line can be told apart from a run-time failure, which Fail
// reports with 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: corvex-simcam --scenario FILE --log FILE [--ready-fd N] [--port N]\n"
                 "       corvex-simcam --scenario FILE --print-addresses | --print-guide | --check\n"
                 "Speaks KESL on UDP 1068 as the cameras of the scenario do; runs only in the\n"
                 "camera namespace of the rig (tests/netns/rig).\n");
    return 2;
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "corvex-simcam: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    corvex::Settings::ReportWarnings("corvex-simcam");
    std::string scenarioPath, logPath;
    int readyFd = -1;
    int port = KESL_CAMERA_PORT;
    bool printAddresses = false, printGuide = false, checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument by advancing i, or yields null when the option is the last
        // one; every option that takes a value turns that null into Usage.
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--scenario") {
            const char *v = value();
            if (!v) return Usage();
            scenarioPath = v;
        } else if (a == "--log") {
            const char *v = value();
            if (!v) return Usage();
            logPath = v;
        } else if (a == "--ready-fd") {
            const char *v = value();
            if (!v) return Usage();
            readyFd = std::atoi(v);
        } else if (a == "--port") {
            const char *v = value();
            if (!v) return Usage();
            // atoi gives 0 for text that is not a number, so --port abc is refused by the range
            // check just as --port 70000 is.
            port = std::atoi(v);
            if (port <= 0 || port > 65535) return Usage();
        } else if (a == "--print-addresses") {
            printAddresses = true;
        } else if (a == "--print-guide") {
            printGuide = true;
        } else if (a == "--check") {
            checkOnly = true;
        } else {
            return Usage();
        }
    }
    // A log is only required when the camera actually runs; --check, --print-addresses and
    // --print-guide need just the scenario.
    if (scenarioPath.empty() || (!printAddresses && !printGuide && !checkOnly && logPath.empty())) return Usage();

    const auto &settings = corvex::Settings::Get();
    std::string error;
    // Both settings are read before any mode is chosen, so a missing key or credential fails even
    // --check.
    auto key = corvex::Settings::Get().PayloadKey(&error);
    if (!key) return Fail(error);
    auto credential = settings.DefaultCredential();
    if (!credential) return Fail("the setting camera.default_credential is missing");

    std::ifstream in(scenarioPath, std::ios::binary);
    if (!in) return Fail("cannot read the scenario " + scenarioPath);
    std::stringstream text;
    text << in.rdbuf();
    auto scenario = ParseScenario(text.str(), *credential, &error);
    if (!scenario) return Fail(scenarioPath + ": " + error);

    // Scenario lines that no service reads are mistakes.
    std::set<std::string> claimed;
    // The allowed keys come from every registered service, so a service that registers in its own
    // source file widens what a scenario may contain without any change here.
    for (const auto &s : Services())
        for (const auto &k : s.keys) claimed.insert(k);
    for (const auto &x : scenario->extra)
        if (!claimed.count(x.key))
            return Fail(scenarioPath + ": line " + std::to_string(x.line) + ": unknown key " + x.key);

    // All three modes run before the namespace test, so they also work outside the rig; when
    // several are given, --check wins, then --print-addresses.
    if (checkOnly) return 0;
    if (printAddresses) {
        for (auto [addr, link] : ScenarioAddresses(*scenario)) std::printf("%s %d\n", Ipv4Text(addr).c_str(), link);
        return 0;
    }
    if (printGuide) {
        std::fputs(SetupGuide(*scenario, *credential).c_str(), stdout);
        return 0;
    }

    // Never on the machine's real network.
    std::string refusal = corvex::rig::NamespaceRefusal();
    // Any refusal stops the program before a log is opened or a socket is bound.
    if (!refusal.empty()) return Fail("refusing to run: " + refusal);

    LogWriter log;
    if (!log.Open(logPath, &error)) return Fail(error);
    log.Comment("corvex-simcam log: one line per datagram (in: request, out: reply); see tests/camera/README.md");

    Loop loop;
    // The cast cannot truncate, because the parse loop kept port within 1 to 65535.
    Context ctx{*scenario, loop, log, *key, *credential, static_cast<std::uint16_t>(port)};
    std::vector<std::unique_ptr<Service>> services;
    for (const auto &s : Services()) {
        // Services start in registration order, and the first one that fails ends the program; the
        // unique_ptrs destroy the services already started.
        services.push_back(s.make(ctx));
        if (!services.back()->Start(&error)) return Fail(error);
    }
    // SIGUSR1: the test is done with the answers that repeat; the line tells
    // it that none comes after.
    loop.OnUserSignal([&] {
        std::size_t stopped = 0;
        for (auto &s : services) stopped += s->StopRepeating();
        log.Write("control", {{"event", "stop-repeats"}, {"stopped", std::to_string(stopped)}}, {});
    });
    std::fprintf(stderr, "corvex-simcam: %zu camera(s) ready, KESL on UDP %d, log %s\n", scenario->cameras.size(), port,
                 logPath.c_str());
    // The ready line is written only after every service has started, so the reader at the other
    // end may then send datagrams; closing the descriptor also gives that reader end of file.
    if (readyFd >= 0) {
        (void)!write(readyFd, "ready\n", 6);
        close(readyFd);
    }
    // Returns on Stop, a termination signal, a poll failure or the parent's death; the closing log
    // comment follows while the services still exist.
    loop.Run();
    log.Comment("corvex-simcam stopped");
    return 0;
}
