// The KESL client's reply parser: reads each accepted datagram's payload and
// adds the ext-info records that the pages look for. No state.
#pragma once

#include <cstdint>

#include "mac/protocols/QVKeslProtocol.h"

class QVIpcameraKeslDelegate : public QVKeslProtocol {
public:
    BOOL respondsToSelector(SEL selector) const override;
    const char *className() const override { return "QVIpcameraKeslDelegate"; }

    // The device information text of a decrypted search reply: name, MAC,
    // address, the Wi-Fi and cloud flags, the web port.
    void QVKeslParseDeviceInfoWith(const QVKeslDeviceInfoRef &info) override;
    // Any other reply, by its header: login (0x11), device information
    // (0x12) and cloud (0x15) replies of Type 3, Code 2.
    void QVKeslParseResponseWith(const QVKeslDeviceInfoRef &info) override;
    // The cloud reply: adds "Merivane" with the cloud status, or 1.
    void _parseMerivaneLoginWithExistedAccount(const QVKeslDeviceInfoRef &info);
    // isString:containsNumber: YES when "%ld" of the number occurs in the text.
    BOOL isStringContainsNumber(const NSString &string, std::int64_t number);
};
