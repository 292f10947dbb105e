// Writes the seed inputs of the macOS protocol fuzz targets under the shipped
// payload key:   mac_protocols_seeds <fuzz/corpus folder>
//   mac_kesl_reply_fuzz/: a mode byte (bit 0: device-text parse, bit 1: search
//                         reply) and a datagram
//   mac_mjpeg_stream_fuzz/: a mode byte (bit 0: the input is the camera's
//                         first answer; else the stream after "200 OK")
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/kesl_wire.h"
#include "settings/settings.h"

namespace {

// Creates the folder on every call, then writes the bytes whole, replacing any file of that name.
void Write(const std::filesystem::path &dir, const char *name, const std::string &bytes)
{
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Builds a config reply datagram sealed under the key with KeslBuildDatagram and returns it as a
// byte string, so it can follow a mode byte.
std::string Reply(std::uint8_t subType, std::uint8_t replyInfo, std::uint16_t pktId, const std::string &text,
                  const KeslKey &key)
{
    auto d = KeslBuildDatagram({KESL_TYPE_CONFIG, KESL_CODE_REPLY, replyInfo, pktId, subType}, text, key);
    return std::string(d.begin(), d.end());
}

// Builds one multipart part under the boundary "myboundary". Part("ab") announces Content-Length
// 2, while withLength false leaves that line out.
std::string Part(const std::string &body, bool withLength = true)
{
    return "--myboundary\r\nContent-Type: image/jpeg\r\n" +
           (withLength ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : std::string()) + "\r\n" + body +
           "\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    corvex::Settings::ReportWarnings("mac_protocols_seeds");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    auto key = corvex::Settings::Get().PayloadKey();
    // Without a payload key nothing is written, and the exit status is 1.
    if (!key) return 1;
    const std::filesystem::path root(argv[1]);
    // A one-byte NUL string, because a "\0" literal in a concatenation would end the text and add
    // nothing; each device text ends with it.
    const std::string nul(1, '\0');

    const auto kesl = root / "mac_kesl_reply_fuzz";
    const std::string device = "Hall\r02:11:22:33:44:55\r198.18.0.10\r0\r1\r8080" + nul;
    Write(kesl, "search", "\x02" + Reply(KESL_SUB_SEARCH, 0, 7, device, *key));
    // Mode 0 sends the same search reply through the plain reply receive and the response parser
    // instead.
    Write(kesl, "search-as-reply", std::string(1, '\0') + Reply(KESL_SUB_SEARCH, 0, 7, device, *key));
    // Mode 1 with bit 1 clear puts the text behind 28 zero bytes, the size of a reply header, for
    // the device-text parser.
    Write(kesl, "device-text", "\x01" + std::string(28, '\0') + device);
    Write(kesl, "login", std::string(1, '\0') + Reply(KESL_SUB_LOGIN, 0, 0, "0" + nul, *key));
    Write(kesl, "cloud", std::string(1, '\0') + Reply(KESL_SUB_CLOUD, 0, 0, "ERR 2002" + nul, *key));
    std::string over = Reply(KESL_SUB_SEARCH, 0, 7, device, *key);
    over[6] = 0x7f; // PktLength beyond the payload
    Write(kesl, "search-overlength", "\x02" + over);
    // Twenty bytes, too short to hold a reply header.
    Write(kesl, "short", "\x02" + std::string(20, '\x02'));

    const auto mjpeg = root / "mac_mjpeg_stream_fuzz";
    const std::string jpeg = "\xFF\xD8jpegdata\xFF\xD9";
    Write(mjpeg, "parts", std::string(1, '\0') + Part(jpeg) + Part("\xFF\xD8no end"));
    // A part whose body does not start with the image mark, then one without a length, then a good
    // one.
    Write(mjpeg, "bad-parts", std::string(1, '\0') + Part("xx" + jpeg) + Part(jpeg, false) + Part(jpeg));
    Write(mjpeg, "huge-length", std::string(1, '\0') + "--b\r\nContent-Length: 99999999\r\n\r\n" + jpeg);
    // Unlike the fuzzer's fixed challenge, this one names md5-sess and leaves qop and opaque
    // unquoted.
    Write(mjpeg, "challenge",
          "\x01HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", qop=auth, nonce=\"n\", "
          "algorithm=md5-sess, opaque=o\r\nConnection: close\r\n\r\n");
    Write(mjpeg, "no-auth", "\x01HTTP/1.1 200 OK\r\n\r\n");
    return 0;
}
