// Writes the seed replies of fuzz/corpus/kesl_reply_fuzz/ under the shipped
// payload key:   kesl_reply_seeds <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/kesl_wire.h"
#include "settings/settings.h"

namespace {

struct Seed {
    const char *name;
    std::uint8_t subType;
    std::uint8_t replyInfo;
    std::uint16_t pktId;
    std::string text;
};

} // namespace

int main(int argc, char **argv)
{
    corvex::Settings::ReportWarnings("kesl_reply_seeds");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    auto key = corvex::Settings::Get().PayloadKey();
    if (!key) return 1;
    const std::string nul(1, '\0');
    const Seed seeds[] = {
        {"search", KESL_SUB_SEARCH, 0, 7, "Hall\r02:11:22:33:44:55\r198.18.0.10\r1\r0\r80" + nul},
        {"search-short-fields", KESL_SUB_SEARCH, 0, 7, "Cam\r\r\r0" + nul},
        {"wifi-list", KESL_SUB_WIFI_SCAN, 0, 0, "Home\nWPA2-PSK\r\rCafe\nNone\rNoSecurity\r" + nul},
        {"cloud-ok", KESL_SUB_CLOUD, 0, 0, "OK" + nul},
        {"cloud-number", KESL_SUB_CLOUD, 0, 0, "  -1008 user exists" + nul},
        {"cloud-refused", KESL_SUB_CLOUD, 3, 0, "OK?" + nul},
        {"login", KESL_SUB_LOGIN, 0, 0, "0" + nul},
        {"no-nul", KESL_SUB_SEARCH, 0, 7, std::string(1024, 'x')},
        {"high-bytes", KESL_SUB_SEARCH, 0, 7, "Caf\xc3\xa9\r\xff\xfe\r1.2.3.4\r0\r1\r99999" + nul},
        {"empty", KESL_SUB_WIFI_SET, 0, 0, ""},
    };
    for (const auto &s : seeds) {
        auto d = KeslBuildDatagram({KESL_TYPE_CONFIG, KESL_CODE_REPLY, s.replyInfo, s.pktId, s.subType}, s.text, *key);
        std::ofstream(std::string(argv[1]) + "/" + s.name, std::ios::binary)
            .write(reinterpret_cast<const char *>(d.data()), static_cast<std::streamsize>(d.size()));
    }
    // Odd and broken shapes: shorter than the header, PktLength ending inside
    // a block, past the datagram and past any buffer, and longer than 1052
    // bytes.
    auto base = KeslBuildDatagram({KESL_TYPE_CONFIG, KESL_CODE_REPLY, 0, 7, KESL_SUB_SEARCH}, "Cam\r1\r2\r0\r0\r80", *key);
    auto write = [&](const char *name, std::vector<std::uint8_t> d) {
        std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(d.data()), static_cast<std::streamsize>(d.size()));
    };
    write("short", std::vector<std::uint8_t>(base.begin(), base.begin() + 20));
    auto inside = base;
    inside[7] = static_cast<std::uint8_t>(inside[7] - 3); // PktLength ends inside the last block
    write("pktlength-inside-block", inside);
    auto over = base;
    over[6] = 0x01; // PktLength 256 + the real length: past the datagram
    write("pktlength-past-datagram", over);
    over[4] = 0xff; // past any buffer
    write("pktlength-huge", over);
    auto big = KeslBuildDatagram({KESL_TYPE_CONFIG, KESL_CODE_REPLY, 0, 7, KESL_SUB_SEARCH}, std::string(1100, 'y'), *key);
    write("longer-than-1052", big);
    return 0;
}
