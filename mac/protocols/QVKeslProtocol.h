// What the KESL client asks of its reply parser. The client asks the delegate
// whether it answers a method (respondsToSelector) before it calls it.
#pragma once

#include "mac/platform/objc.h"
#include "mac/protocols/QVKeslDeviceInfo.h"

inline constexpr SEL kSelQVKeslParseDeviceInfoWith = "QVKeslParseDeviceInfoWith:";
inline constexpr SEL kSelQVKeslParseResponseWith = "QVKeslParseResponseWith:";

class QVKeslProtocol : public NSObject {
public:
    // A search reply's record.
    virtual void QVKeslParseDeviceInfoWith(const QVKeslDeviceInfoRef &) {}
    // The record of any other reply.
    virtual void QVKeslParseResponseWith(const QVKeslDeviceInfoRef &) {}
};
