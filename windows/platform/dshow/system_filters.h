// Makers of the layer's system objects, for CoCreateInstance's class table.
#pragma once

#include "windows/platform/dshow/strmif.h"

namespace corvex::dshow {
HRESULT CreateFilterGraph(REFIID riid, void **ppv);
HRESULT CreateSampleGrabber(REFIID riid, void **ppv);
HRESULT CreateColourConverter(REFIID riid, void **ppv);
HRESULT CreateVideoRenderer(REFIID riid, void **ppv);
HRESULT CreateAviMux(REFIID riid, void **ppv);
HRESULT CreateFileWriter(REFIID riid, void **ppv);
HRESULT CreateAudioRenderer(REFIID riid, void **ppv);

// How the AVI multiplexer writes through the file writer: its output pin
// asks the connected input pin for this interface and writes bytes at file
// positions (the header is written last, over its place at the start).
// Commit ends the file: everything is on disk and the file is closed.
DEFINE_GUID(IID_IFileSinkStream, 0x3c1f0a52, 0x6d7e, 0x4b0e, 0x9a, 0x41, 0x58, 0x2e, 0x0c, 0x93, 0x7b, 0x16);
struct IFileSinkStream : IUnknown {
    virtual HRESULT WriteAt(std::uint64_t position, const BYTE *data, ULONG length) = 0;
    virtual HRESULT Commit() = 0;
};

// Hands out the interface of a freshly made object and drops the maker's
// own reference, so that a failed query frees the object.
template <class T> HRESULT HandOut(T *object, REFIID riid, void **ppv)
{
    if (!object)
        return E_OUTOFMEMORY;
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}
} // namespace corvex::dshow
