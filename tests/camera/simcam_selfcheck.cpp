// corvex-simcam-check: a small KESL client for the demo and for trying the
// simulated camera by hand. Inside the rig it searches for cameras, prints
// what it found, logs in to each with the factory credential and once with a
// wrong password, and exits 0 when every camera answered and refused the wrong
// password.
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "settings/settings.h"
#include "tests/camera/simcam_fixture.h"
#include "tests/camera/simcam_text.h"
#include "tests/netns/netns_guard.h"
#include "common/kesl_wire.h"

using namespace corvex::simcam;
using namespace std::chrono_literals;

int main()
{
    corvex::Settings::ReportWarnings("corvex-simcam-check");
    std::string refusal = corvex::rig::NamespaceRefusal();
    if (!refusal.empty()) {
        std::fprintf(stderr, "corvex-simcam-check: refusing to send: %s\n", refusal.c_str());
        return 1;
    }
    std::string error;
    auto key = corvex::Settings::Get().PayloadKey(&error);
    auto credential = corvex::Settings::Get().DefaultCredential();
    if (!key || !credential) {
        std::fprintf(stderr, "corvex-simcam-check: %s\n", key ? "no factory credential setting" : error.c_str());
        return 1;
    }
    try {
        // Search: one broadcast, the first answer (as long as a busy machine
        // takes to bring it; 30 s only ends a camera that never answers),
        // then every answer until a quiet second.
        UdpProbe search(ComputerAddress(0), KESL_SEARCH_PORT);
        search.Send(KeslBuildSearchRequest(*key), "255.255.255.255");
        std::map<std::string, std::string> found; // address -> device text
        std::vector<UdpProbe::Datagram> answers;
        if (auto first = search.Receive(30s, KESL_REPLY_BUFFER_SIZE)) {
            answers.push_back(std::move(*first));
            for (auto &d : search.ReceiveUntilQuiet(1000ms, KESL_REPLY_BUFFER_SIZE)) answers.push_back(std::move(d));
        }
        for (auto &d : answers) {
            KeslDecryptPayload(d.bytes.data(), d.bytes.size(), *key);
            if (KeslPktId(d.bytes.data(), d.bytes.size()) != KESL_SEARCH_PKTID ||
                KeslReplyInfo(d.bytes.data(), d.bytes.size()) != 0)
                continue;
            found.emplace(d.from, KeslReplyText(d.bytes.data(), d.bytes.size()));
        }
        std::printf("search: %zu camera(s)\n", found.size());
        if (found.empty()) return 1;

        bool allGood = true;
        for (const auto &[address, text] : found) {
            auto f = KeslSplitDeviceInfo<char>(text);
            std::printf("  %-15s name \"%s\" MAC %s address %s %s %s web port %s\n", address.c_str(),
                        Escape(f.name).c_str(), Escape(f.mac).c_str(), Escape(f.ip).c_str(),
                        f.wifiFlag == "0" ? "on Wi-Fi" : "on cable", f.cloudFlag == "0" ? "unbound" : "bound",
                        Escape(f.webPort).c_str());
            auto login = [&, &address = address](const std::string &password) -> int {
                UdpProbe probe;
                probe.Send(KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_LOGIN, *credential + "\r" + password, *key),
                           address);
                // Every camera answers a login: the limit only ends a hang.
                auto reply = probe.Receive(30s, KESL_REPLY_BUFFER_SIZE);
                if (!reply || reply->from != address) return KESL_NO_REPLY;
                return KeslReplyInfo(reply->bytes.data(), reply->bytes.size());
            };
            int good = login(*credential);
            int bad = login(*credential + "-wrong");
            std::printf("  %-15s login with the factory credential: %s; with a wrong password: %s\n", "",
                        good == 0 ? "accepted" : good == KESL_NO_REPLY ? "no reply" : "refused",
                        bad == 0 ? "accepted" : bad == KESL_NO_REPLY ? "no reply" : "refused");
            // A camera with a password of its own may refuse the factory credential;
            // every camera must answer, and refuse a wrong password.
            allGood = allGood && good != KESL_NO_REPLY && bad != 0 && bad != KESL_NO_REPLY;
        }
        std::printf("self-check: %s\n", allGood ? "passed" : "FAILED");
        return allGood ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "corvex-simcam-check: %s\n", e.what());
        return 1;
    }
}
