// Makers of the layer's system objects, for CoCreateInstance's class table.
#pragma once

#include "windows/platform/dshow/strmif.h"

namespace corvex::dshow {
HRESULT CreateFilterGraph(REFIID riid, void **ppv);
HRESULT CreateSampleGrabber(REFIID riid, void **ppv);
HRESULT CreateColourConverter(REFIID riid, void **ppv);
HRESULT CreateVideoRenderer(REFIID riid, void **ppv);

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
