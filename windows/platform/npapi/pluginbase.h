// The abstract base of a plug-in instance: the entry points a browser host
// calls on one instance, in their slot order. A host forwards its per-instance
// calls here through the instance record's pdata.
#pragma once

#include <cstdint>

#include "windows/platform/npapi/npapi.h"
#include "windows/platform/npapi/npruntime.h"

class nsPluginInstanceBase {
public:
    nsPluginInstanceBase() = default;
    nsPluginInstanceBase(const nsPluginInstanceBase &) = delete;
    nsPluginInstanceBase &operator=(const nsPluginInstanceBase &) = delete;
    // Virtual, so that deleting an instance through either its own type or
    // this base runs the whole destructor.
    virtual ~nsPluginInstanceBase() = default;

    virtual NPBool init(NPWindow *window) = 0;
    virtual void shut() = 0;
    virtual NPBool isInitialized() = 0;
    virtual NPError SetWindow(NPWindow *window) = 0;
    virtual NPError NewStream(NPMIMEType type, NPStream *stream, NPBool seekable, std::uint16_t *stype) = 0;
    virtual NPError DestroyStream(NPStream *stream, NPError reason) = 0;
    virtual void StreamAsFile(NPStream *stream, const char *fname) = 0;
    virtual std::int32_t WriteReady(NPStream *stream) = 0;
    virtual std::int32_t Write(NPStream *stream, std::int32_t offset, std::int32_t len, void *buffer) = 0;
    virtual void Print(NPPrint *printInfo) = 0;
    virtual std::uint16_t HandleEvent(void *event) = 0;
    virtual void URLNotify(const char *url, NPReason reason, void *notifyData) = 0;
    virtual NPError GetValue(NPPVariable variable, void *value) = 0;
    virtual NPError SetValue(NPNVariable variable, void *value) = 0;
};
