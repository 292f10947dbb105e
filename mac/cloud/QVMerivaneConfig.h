// QVMerivaneConfig: the cloud account record that the camera-name page
// would supply. Stand-in until the cloud pages are written: the hub only
// passes it on.
#pragma once

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class QVMerivaneConfig : public NSObject {
public:
    const char *className() const override { return "QVMerivaneConfig"; }
};
