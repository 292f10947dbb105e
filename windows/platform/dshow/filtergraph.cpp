// The filter graph manager: the graph's filters, direct pin-to-pin
// connection, running and stopping in stream order, and the event queue.
#include <algorithm>
#include <cwchar>
#include <deque>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/handleapi.h"
#include "windows/platform/winuser.h"

namespace {

// One entry per filter in the graph; the entry holds the reference AddFilter takes, which
// RemoveFilter releases, and its name is unique among the entries.
struct GraphEntry {
    IBaseFilter *filter; // counted
    std::wstring name;
};

// Enumerates a copied list of filters, holding its own reference on each, so the pointers it hands
// out stay valid even after a filter leaves the graph.
class CEnumGraphFilters final : public CSingleInterface<IEnumFilters> {
public:
    explicit CEnumGraphFilters(std::vector<IBaseFilter *> filters)
        : CSingleInterface(IID_IEnumFilters), m_filters(std::move(filters))
    {
        for (IBaseFilter *f : m_filters)
            f->AddRef();
    }
    HRESULT Next(ULONG c, IBaseFilter **pp, ULONG *fetched) override
    {
        // fetched may be null only when a single filter is asked for.
        if (!pp || (c > 1 && !fetched))
            return E_POINTER;
        ULONG got = 0;
        // Example: with three filters, Next(2) returns S_OK with 2, and the next Next(2) returns
        // S_FALSE with 1 and *fetched set to 1. Each handed-out filter carries a reference the
        // caller releases.
        while (got < c && m_pos < m_filters.size()) {
            pp[got] = m_filters[m_pos++];
            pp[got]->AddRef();
            ++got;
        }
        if (fetched)
            *fetched = got;
        return got == c ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG c) override
    {
        // Clamped to the end: with three filters at position 1, Skip(5) leaves the position at 3
        // and returns S_FALSE, as does Skip(2).
        m_pos = std::min(m_filters.size(), m_pos + c);
        return m_pos < m_filters.size() ? S_OK : S_FALSE;
    }
    // Reset starts again from the graph's filters as they are now, which
    // callers that remove filters while enumerating rely on.
    HRESULT Reset() override
    {
        m_pos = 0;
        // New references are taken before the old ones are dropped, so a filter on both lists
        // never reaches a count of zero between the two loops.
        if (m_refresh) {
            std::vector<IBaseFilter *> now = m_refresh();
            for (IBaseFilter *f : now)
                f->AddRef();
            for (IBaseFilter *f : m_filters)
                f->Release();
            m_filters = std::move(now);
        }
        return S_OK;
    }
    HRESULT Clone(IEnumFilters **pp) override
    {
        if (!pp)
            return E_POINTER;
        // The clone copies this enumerator's current list and position rather than taking a fresh
        // snapshot; its constructor adds its own references.
        auto *e = new (std::nothrow) CEnumGraphFilters(m_filters);
        if (!e)
            return E_OUTOFMEMORY;
        e->m_pos = m_pos;
        e->m_refresh = m_refresh;
        e->m_owner = m_owner;
        if (m_owner)
            m_owner->AddRef();
        *pp = e;
        return S_OK;
    }
    // Set by EnumFilters to the graph's Snapshot and copied by Clone; when empty, Reset only
    // rewinds the position.
    std::function<std::vector<IBaseFilter *>()> m_refresh;
    IUnknown *m_owner = nullptr; // the graph, kept alive while enumerated

private:
    // Private: the enumerator is destroyed only through its reference count, and releases every
    // filter and the graph it holds.
    ~CEnumGraphFilters() override
    {
        for (IBaseFilter *f : m_filters)
            f->Release();
        if (m_owner)
            m_owner->Release();
    }
    std::vector<IBaseFilter *> m_filters;
    std::size_t m_pos = 0;
};

// Returns null when QueryPinInfo fails or the pin reports no filter; the pointer is uncounted and
// stays valid only while something else holds the filter.
IBaseFilter *PinFilter(IPin *pin)
{
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return nullptr;
    IBaseFilter *f = info.pFilter;
    if (f)
        f->Release(); // the graph holds it
    return f;
}

// Returns a counted pointer the caller must release, or null when the object does not offer iid.
template <class I> I *Query(IUnknown *object, REFIID iid)
{
    I *p = nullptr;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void **>(&p))))
        return nullptr;
    return p;
}

