// COM's base: GUIDs, HRESULT codes and IUnknown with reference counts.
//
// Interfaces are abstract classes; an object hands out its interfaces with
// QueryInterface, each with a reference the caller gives back with Release.
// The destructor is virtual and protected, so an interface pointer is never
// deleted: the object deletes itself when its last reference goes.
#pragma once

#include <cstring>

#include "windows/platform/objidl.h" // S_OK, E_FAIL and the others the streams use
#include "windows/platform/windef.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID &;
using REFIID = const IID &;
using REFCLSID = const CLSID &;
using LPGUID = GUID *;
using LPCLSID = CLSID *;

inline bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID &a, const GUID &b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
inline BOOL IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }

#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersist, 0x0000010c, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// HRESULT codes beyond those of objidl.h; negative for failure.
#define CORVEX_HR(v) static_cast<HRESULT>(static_cast<DWORD>(v))
inline constexpr HRESULT E_NOTIMPL = CORVEX_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = CORVEX_HR(0x80004002);
inline constexpr HRESULT E_ABORT = CORVEX_HR(0x80004004);
inline constexpr HRESULT E_UNEXPECTED = CORVEX_HR(0x8000FFFF);
inline constexpr HRESULT E_HANDLE = CORVEX_HR(0x80070006);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = CORVEX_HR(0x80040110);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = CORVEX_HR(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = CORVEX_HR(0x800401F0);
inline constexpr HRESULT RPC_E_CHANGED_MODE = CORVEX_HR(0x80010106);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = CORVEX_HR(0x80030001);
inline constexpr HRESULT STG_E_INVALIDPOINTER = CORVEX_HR(0x80030009);

#define STDMETHODCALLTYPE
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown *;

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID *pClassID) = 0;
};

// Releases an interface pointer and clears it.
template <class T> inline void SafeRelease(T *&p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}
