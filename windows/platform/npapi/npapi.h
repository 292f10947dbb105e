// Plug-in side types of the browser plug-in interface: the instance record,
// window, stream, print and event records, the variables a host asks a
// plug-in for, and the error and reason codes. Types only: this program is
// never loaded by a browser, so nothing here provides the host's functions.
#pragma once

#include <cstdint>

#include "windows/platform/windef.h"

using NPError = std::int16_t;
using NPReason = std::int16_t;
using NPBool = unsigned char;
using NPMIMEType = char *;

// Error codes.
inline constexpr NPError NPERR_NO_ERROR = 0;
inline constexpr NPError NPERR_GENERIC_ERROR = 1;
inline constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
inline constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
inline constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
inline constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
inline constexpr NPError NPERR_INVALID_PLUGIN_ERROR = 6;
inline constexpr NPError NPERR_INVALID_PLUGIN_DIR_ERROR = 7;
inline constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;
inline constexpr NPError NPERR_INVALID_PARAM = 9;
inline constexpr NPError NPERR_INVALID_URL = 10;
inline constexpr NPError NPERR_FILE_NOT_FOUND = 11;
inline constexpr NPError NPERR_NO_DATA = 12;
inline constexpr NPError NPERR_STREAM_NOT_SEEKABLE = 13;

// Why a stream or a URL request ended.
inline constexpr NPReason NPRES_DONE = 0;
inline constexpr NPReason NPRES_NETWORK_ERR = 1;
inline constexpr NPReason NPRES_USER_BREAK = 2;

// Stream modes (NewStream's stype).
inline constexpr std::uint16_t NP_NORMAL = 1;
inline constexpr std::uint16_t NP_SEEK = 2;
inline constexpr std::uint16_t NP_ASFILE = 3;
inline constexpr std::uint16_t NP_ASFILEONLY = 4;

// Instance modes.
inline constexpr std::uint16_t NP_EMBED = 1;
inline constexpr std::uint16_t NP_FULL = 2;

// One plug-in instance as the host knows it: the plug-in keeps its own
// object in pdata, the host its own in ndata.
struct NPP_t {
    void *pdata;
    void *ndata;
};
using NPP = NPP_t *;

struct NPRect {
    std::uint16_t top;
    std::uint16_t left;
    std::uint16_t bottom;
    std::uint16_t right;
};

enum NPWindowType {
    NPWindowTypeWindow = 1,   // window is a window handle
    NPWindowTypeDrawable = 2, // window is a device context
};

// Where the host shows an instance.
struct NPWindow {
    void *window; // HWND for NPWindowTypeWindow
    std::int32_t x;
    std::int32_t y;
    std::uint32_t width;
    std::uint32_t height;
    NPRect clipRect;
    NPWindowType type;
};

struct NPSavedData {
    std::int32_t len;
    void *buf;
};

struct NPStream {
    void *pdata;
    void *ndata;
    const char *url;
    std::uint32_t end;
    std::uint32_t lastmodified;
    void *notifyData;
    const char *headers;
};

struct NPFullPrint {
    NPBool pluginPrinted;
    NPBool printOne;
    void *platformPrint;
};

struct NPEmbedPrint {
    NPWindow window;
    void *platformPrint;
};

struct NPPrint {
    std::uint16_t mode; // NP_FULL or NP_EMBED
    union {
        NPFullPrint fullPrint;
        NPEmbedPrint embedPrint;
    } print;
};

// A window message handed to a windowless instance.
struct NPEvent {
    std::uint16_t event;
    std::uintptr_t wParam;
    std::uintptr_t lParam;
};

// What the host asks of a plug-in (GetValue).
enum NPPVariable {
    NPPVpluginNameString = 1,
    NPPVpluginDescriptionString = 2,
    NPPVpluginWindowBool = 3,
    NPPVpluginTransparentBool = 4,
    NPPVjavaClass = 5,
    NPPVpluginWindowSize = 6,
    NPPVpluginTimerInterval = 7,
    NPPVpluginScriptableInstance = 10,
    NPPVpluginScriptableIID = 11,
    NPPVjavascriptPushCallerBool = 12,
    NPPVpluginKeepLibraryInMemory = 13,
    NPPVpluginNeedsXEmbed = 14,
    NPPVpluginScriptableNPObject = 15,
    NPPVformValue = 16,
};

// What a plug-in asks of the host, or the host tells it (SetValue).
enum NPNVariable {
    NPNVxDisplay = 1,
    NPNVxtAppContext = 2,
    NPNVnetscapeWindow = 3,
    NPNVjavascriptEnabledBool = 4,
    NPNVasdEnabledBool = 5,
    NPNVisOfflineBool = 6,
    NPNVWindowNPObject = 15,
    NPNVPluginElementNPObject = 16,
    NPNVSupportsWindowless = 17,
    NPNVprivateModeBool = 18,
};
