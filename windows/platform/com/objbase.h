// COM start-up and object creation, task memory; global memory blocks and
// streams on them come from winbase.h and objidl.h.
//
// CoCreateInstance knows only the layer's own system objects (the filter
// graph manager and the system filters): a table maps each class id to a
// maker. Nothing is ever registered or loaded from elsewhere.
#pragma once

#include "windows/platform/com/unknwn.h"
#include "windows/platform/objidl.h"
#include "windows/platform/winbase.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Counted per thread: the first call answers S_OK, later ones S_FALSE; each
// needs its CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID *ppv);

LPVOID CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(LPVOID p);

namespace corvex::com {
// How many CoInitialize calls of this thread are open.
int ThreadInitCount();
} // namespace corvex::com