// FindInterface holds the graph lock only while searching, so the forwarded call runs on the
// filter with no graph lock held.
#define FORWARD_VIDEO_WINDOW(call)                                   \
    {                                                                \
        IVideoWindow *vw = FindInterface<IVideoWindow>(IID_IVideoWindow); \
        if (!vw)                                                     \
            return E_NOINTERFACE;                                    \
        HRESULT hr = vw->call;                                       \
        vw->Release();                                               \
        return hr;                                                   \
    }

class CFilterGraph final : public CUnknown,
                           public IGraphBuilder,
                           public IMediaControl,
                           public IMediaEventEx,
                           public IMediaEventSink,
                           public IVideoWindow {
public:
    CFilterGraph() : CUnknown(L"Filter graph", nullptr)
    {
        // A manual-reset event, initially unsignalled; Notify sets it and GetEvent resets it once
        // the queue is empty.
        m_hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }

    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown always maps to the IGraphBuilder base, so every query for it yields the same
        // pointer.
        if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
            return GetInterface(static_cast<IGraphBuilder *>(this), ppv);
        if (riid == IID_IMediaControl)
            return GetInterface(static_cast<IMediaControl *>(this), ppv);
        if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
            return GetInterface(static_cast<IMediaEventEx *>(this), ppv);
        if (riid == IID_IMediaEventSink)
            return GetInterface(static_cast<IMediaEventSink *>(this), ppv);
        if (riid == IID_IVideoWindow)
            return GetInterface(static_cast<IVideoWindow *>(this), ppv);
        // The picture and the sound belong to the renderers: handed out
        // only while the graph has one that offers them.
        if (riid == IID_IBasicAudio || riid == IID_IBasicVideo) {
            CAutoLock lock(&m_lock);
            // The first filter in add order that answers wins; the caller gets that filter's
            // interface, counted by the filter, not one on the graph.
            for (GraphEntry &e : m_filters)
                if (SUCCEEDED(e.filter->QueryInterface(riid, ppv)))
                    return S_OK;
        }
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }

    // ------------------------------------------------------------ IFilterGraph

    HRESULT AddFilter(IBaseFilter *pFilter, LPCWSTR pName) override
    {
        if (!pFilter)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        // The same filter object cannot be added twice.
        for (GraphEntry &e : m_filters)
            if (e.filter == pFilter)
                return VFW_E_DUPLICATE_NAME;
        std::wstring name = pName ? pName : L"";
        // A name is cut to MAX_FILTER_NAME - 1 characters, leaving room for the terminator in
        // fixed-size name buffers.
        if (name.size() >= MAX_FILTER_NAME)
            name.resize(MAX_FILTER_NAME - 1);
        HRESULT result = S_OK;
        // An unnamed filter or one whose name is taken gets a numbered suffix: if "Renderer" is in
        // use, the first free of "Renderer 0001", "Renderer 0002" and so on is chosen. The base is
        // cut to MAX_FILTER_NAME - 6 so the five suffix characters and the terminator still fit.
        if (name.empty() || Find(name.c_str())) {
            std::wstring base = name.empty() ? std::wstring(L"Filter") : name;
            for (int i = 1; i < 10000; ++i) {
                wchar_t suffix[8];
                // Eight wide characters hold the space, four digits and the terminator; the loop
                // bound keeps i to four digits.
                std::swprintf(suffix, 8, L" %04d", i);
                std::wstring candidate = base.substr(0, MAX_FILTER_NAME - 6) + suffix;
                if (!Find(candidate.c_str())) {
                    name = candidate;
                    break;
                }
            }
            // Only a caller who gave a nonempty name that had to change is told; an unnamed filter
            // becoming "Filter 0001" returns S_OK.
            if (pName && *pName)
                result = VFW_S_DUPLICATE_NAME;
        }
        // The filter is asked to join before it is recorded, so a refusal leaves the graph
        // unchanged and takes no reference.
        HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
        if (FAILED(hr))
            return hr;
        pFilter->AddRef();
        m_filters.push_back({pFilter, name});
        // Run(0) uses a start time of 0, the same one Run gives every filter.
        if (m_state != State_Stopped) {
            // A filter joins a running graph in the graph's state.
            if (m_state == State_Running)
                pFilter->Run(0);
            else
                pFilter->Pause();
        }
        return result;
    }

    HRESULT RemoveFilter(IBaseFilter *pFilter) override
    {
        if (!pFilter)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const GraphEntry &e) { return e.filter == pFilter; });
        if (it == m_filters.end())
            return VFW_E_NOT_FOUND;
        // The filter is stopped before its pins are disconnected, so it is not streaming over
        // connections being torn down.
        pFilter->Stop();
        // Break its connections at both ends.
        IEnumPins *pins = nullptr;
        if (SUCCEEDED(pFilter->EnumPins(&pins))) {
            IPin *pin = nullptr;
            while (pins->Next(1, &pin, nullptr) == S_OK) {
                IPin *other = nullptr;
                // Each end is disconnected in turn, because a pin's Disconnect clears only its own
                // side of the connection.
                if (SUCCEEDED(pin->ConnectedTo(&other)) && other) {
                    other->Disconnect();
                    other->Release();
                }
                pin->Disconnect();
                pin->Release();
            }
            pins->Release();
        }
        // The filter leaves the graph before the graph drops its reference, which may be the last.
        pFilter->JoinFilterGraph(nullptr, nullptr);
        m_filters.erase(it);
        pFilter->Release();
        return S_OK;
    }

    HRESULT EnumFilters(IEnumFilters **ppEnum) override
    {
        if (!ppEnum)
            return E_POINTER;
        // Snapshot takes the graph lock itself, so EnumFilters does not. The enumerator's
        // reference on the graph keeps this alive for the refresh lambda that captures it.
        auto *e = new (std::nothrow) CEnumGraphFilters(Snapshot());
        if (!e)
            return E_OUTOFMEMORY;
        e->m_refresh = [this] { return Snapshot(); };
        e->m_owner = static_cast<IGraphBuilder *>(this);
        e->m_owner->AddRef();
        *ppEnum = e;
        return S_OK;
    }

    HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter **ppFilter) override
    {
        if (!pName || !ppFilter)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        // Names match exactly and case-sensitively, as std::wstring compares them.
        GraphEntry *e = Find(pName);
        *ppFilter = e ? e->filter : nullptr;
        if (!e)
            return VFW_E_NOT_FOUND;
        e->filter->AddRef();
        return S_OK;
    }

    HRESULT ConnectDirect(IPin *ppinOut, IPin *ppinIn, const AM_MEDIA_TYPE *pmt) override
    {
        if (!ppinOut || !ppinIn)
            return E_POINTER;
        CAutoLock lock(&m_lock);
        // Connections are made only while stopped, so no filter streams across a pin being
        // connected.
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        // Both pins must belong to filters in this graph; a pin whose filter cannot be found
        // counts as outside it.
        if (!InGraph(PinFilter(ppinOut)) || !InGraph(PinFilter(ppinIn)))
            return VFW_E_NOT_IN_GRAPH;
        PIN_DIRECTION dir;
        // Only the output pin's direction is checked here; the input pin is left to Connect to
        // check.
        if (FAILED(ppinOut->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
            return VFW_E_INVALID_DIRECTION;
        // A null pmt lets the two pins agree a type themselves, which is what Connect relies on.
        return ppinOut->Connect(ppinIn, pmt);
    }

    HRESULT Reconnect(IPin *) override { return E_NOTIMPL; }

    // Unlike ConnectDirect, this neither locks the graph nor checks the state or membership, and
    // it clears only the given pin.
    HRESULT Disconnect(IPin *ppin) override
    {
        if (!ppin)
            return E_POINTER;
        return ppin->Disconnect();
    }

    HRESULT SetDefaultSyncSource() override { return S_OK; }

    // ------------------------------------------------------------ IGraphBuilder

    HRESULT Connect(IPin *ppinOut, IPin *ppinIn) override { return ConnectDirect(ppinOut, ppinIn, nullptr); }
    // Rendering by building graphs automatically is not offered; callers add and connect filters
    // themselves.
    HRESULT Render(IPin *) override { return E_NOTIMPL; }
    HRESULT RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter **) override { return E_NOTIMPL; }
    HRESULT SetLogFile(DWORD_PTR) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // ------------------------------------------------------------ IMediaControl

    HRESULT Run() override
    {
        CAutoLock lock(&m_lock);
        // Running again is a no-op, so a second Run does not restart the filters.
        if (m_state == State_Running)
            return S_OK;
        std::vector<IBaseFilter *> order = StreamOrder();
        // From stopped, every filter is paused before any runs; if any pause fails all are stopped
        // and the graph stays stopped.
        if (m_state == State_Stopped) {
            HRESULT hr = Each(order, [](IBaseFilter *f) { return f->Pause(); });
            if (FAILED(hr)) {
                Each(order, [](IBaseFilter *f) { return f->Stop(); });
                return hr;
            }
            m_state = State_Paused;
        }
        // Each carries on past failures, so every filter is told to run and the first failure
        // decides the result.
        HRESULT hr = Each(order, [](IBaseFilter *f) { return f->Run(0); });
        if (FAILED(hr)) {
            Each(order, [](IBaseFilter *f) { return f->Stop(); });
            m_state = State_Stopped;
            return hr;
        }
        m_state = State_Running;
        return S_OK;
    }

    HRESULT Pause() override
    {
        CAutoLock lock(&m_lock);
        std::vector<IBaseFilter *> order = StreamOrder();
        // Pause works from stopped or running; on failure every filter is stopped and the state
        // becomes stopped.
        HRESULT hr = Each(order, [](IBaseFilter *f) { return f->Pause(); });
        if (FAILED(hr)) {
            Each(order, [](IBaseFilter *f) { return f->Stop(); });
            m_state = State_Stopped;
            return hr;
        }
        m_state = State_Paused;
        return S_OK;
    }

    HRESULT Stop() override
    {
        CAutoLock lock(&m_lock);
        std::vector<IBaseFilter *> order = StreamOrder();
        // The state becomes stopped even if a filter fails to stop; the first failure is returned.
        HRESULT hr = Each(order, [](IBaseFilter *f) { return f->Stop(); });
        m_state = State_Stopped;
        return hr;
    }

    // Reads the atomic state without the graph lock, so it answers while another thread is in Run
    // or Stop.
    HRESULT GetState(LONG, OAFilterState *pfs) override
    {
        if (!pfs)
            return E_POINTER;
        *pfs = m_state;
        return S_OK;
    }

    HRESULT StopWhenReady() override { return Stop(); }

    // ------------------------------------------------------------ events

    HRESULT Notify(LONG code, LONG_PTR p1, LONG_PTR p2) override
    {
        // The window, message and data are copied under the mutex so the message is posted after
        // the lock is released and matches one SetNotifyWindow call.
        HWND window = nullptr;
        UINT message = 0;
        LONG_PTR data = 0;
        {
            std::lock_guard<std::mutex> lock(m_eventMutex);
            // The queue has no limit; filters may call Notify from their own threads.
            m_events.push_back({code, p1, p2});
            SetEvent(m_hEvent);
            window = m_notifyWindow;
            message = m_notifyMessage;
            data = m_notifyData;
        }
        // Waiters in GetEvent are woken once the mutex is released.
        m_eventCv.notify_all();
        // A null window or nonzero notify flags leave the event queued but unannounced.
        if (window && !m_noNotify)
            PostMessageW(window, message, 0, data);
        return S_OK;
    }

    HRESULT GetEventHandle(OAEVENT *hEvent) override
    {
        if (!hEvent)
            return E_POINTER;
        *hEvent = reinterpret_cast<OAEVENT>(m_hEvent);
        return S_OK;
    }

    HRESULT GetEvent(LONG *lEventCode, LONG_PTR *lParam1, LONG_PTR *lParam2, LONG msTimeout) override
    {
        if (!lEventCode || !lParam1 || !lParam2)
            return E_POINTER;
        std::unique_lock<std::mutex> lock(m_eventMutex);
        auto ready = [this] { return !m_events.empty(); };
        // A negative timeout waits until an event arrives; 0 only checks the queue.
        if (msTimeout < 0)
            m_eventCv.wait(lock, ready);
        else
            m_eventCv.wait_for(lock, std::chrono::milliseconds(msTimeout), ready);
        // Still empty after waiting means a timeout: outputs are zeroed and E_ABORT returned.
        if (m_events.empty()) {
            *lEventCode = 0;
            *lParam1 = *lParam2 = 0;
            return E_ABORT;
        }
        Event e = m_events.front();
        m_events.pop_front();
        // The handle is reset only when the last event is taken, so it stays signalled while more
        // are queued.
        if (m_events.empty())
            ResetEvent(m_hEvent);
        *lEventCode = e.code;
        *lParam1 = e.p1;
        *lParam2 = e.p2;
        return S_OK;
    }

    HRESULT WaitForCompletion(LONG msTimeout, LONG *pEvCode) override
    {
        if (!pEvCode)
            return E_POINTER;
        // Parameters of the events read along the way are discarded with them.
        LONG_PTR p1 = 0, p2 = 0;
        for (;;) {
            // Each read gets the full timeout again: with 1000 ms and an EC_REPAINT arriving at
            // 900 ms, the wait can last up to 1900 ms. A timeout returns E_ABORT.
            HRESULT hr = GetEvent(pEvCode, &p1, &p2, msTimeout);
            if (FAILED(hr))
                return hr;
            // Other event codes are taken off the queue and dropped, so a caller waiting here
            // never sees them.
            if (*pEvCode == EC_COMPLETE || *pEvCode == EC_USERABORT || *pEvCode == EC_ERRORABORT)
                return S_OK;
        }
    }

    HRESULT CancelDefaultHandling(LONG) override { return S_OK; }
    HRESULT RestoreDefaultHandling(LONG) override { return S_OK; }
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

    // A null hwnd stops the posted messages until another window is set.
    HRESULT SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) override
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_notifyWindow = reinterpret_cast<HWND>(hwnd);
        m_notifyMessage = static_cast<UINT>(lMsg);
        m_notifyData = lInstanceData;
        return S_OK;
    }
    HRESULT SetNotifyFlags(LONG lNoNotifyFlags) override
    {
        // Any nonzero flags stop the posted messages; queuing is unaffected.
        m_noNotify = lNoNotifyFlags != 0;
        return S_OK;
    }
    HRESULT GetNotifyFlags(LONG *pFlags) override
    {
        if (!pFlags)
            return E_POINTER;
        *pFlags = m_noNotify ? 1 : 0;
        return S_OK;
    }

    // ------------------------------------------------------------ IVideoWindow, handed to the renderer

    HRESULT put_Caption(BSTR v) override FORWARD_VIDEO_WINDOW(put_Caption(v))
    HRESULT get_Caption(BSTR *v) override FORWARD_VIDEO_WINDOW(get_Caption(v))
    HRESULT put_WindowStyle(LONG v) override FORWARD_VIDEO_WINDOW(put_WindowStyle(v))
    HRESULT get_WindowStyle(LONG *v) override FORWARD_VIDEO_WINDOW(get_WindowStyle(v))
    HRESULT put_WindowStyleEx(LONG v) override FORWARD_VIDEO_WINDOW(put_WindowStyleEx(v))
    HRESULT get_WindowStyleEx(LONG *v) override FORWARD_VIDEO_WINDOW(get_WindowStyleEx(v))
    HRESULT put_AutoShow(LONG v) override FORWARD_VIDEO_WINDOW(put_AutoShow(v))
    HRESULT get_AutoShow(LONG *v) override FORWARD_VIDEO_WINDOW(get_AutoShow(v))
    HRESULT put_WindowState(LONG v) override FORWARD_VIDEO_WINDOW(put_WindowState(v))
    HRESULT get_WindowState(LONG *v) override FORWARD_VIDEO_WINDOW(get_WindowState(v))
    HRESULT put_Visible(LONG v) override FORWARD_VIDEO_WINDOW(put_Visible(v))
    HRESULT get_Visible(LONG *v) override FORWARD_VIDEO_WINDOW(get_Visible(v))
    HRESULT put_Left(LONG v) override FORWARD_VIDEO_WINDOW(put_Left(v))
    HRESULT get_Left(LONG *v) override FORWARD_VIDEO_WINDOW(get_Left(v))
    HRESULT put_Width(LONG v) override FORWARD_VIDEO_WINDOW(put_Width(v))
    HRESULT get_Width(LONG *v) override FORWARD_VIDEO_WINDOW(get_Width(v))
    HRESULT put_Top(LONG v) override FORWARD_VIDEO_WINDOW(put_Top(v))
    HRESULT get_Top(LONG *v) override FORWARD_VIDEO_WINDOW(get_Top(v))
    HRESULT put_Height(LONG v) override FORWARD_VIDEO_WINDOW(put_Height(v))
    HRESULT get_Height(LONG *v) override FORWARD_VIDEO_WINDOW(get_Height(v))
    HRESULT put_Owner(OAHWND v) override FORWARD_VIDEO_WINDOW(put_Owner(v))
    HRESULT get_Owner(OAHWND *v) override FORWARD_VIDEO_WINDOW(get_Owner(v))
    HRESULT put_MessageDrain(OAHWND v) override FORWARD_VIDEO_WINDOW(put_MessageDrain(v))
    HRESULT get_MessageDrain(OAHWND *v) override FORWARD_VIDEO_WINDOW(get_MessageDrain(v))
    HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override FORWARD_VIDEO_WINDOW(SetWindowPosition(l, t, w, h))
    HRESULT GetWindowPosition(LONG *l, LONG *t, LONG *w, LONG *h) override FORWARD_VIDEO_WINDOW(GetWindowPosition(l, t, w, h))
    HRESULT put_FullScreenMode(LONG v) override FORWARD_VIDEO_WINDOW(put_FullScreenMode(v))
    HRESULT get_FullScreenMode(LONG *v) override FORWARD_VIDEO_WINDOW(get_FullScreenMode(v))

