// Graph control, system filter entries and the connection helpers.
#include "windows/viewer/graph_control.h"

#include <cwchar>

#include "windows/platform/winuser_ui.h"

namespace {

constexpr LONG kChildStyle = static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
constexpr LONG kPopupStyle = static_cast<LONG>(WS_POPUP);
constexpr LONG kExTopmost = 0x00000008; // WS_EX_TOPMOST

// Euclid's algorithm; FullScreenRect reduces the video size to its aspect ratio with it, so 640
// and 480 give 160.
int Gcd(int a, int b)
{
    while (b != 0) {
        int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// The primary screen's size.
SIZE ScreenSize() { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

} // namespace

// ---------------------------------------------------------------- CGraphControl

HRESULT CGraphControl::QueryControls()
{
    // Without a graph nothing is queried and 0 is returned.
    if (!m_pGraph)
        return 0;
    HRESULT a = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&m_pMediaControl));
    HRESULT b = m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void **>(&m_pMediaEvent));
    HRESULT c = m_pGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void **>(&m_pVideoWindow));
    // Every failure code has its top bit set, so the OR is negative when any of the three queries
    // failed.
    return a | b | c;
}

void CGraphControl::ReleaseControls()
{
    SafeRelease(m_pMediaControl);
    SafeRelease(m_pMediaEvent);
    if (m_pVideoWindow) {
        // The video window is hidden and cut from its message drain and owner before release, so
        // it stops drawing into and forwarding to the viewer's window.
        m_pVideoWindow->put_Visible(OAFALSE);
        m_pVideoWindow->put_MessageDrain(0);
        m_pVideoWindow->put_Owner(0);
        SafeRelease(m_pVideoWindow);
    }
    SafeRelease(m_pGraph);
}

void CGraphControl::RemoveAllFilters()
{
    if (!m_pGraph || !m_pMediaControl)
        return;
    m_pMediaControl->Stop();
    IEnumFilters *pEnum = nullptr;
    if (FAILED(m_pGraph->EnumFilters(&pEnum)) || !pEnum)
        return;
    IBaseFilter *pFilter = nullptr;
    while (pEnum->Next(1, &pFilter, nullptr) == S_OK) {
        m_pGraph->RemoveFilter(pFilter);
        // Removing a filter changes the graph's list under the enumerator, so it restarts from the
        // first filter left each time, until none remain.
        pEnum->Reset();
        pFilter->Release();
    }
    pEnum->Release();
}

RECT CGraphControl::ZoomedRect(const RECT &client, int zoom)
{
    int left = client.left;
    int top = client.top;
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (zoom != 1) {
        // Zoom grows the window about the client's centre: a 640 × 480 client at zoom 2 gives
        // -320, -240 to 960, 720.
        left = left - (zoom - 1) * w / 2;
        top = top - (zoom - 1) * h / 2;
    }
    return RECT{left, top, left + zoom * w, top + zoom * h};
}

RECT CGraphControl::FullScreenRect(int sw, int sh, int vw, int vh)
{
    if (vw <= 0 || vh <= 0 || sw <= 0 || sh <= 0)
        return RECT{0, 0, 0, 0};
    const int g = Gcd(vw, vh);
    const int aw = vw / g;
    const int ah = vh / g;
    int width, height;
    // The 64-bit products compare the screen's and video's aspect ratios without overflow. Screen
    // 1920 × 1080, video 640 × 480: ratio 4:3, 3·1920 > 4·1080, so height is 1080 and width (1080
    // / 3)·4 = 1440, at left 240.
    if (static_cast<long long>(ah) * sw > static_cast<long long>(aw) * sh) {
        height = sh;
        // Dividing first keeps the size a whole multiple of the ratio and never larger than the
        // screen.
        width = (sh / ah) * aw;
    } else {
        width = sw;
        height = (sw / aw) * ah;
    }
    const int left = (sw - width) / 2;
    const int top = (sh - height) / 2;
    return RECT{left, top, left + width, top + height};
}

