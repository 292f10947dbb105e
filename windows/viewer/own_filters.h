// Helpers of the graph holders: the viewer's own filters, made and released
// with the holder's one reference, and the system filters' entries.
#pragma once

#include <new>

#include "windows/viewer/graph_control.h"

namespace viewer_graph {

// Makes one of the viewer's own filters with the holder's reference; null
// when it cannot be made.
template <class F> F *MakeOwnFilter()
{
    HRESULT hr = S_OK;
    F *filter = new (std::nothrow) F(&hr);
    if (!filter)
        return nullptr;
    filter->NonDelegatingAddRef();
    if (FAILED(hr)) {
        filter->NonDelegatingRelease();
        return nullptr;
    }
    return filter;
}

template <class F> void ReleaseOwnFilter(F *&filter)
{
    if (filter) {
        filter->NonDelegatingRelease();
        filter = nullptr;
    }
}

inline void FreeEntry(FilterEntry *&entry)
{
    delete entry; // releases its filter
    entry = nullptr;
}

inline HRESULT AddToGraph(CGraphControl *control, IBaseFilter *filter, LPCWSTR name)
{
    if (!filter)
        return E_OUTOFMEMORY;
    return control->m_pGraph->AddFilter(filter, name);
}

// Makes the filter when it is missing and adds it under the name; 0 when it
// exists.
template <class F> HRESULT AddOwnFilter(CGraphControl *control, F *&filter, LPCWSTR name)
{
    if (filter)
        return 0;
    filter = MakeOwnFilter<F>();
    return AddToGraph(control, filter, name);
}

// Makes a system filter's entry and the filter, added to the graph under
// the name; the entry stays (without a filter) when making it failed.
inline HRESULT MakeEntry(CGraphControl *control, FilterEntry *&entry, const CLSID &clsid, LPCWSTR name)
{
    entry = new (std::nothrow) FilterEntry(control->m_pGraph, clsid, name);
    return entry ? entry->Create() : E_OUTOFMEMORY;
}

} // namespace viewer_graph
