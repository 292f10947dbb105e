// Hostile KESL replies: the client's receive, decryption and checks (over a
// loopback datagram to its own socket), and the reply parser on any bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "mac/protocols/QVKesl.h"

namespace {

struct Harness {
    std::shared_ptr<QVKesl> kesl = QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>());
    int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    Harness()
    {
        to.sin_family = AF_INET;
        to.sin_port = kesl->client().sin_port;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Harness h;
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;

    // The parser on the bytes as a reply's "rawData".
    QVIpcameraKeslDelegate parser;
    auto record = std::make_shared<QVKeslDeviceInfo>();
    record->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        "rawData", nullptr, 0, data, size));
    if (mode & 1)
        parser.QVKeslParseDeviceInfoWith(record);
    else
        parser.QVKeslParseResponseWith(record);
    (void)record->deviceName().UTF8String();

    // The client on the bytes as a received datagram.
    if (h.kesl->status() == QVKeslStatusInitFailed || size == 0 || size > 8192) return 0;
    if (sendto(h.sender, data, size, 0, reinterpret_cast<sockaddr *>(&h.to), sizeof h.to) < 0) return 0;
    QVKeslDeviceInfoRef info = (mode & 2) ? h.kesl->getSearchResponceWithTimeout(1000)
                                          : h.kesl->getResponceAndDecryptFromIpTimeout("127.0.0.1", 1000);
    if (info) (void)info->description();
    return 0;
}