int CGraphControl::SetupVideoWindow(HWND owner)
{
    if (!m_pVideoWindow)
        return 1;
    // The window stays hidden while it is reparented and placed, and is shown once in its final
    // place.
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(owner));
    m_pVideoWindow->put_WindowStyle(kChildStyle);
    RECT client{};
    GetClientRect(owner, &client);
    RECT r = ZoomedRect(client, m_nZoom);
    m_pVideoWindow->put_Left(r.left);
    m_pVideoWindow->put_Top(r.top);
    m_pVideoWindow->put_Width(r.right - r.left);
    m_pVideoWindow->put_Height(r.bottom - r.top);
    // The message drain forwards the video window's mouse and keyboard messages to the owner.
    m_pVideoWindow->put_MessageDrain(reinterpret_cast<OAHWND>(owner));
    m_pVideoWindow->put_Visible(OATRUE);
    return 1;
}

int CGraphControl::FitVideoWindow(HWND viewer)
{
    if (!m_pVideoWindow)
        return 0;
    // Full screen needs the picture's size; without it the window stays put.
    if (m_bFullScreen && m_nVideoWidth > 0 && m_nVideoHeight > 0) {
        // The viewer's rectangle and parent are saved before it leaves its parent to cover the
        // whole primary screen.
        m_savedPlacement.saved = GetWindowRect(viewer, &m_savedPlacement.rect) != FALSE;
        m_savedPlacement.parent = GetParent(viewer);
        SetParent(viewer, nullptr);
        const SIZE screen = ScreenSize();
        RECT r = FullScreenRect(screen.cx, screen.cy, m_nVideoWidth, m_nVideoHeight);
        MoveWindow(viewer, 0, 0, screen.cx, screen.cy, TRUE);
        SetWindowPos(viewer, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The video window becomes a topmost popup at the letterboxed rectangle.
        m_pVideoWindow->put_WindowStyle(kPopupStyle);
        m_pVideoWindow->put_WindowStyleEx(kExTopmost);
        m_pVideoWindow->put_Left(r.left);
        m_pVideoWindow->put_Top(r.top);
        m_pVideoWindow->put_Width(r.right - r.left);
        m_pVideoWindow->put_Height(r.bottom - r.top);
        return 1;
    }
    // Leaving full screen, the viewer goes back into m_hParentWnd; a saved rectangle is applied
    // once and then cleared.
    SetParent(viewer, m_hParentWnd);
    if (m_savedPlacement.saved) {
        const RECT &s = m_savedPlacement.rect;
        MoveWindow(viewer, s.left, s.top, s.right - s.left, s.bottom - s.top, TRUE);
        m_savedPlacement.saved = false;
    }
    RECT client{};
    GetClientRect(m_hParentWnd, &client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // The viewer then fills the parent's client area, and the video window is a child again at the
    // zoomed rectangle.
    MoveWindow(viewer, 0, 0, w, h, TRUE);
    SetWindowPos(viewer, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_pVideoWindow->put_WindowStyle(kChildStyle);
    m_pVideoWindow->put_WindowStyleEx(0);
    RECT r = ZoomedRect(client, m_nZoom);
    m_pVideoWindow->put_Left(r.left);
    m_pVideoWindow->put_Top(r.top);
    m_pVideoWindow->put_Width(r.right - r.left);
    m_pVideoWindow->put_Height(r.bottom - r.top);
    return 1;
}

void CGraphControl::HandleEvents()
{
    if (!m_pMediaEvent)
        return;
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // A timeout of 0 drains the events already queued without waiting; each event's parameters are
    // freed as it is taken.
    while (SUCCEEDED(m_pMediaEvent->GetEvent(&code, &p1, &p2, 0))) {
        m_pMediaEvent->FreeEventParams(code, p1, p2);
        // An abort event restarts the graph: stopped first if not already stopped, then run.
        if ((code == EC_USERABORT || code == EC_ERRORABORT) && m_pMediaControl) {
            OAFilterState state = State_Stopped;
            m_pMediaControl->GetState(0, &state);
            if (state != State_Stopped)
                m_pMediaControl->Stop();
            // The state is read again because Stop has changed it.
            m_pMediaControl->GetState(0, &state);
            if (state != State_Running)
                m_pMediaControl->Run();
        }
    }
}

bool CGraphControl::SetVolume(LONG volume)
{
    if (!m_pGraph)
        return false;
    IBasicAudio *audio = nullptr;
    // The graph manager's IBasicAudio takes the volume in hundredths of a decibel, 0 being full
    // and -10000 silence.
    if (FAILED(m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void **>(&audio))) || !audio)
        return false;
    HRESULT hr = audio->put_Volume(volume);
    audio->Release();
    return SUCCEEDED(hr);
}

// ---------------------------------------------------------------- FilterEntry

FilterEntry::FilterEntry(IGraphBuilder *graph, const CLSID &clsid, LPCWSTR name) : m_pGraph(graph), m_clsid(clsid)
{
    m_szName[0] = 0;
    if (name) {
        // Longer names are cut to 255 characters, leaving room for the terminator.
        std::wcsncpy(m_szName, name, 255);
        m_szName[255] = 0;
    }
}

FilterEntry::~FilterEntry() { Release(); }

HRESULT FilterEntry::Create()
{
    // An existing filter returns S_OK without being added again; no graph, or a failed
    // CoCreateInstance, returns 1.
    if (!m_pGraph || m_pFilter)
        return m_pGraph ? S_OK : 1;
    IBaseFilter *filter = nullptr;
    if (FAILED(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void **>(&filter))) ||
        !filter)
        return 1;
    m_pFilter = filter;
    // The entry keeps its own reference, which Release or the destructor drops; the graph holds a
    // separate one.
    return m_pGraph->AddFilter(m_pFilter, m_szName);
}

// ---------------------------------------------------------------- connection helpers

HRESULT FindUnconnectedPin(IBaseFilter *pFilter, PIN_DIRECTION dir, IPin **ppPin)
{
    if (!pFilter || !ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    IEnumPins *pEnum = nullptr;
    HRESULT hr = pFilter->EnumPins(&pEnum);
    if (FAILED(hr))
        return hr;
    IPin *pin = nullptr;
    while (pEnum->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION pd;
        if (SUCCEEDED(pin->QueryDirection(&pd)) && pd == dir) {
            IPin *other = nullptr;
            // ConnectedTo fails on an unconnected pin, so failure marks the pin sought; its
            // reference passes to the caller, who must release it.
            if (FAILED(pin->ConnectedTo(&other))) {
                *ppPin = pin;
                pEnum->Release();
                return S_OK;
            }
            // A connected pin's peer reference and the pin itself are released before the search
            // moves on.
            other->Release();
        }
        pin->Release();
    }
    pEnum->Release();
    return E_FAIL;
}

HRESULT ConnectPinToFilter(CGraphControl *pControl, IPin *pOut, IBaseFilter *pDest)
{
    if (!pControl || !pControl->m_pGraph || !pOut || !pDest)
        return E_POINTER;
    IPin *pIn = nullptr;
    HRESULT hr = FindUnconnectedPin(pDest, PINDIR_INPUT, &pIn);
    if (FAILED(hr))
        return hr;
    // IGraphBuilder::Connect may insert intermediate filters when the two pins cannot connect
    // directly.
    hr = pControl->m_pGraph->Connect(pOut, pIn);
    pIn->Release();
    return hr;
}

HRESULT ConnectFilters(IBaseFilter *pSrc, CGraphControl *pControl, IBaseFilter *pDest)
{
    if (!pControl || !pControl->m_pGraph || !pSrc || !pDest)
        return E_POINTER;
    IPin *pOut = nullptr;
    // The source's first free output is joined to the destination's first free input.
    HRESULT hr = FindUnconnectedPin(pSrc, PINDIR_OUTPUT, &pOut);
    if (FAILED(hr))
        return hr;
    hr = ConnectPinToFilter(pControl, pOut, pDest);
    pOut->Release();
    return hr;
}
