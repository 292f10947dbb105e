// Hostile Wi-Fi scan answers: the network list parser on any bytes, as the
// payload behind a reply header, and the input rules on every name it gives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mac/flow/QVIpcWifiList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const NSArray<QVIpcWifiNetwork> direct = QVIpcParseWifiList(data, size);

    // The same bytes behind a header, with the decrypted copy's ten zeros.
    std::vector<std::uint8_t> raw(28, 0);
    raw.insert(raw.end(), data, data + size);
    raw.resize(raw.size() + 9, 0);
    auto answer = std::make_shared<QVKeslDeviceInfo>();
    answer->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        kQVExtInfoRawData, nullptr, 0, raw.data(), raw.size()));
    const NSArray<QVIpcWifiNetwork> behind = QVIpcWifiListOfAnswer(answer);
    if (behind.size() != direct.size()) __builtin_trap();

    NSArray<NSString> names, securities;
    for (const QVIpcWifiNetwork &n : direct) {
        // Every listed network has a usable-looking name and a security text.
        if (n.name.isNil() || n.name.length() == 0 || n.security.isNil() || n.security.length() == 0)
            __builtin_trap();
        names.push_back(n.name);
        securities.push_back(n.security);
        (void)QVIpcApplyWifiInputRules({n.name, n.security, NSString(""), NO});
    }
    for (NSInteger i = -1; i <= static_cast<NSInteger>(names.size()); ++i) (void)QVIpcWifiChoiceFor(names, securities, i);
    return 0;
}