private:
    // Filters are stopped under the lock, then removed newest first; RemoveFilter takes the lock
    // again, disconnects each one and drops the graph's reference.
    ~CFilterGraph() override
    {
        {
            CAutoLock lock(&m_lock);
            StopAll();
        }
        while (!m_filters.empty())
            RemoveFilter(m_filters.back().filter);
        CloseHandle(m_hEvent);
    }

    // The caller holds m_lock.
    void StopAll()
    {
        std::vector<IBaseFilter *> order = StreamOrder();
        Each(order, [](IBaseFilter *f) { return f->Stop(); });
        m_state = State_Stopped;
    }

    // One queued notification as Notify received it.
    struct Event {
        LONG code;
        LONG_PTR p1;
        LONG_PTR p2;
    };

    // The caller holds m_lock; the pointer is into m_filters and is invalid once the vector
    // changes.
    GraphEntry *Find(LPCWSTR name)
    {
        for (GraphEntry &e : m_filters)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    // Compares pointers only, so a null filter is never found.
    bool InGraph(IBaseFilter *f)
    {
        for (GraphEntry &e : m_filters)
            if (e.filter == f)
                return true;
        return false;
    }

    // Most recently added first, as callers of the enumeration expect.
    std::vector<IBaseFilter *> Snapshot()
    {
        // References are not taken here; the enumerator's constructor or Reset adds them.
        CAutoLock lock(&m_lock);
        std::vector<IBaseFilter *> v;
        for (auto it = m_filters.rbegin(); it != m_filters.rend(); ++it)
            v.push_back(it->filter);
        return v;
    }

    template <class I> I *FindInterface(REFIID iid)
    {
        // The interface returned is counted and the caller releases it.
        CAutoLock lock(&m_lock);
        for (GraphEntry &e : m_filters)
            if (I *p = Query<I>(e.filter, iid))
                return p;
        return nullptr;
    }

    // Downstream filters before the filters that feed them, so that a
    // filter never delivers to one that is not yet ready.
    std::vector<IBaseFilter *> StreamOrder()
    {
        // A depth-first walk that appends a filter only after everything downstream of it: for
        // source to colour converter to renderer, the order is renderer, converter, source.
        std::vector<IBaseFilter *> order;
        std::vector<IBaseFilter *> visiting;
        std::function<void(IBaseFilter *)> visit = [&](IBaseFilter *f) {
            if (std::find(order.begin(), order.end(), f) != order.end() ||
                std::find(visiting.begin(), visiting.end(), f) != visiting.end())
                return;
            // A filter met again while being visited, as in a loop of connections, is skipped
            // instead of recursed into.
            visiting.push_back(f);
            IEnumPins *pins = nullptr;
            if (SUCCEEDED(f->EnumPins(&pins))) {
                IPin *pin = nullptr;
                while (pins->Next(1, &pin, nullptr) == S_OK) {
                    PIN_DIRECTION dir;
                    IPin *other = nullptr;
                    if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT &&
                        SUCCEEDED(pin->ConnectedTo(&other)) && other) {
                        IBaseFilter *down = PinFilter(other);
                        other->Release();
                        // Downstream filters outside this graph are not visited or ordered.
                        if (down && InGraph(down))
                            visit(down);
                    }
                    pin->Release();
                }
                pins->Release();
            }
            order.push_back(f);
        };
        // Every filter is visited, so unconnected filters are in the order too.
        for (GraphEntry &e : m_filters)
            visit(e.filter);
        return order;
    }

    // Calls fn on every filter even after one fails and returns the first failure: S_OK, E_FAIL,
    // E_UNEXPECTED gives E_FAIL.
    template <class Fn> static HRESULT Each(const std::vector<IBaseFilter *> &order, Fn fn)
    {
        HRESULT result = S_OK;
        for (IBaseFilter *f : order) {
            HRESULT hr = fn(f);
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
        return result;
    }

    // Guards the filter list and state changes; a recursive lock, so methods holding it can call
    // others that take it.
    CCritSec m_lock;
    // Kept in the order filters were added.
    std::vector<GraphEntry> m_filters;
    // Atomic so GetState can read it without m_lock.
    std::atomic<LONG> m_state{State_Stopped};

    // Events use their own mutex, so Notify never waits on m_lock while the graph is changing
    // state.
    std::mutex m_eventMutex;
    std::condition_variable m_eventCv;
    std::deque<Event> m_events;
    HANDLE m_hEvent = nullptr;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    LONG_PTR m_notifyData = 0;
    // Atomic so Notify reads it outside the event mutex.
    std::atomic<bool> m_noNotify{false};
};

} // namespace

namespace corvex::dshow {

HRESULT CreateFilterGraph(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CFilterGraph, riid, ppv); }

} // namespace corvex::dshow
