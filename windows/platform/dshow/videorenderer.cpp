// The video renderer: keeps the latest picture that reached it and shows it
// in a window of its own, which its owner places with IVideoWindow.
//
// The streaming thread never waits on the window's thread: it swaps the
// latest sample under a short lock and posts one repaint request when none
// is pending. The window's thread takes its own reference to the latest
// sample to draw it, so the pool (three buffers) always has one free.
#include <cstdlib>
#include <new>

#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"
#include "windows/platform/dshow/video_surface.h"
#include "windows/platform/winuser.h"
#include "windows/platform/winuser_ui.h"

namespace {

// A private message that Render posts to the window. Its handler clears m_repaintPending and
// invalidates the window, so the WM_PAINT that follows draws whatever m_latest holds by then.
constexpr UINT kRepaintMessage = WM_APP + 0x1E0;
constexpr LONG kPoolBuffers = 3;
// RegisterWindowClass registers this class name, and the constructor's CreateWindowExW finds the
// window procedure through it.
const wchar_t kWindowClass[] = L"VideoRenderer";

class CVideoRenderer;

// Input pin that accepts only RGB32 VIDEOINFOHEADER video. It passes each sample that the base
// class lets through to the filter's Render.
class CRendererInputPin final : public CBaseInputPin {
public:
    CRendererInputPin(CVideoRenderer *filter, CCritSec *lock, HRESULT *phr);
    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT Receive(IMediaSample *pSample) override;
    // Only the buffer count is asked for. cbBuffer 0 sets no size of its own, alignment 1 and
    // prefix 0 ask for nothing extra.
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps) override
    {
        if (!pProps)
            return E_POINTER;
        pProps->cBuffers = kPoolBuffers;
        pProps->cbBuffer = 0;
        pProps->cbAlign = 1;
        pProps->cbPrefix = 0;
        return S_OK;
    }

private:
    // Back pointer to the owning filter. The filter creates this pin and deletes it in its
    // destructor, so the pin never outlives it.
    CVideoRenderer *m_renderer;
};

// Filter with exactly one input pin, which answers IVideoWindow and IBasicVideo itself. Its popup
// window belongs to the thread that runs the constructor, and that thread's message loop serves
// WindowProc and Paint.
class CVideoRenderer final : public CBaseFilter, public IVideoWindow, public IBasicVideo {
public:
    CVideoRenderer() : CBaseFilter(L"Video Renderer", nullptr, &m_filterLock, CLSID_VideoRenderer)
    {
        HRESULT hr = S_OK;
        // The pin shares m_filterLock with the filter, so both take the same critical section.
        m_pin = new CRendererInputPin(this, &m_filterLock, &hr);
        RegisterWindowClass();
        // The window starts hidden (no WS_VISIBLE), parentless and 320x240. put_Owner reparents it
        // and the placement methods size it.
        m_hwnd = CreateWindowExW(0, kWindowClass, L"ActiveMovie Window", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        // WindowProc finds the filter through GWLP_USERDATA. Messages sent during creation, before
        // this line runs, see null and go straight to DefWindowProcW.
        if (m_hwnd)
            SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // The two window interfaces are handed out from this object directly. Every other IID
        // falls through to the base filter.
        if (riid == IID_IVideoWindow)
            return GetInterface(static_cast<IVideoWindow *>(this), ppv);
        if (riid == IID_IBasicVideo)
            return GetInterface(static_cast<IBasicVideo *>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 1; }
    // Index 0 is the only pin. Any other index, negative ones included, gives null.
    CBasePin *GetPin(int n) override { return n == 0 ? m_pin : nullptr; }

    // Called on the streaming thread.
    HRESULT Render(IMediaSample *pSample)
    {
        // CheckMediaType has already held this format to RGB32 with a VIDEOINFOHEADER, so 32 bits
        // per pixel is assumed here.
        const CMediaType &mt = m_pin->CurrentMediaType();
        const auto *vih = reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat);
        // Bytes of one whole picture. For a 640x-480 top-down frame, the rows are 2560 bytes and
        // 480 of them need 1228800.
        const std::size_t need = static_cast<std::size_t>(DIBWIDTHBYTES(vih->bmiHeader.biWidth, 32)) *
                                 static_cast<std::size_t>(std::labs(vih->bmiHeader.biHeight));
        if (pSample->GetActualDataLength() < 0 || static_cast<std::size_t>(pSample->GetActualDataLength()) < need)
            return S_OK; // no whole picture: keep showing the last one
        // m_latest owns one reference, so it is taken before publishing. The old sample is
        // released after the lock is dropped, so a final Release never runs under m_frameMutex.
        pSample->AddRef();
        IMediaSample *old = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_frameMutex);
            old = m_latest;
            m_latest = pSample;
            // Counts samples accepted for display, under the same lock as m_latest.
            ++m_frames;
        }
        if (old)
            old->Release();
        // exchange returns the previous flag. Only the first sample since the last handled repaint
        // posts a message, and later ones just replace m_latest, so at most one kRepaintMessage is
        // queued at a time.
        if (!m_repaintPending.exchange(true) && m_hwnd)
            PostMessageW(m_hwnd, kRepaintMessage, 0, 0);
        return S_OK;
    }

    // The latest sample with a reference, or null.
    IMediaSample *Latest()
    {
        // The AddRef happens under the lock, so Render or DropLatest cannot release the sample
        // between reading m_latest and referencing it. The caller owns the returned reference and
        // must Release it.
        std::lock_guard<std::mutex> lock(m_frameMutex);
        if (m_latest)
            m_latest->AddRef();
        return m_latest;
    }

    // ------------------------------------------------------------ IVideoWindow

    HRESULT put_Caption(BSTR s) override { return SetWindowTextW(m_hwnd, s) ? S_OK : E_FAIL; }
    // Writes null and reports E_NOTIMPL. Only put_Caption reaches the window text.
    HRESULT get_Caption(BSTR *s) override
    {
        if (!s)
            return E_POINTER;
        *s = nullptr;
        return E_NOTIMPL;
    }
    HRESULT put_WindowStyle(LONG style) override
    {
        // The value goes through DWORD so a high style bit such as WS_POPUP does not sign-extend
        // when widened to LONG_PTR.
        SetWindowLongPtrW(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(static_cast<DWORD>(style)));
        return S_OK;
    }
    HRESULT get_WindowStyle(LONG *style) override
    {
        if (!style)
            return E_POINTER;
        *style = static_cast<LONG>(GetWindowLongPtrW(m_hwnd, GWL_STYLE));
        return S_OK;
    }
    HRESULT put_WindowStyleEx(LONG style) override
    {
        SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(static_cast<DWORD>(style)));
        return S_OK;
    }
    HRESULT get_WindowStyleEx(LONG *style) override
    {
        if (!style)
            return E_POINTER;
        *style = static_cast<LONG>(GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE));
        return S_OK;
    }
    HRESULT put_AutoShow(LONG v) override
    {
        // The value is only stored and returned by get_AutoShow. No shown path reads it to show
        // the window.
        m_autoShow = v;
        return S_OK;
    }
    HRESULT get_AutoShow(LONG *v) override
    {
        if (!v)
            return E_POINTER;
        *v = m_autoShow;
        return S_OK;
    }
    // The LONG is passed to ShowWindow as an SW_ code. Its result is ignored and the call always
    // reports S_OK.
    HRESULT put_WindowState(LONG state) override { return ShowWindow(m_hwnd, state), S_OK; }
    HRESULT get_WindowState(LONG *state) override
    {
        if (!state)
            return E_POINTER;
        *state = (GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_VISIBLE) ? SW_SHOW : SW_HIDE;
        return S_OK;
    }
    HRESULT put_Visible(LONG visible) override
    {
        // SW_SHOWNA shows the window without activating it, so the owner keeps activation.
        ShowWindow(m_hwnd, visible ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }
    HRESULT get_Visible(LONG *visible) override
    {
        if (!visible)
            return E_POINTER;
        *visible = (GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_VISIBLE) ? OATRUE : OAFALSE;
        return S_OK;
    }
    // Moving the left edge keeps the width. For a rectangle 10..330 and v = 50, right grows by 40
    // to 370 and left becomes 50. put_Top does the same vertically.
    HRESULT put_Left(LONG v) override { return Place([&](RECT &r) { r.right += v - r.left, r.left = v; }); }
    HRESULT put_Top(LONG v) override { return Place([&](RECT &r) { r.bottom += v - r.top, r.top = v; }); }
    // Width and height move only the right or bottom edge. Left and top stay where Placement found
    // them.
    HRESULT put_Width(LONG v) override { return Place([&](RECT &r) { r.right = r.left + v; }); }
    HRESULT put_Height(LONG v) override { return Place([&](RECT &r) { r.bottom = r.top + v; }); }
    HRESULT get_Left(LONG *v) override { return Read(v, [](const RECT &r) { return r.left; }); }
    HRESULT get_Top(LONG *v) override { return Read(v, [](const RECT &r) { return r.top; }); }
    HRESULT get_Width(LONG *v) override { return Read(v, [](const RECT &r) { return r.right - r.left; }); }
    HRESULT get_Height(LONG *v) override { return Read(v, [](const RECT &r) { return r.bottom - r.top; }); }
    HRESULT put_Owner(OAHWND owner) override
    {
        // Reparents the window under the owner. A null owner passes null to SetParent, which makes
        // the window top-level again.
        m_owner = reinterpret_cast<HWND>(owner);
        SetParent(m_hwnd, m_owner);
        return S_OK;
    }
    HRESULT get_Owner(OAHWND *owner) override
    {
        if (!owner)
            return E_POINTER;
        *owner = reinterpret_cast<OAHWND>(m_owner);
        return S_OK;
    }
    HRESULT put_MessageDrain(OAHWND drain) override
    {
        // Set from any caller's thread and read by WindowProc on the window's thread, hence the
        // atomic.
        m_drain = reinterpret_cast<HWND>(drain);
        return S_OK;
    }
    HRESULT get_MessageDrain(OAHWND *drain) override
    {
        if (!drain)
            return E_POINTER;
        *drain = reinterpret_cast<OAHWND>(m_drain.load());
        return S_OK;
    }
    HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override
    {
        MoveWindow(m_hwnd, l, t, w, h, TRUE);
        return S_OK;
    }
    HRESULT GetWindowPosition(LONG *l, LONG *t, LONG *w, LONG *h) override
    {
        if (!l || !t || !w || !h)
            return E_POINTER;
        // Placement uses the coordinate space MoveWindow takes, so SetWindowPosition and
        // GetWindowPosition round-trip the same numbers.
        RECT r = Placement();
        *l = r.left;
        *t = r.top;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return S_OK;
    }
    HRESULT put_FullScreenMode(LONG) override { return E_NOTIMPL; }
    HRESULT get_FullScreenMode(LONG *v) override
    {
        // Full screen is not supported. The out value is filled when given, but the result is
        // still E_NOTIMPL.
        if (v)
            *v = OAFALSE;
        return E_NOTIMPL;
    }

    // ------------------------------------------------------------ IBasicVideo

    HRESULT get_VideoWidth(LONG *w) override
    {
        if (!w)
            return E_POINTER;
        // Null until the pin is connected, which becomes VFW_E_NOT_CONNECTED.
        const BITMAPINFOHEADER *bih = Header();
        if (!bih)
            return VFW_E_NOT_CONNECTED;
        *w = bih->biWidth;
        return S_OK;
    }
    HRESULT get_VideoHeight(LONG *h) override
    {
        if (!h)
            return E_POINTER;
        const BITMAPINFOHEADER *bih = Header();
        if (!bih)
            return VFW_E_NOT_CONNECTED;
        *h = std::labs(bih->biHeight);
        return S_OK;
    }
    // Called twice. With null pDIBImage it only reports the size: a BITMAPINFOHEADER plus the
    // latest sample's data length, e.g. 40 + 1228800 = 1228840 bytes for 640x480 RGB32. With a
    // buffer at least that big it copies the header, then the pixels.
    HRESULT GetCurrentImage(LONG *pBufferSize, LONG *pDIBImage) override
    {
        if (!pBufferSize)
            return E_POINTER;
        // The filter lock is held from reading the format through the copy, the same lock the pin
        // works under.
        CAutoLock lock(&m_filterLock);
        const BITMAPINFOHEADER *bih = Header();
        if (!bih)
            return VFW_E_NOT_CONNECTED;
        IMediaSample *sample = Latest();
        // No picture has arrived yet, or it was dropped with the connection.
        if (!sample)
            return E_UNEXPECTED;
        LONG pixels = sample->GetActualDataLength();
        LONG need = static_cast<LONG>(sizeof(BITMAPINFOHEADER)) + pixels;
        HRESULT hr = S_OK;
        if (!pDIBImage) {
            *pBufferSize = need;
        } else if (*pBufferSize < need) {
            // A buffer that is too small leaves *pBufferSize as the caller passed it.
            hr = E_OUTOFMEMORY;
        } else {
            BITMAPINFOHEADER out = *bih;
            // biSizeImage is set to the byte count actually copied after the header.
            out.biSizeImage = static_cast<DWORD>(pixels);
            auto *dst = reinterpret_cast<BYTE *>(pDIBImage);
            std::memcpy(dst, &out, sizeof(out));
            BYTE *src = nullptr;
            sample->GetPointer(&src);
            std::memcpy(dst + sizeof(out), src, static_cast<std::size_t>(pixels));
            *pBufferSize = need;
        }
        // Releases the reference Latest took, on every path that got one.
        sample->Release();
        return hr;
    }

    // Forgets the picture when the connection goes.
    void DropLatest()
    {
        // Takes the sample out under the lock and releases it outside, as Render does.
        IMediaSample *old = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_frameMutex);
            old = m_latest;
            m_latest = nullptr;
        }
        if (old)
            old->Release();
    }

    HWND Window() const { return m_hwnd; }

private:
    // Private, so only reference counting destroys the filter. GWLP_USERDATA is cleared before
    // DestroyWindow, so messages sent during destruction reach DefWindowProcW instead of this
    // half-destroyed object.
    ~CVideoRenderer() override
    {
        DropLatest();
        if (m_hwnd) {
            SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
            DestroyWindow(m_hwnd);
        }
        delete m_pin;
    }

    // Points into the pin's current media type, so it is valid only while that connection lasts.
    const BITMAPINFOHEADER *Header() const
    {
        if (!m_pin->IsConnected())
            return nullptr;
        const CMediaType &mt = m_pin->CurrentMediaType();
        return &reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat)->bmiHeader;
    }

    // The window's place as MoveWindow takes it: in its parent's client
    // coordinates for a child, on the screen otherwise.
    RECT Placement() const
    {
        RECT r{};
        GetWindowRect(m_hwnd, &r);
        // GetWindowRect gives screen coordinates. Mapping both corners (two POINTs) into the
        // parent's client space matches what MoveWindow expects for a child.
        if (HWND parent = GetParent(m_hwnd))
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
        return r;
    }
    // Read-modify-move: change edits a copy of the current placement, then the window is moved
    // with a repaint.
    template <class Fn> HRESULT Place(Fn change)
    {
        RECT r = Placement();
        change(r);
        MoveWindow(m_hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return S_OK;
    }
    template <class Fn> HRESULT Read(LONG *v, Fn pick)
    {
        if (!v)
            return E_POINTER;
        *v = pick(Placement());
        return S_OK;
    }

    static void RegisterWindowClass()
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc); // "already registered" is fine
    }

    static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // Null before the constructor stores the pointer and after the destructor clears it; both
        // cases get default handling.
        auto *self = reinterpret_cast<CVideoRenderer *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self)
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        switch (msg) {
        case kRepaintMessage:
            // The flag is cleared before invalidating, so a sample that arrives after this posts a
            // fresh message instead of being missed.
            self->m_repaintPending = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_PAINT:
            self->Paint();
            return 0;
        // Not passing WM_CLOSE to DefWindowProcW keeps the window alive for the filter's
        // destructor to destroy.
        case WM_CLOSE:
            // The user closed the picture's window: the graph's owner decides.
            self->NotifyEvent(EC_USERABORT, 0, 0);
            ShowWindow(hwnd, SW_HIDE);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            // Input is forwarded unchanged with PostMessageW, so mouse coordinates in lParam stay
            // relative to this window. Without a drain the message gets default handling.
            if (HWND drain = self->m_drain.load()) {
                PostMessageW(drain, msg, wParam, lParam);
                return 0;
            }
            break;
        default:
            break;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    // On the window's thread: draws the latest picture into the window's
    // surface (or just validates the window while there is none). A picture
    // that its converter left as the rows it came from is painted from
    // those: the painting converts them.
    void Paint()
    {
        // Paint holds its own reference, so Render can replace m_latest while the frame is drawn.
        IMediaSample *sample = Latest();
        const BITMAPINFOHEADER *bih = Header();
        BITMAPINFOHEADER header = bih ? *bih : BITMAPINFOHEADER{};
        RowConversion how{};
        auto *own = dynamic_cast<CMediaSample *>(sample);
        // DeferredSource is asked only of CMediaSample instances with a connected format. It fills
        // how, and its returned reference is released at the end.
        IMediaSample *source = own && bih ? own->DeferredSource(&how) : nullptr;
        IMediaSample *shown = source ? source : sample;
        LONG length = sample ? sample->GetActualDataLength() : 0;
        if (source) {
            // The header is rewritten to describe the source rows. A negative how.rows flips the
            // height's sign, and the length becomes stride times rows: a 1920-byte stride and 480
            // rows give 921600.
            header.biBitCount = static_cast<WORD>(how.srcBits);
            if (how.rows < 0)
                header.biHeight = -header.biHeight;
            length = static_cast<LONG>(how.srcStride) * std::labs(header.biHeight);
        }
        BYTE *bits = nullptr;
        if (shown)
            shown->GetPointer(&bits);
        // Bits are passed only when both a sample and a format exist. Otherwise PaintVideoFrame
        // still begins and ends the paint, validating the window.
        corvex::dshow::PaintVideoFrame(m_hwnd, header, sample && bih ? bits : nullptr, length);
        if (source)
            source->Release();
        if (sample)
            sample->Release();
    }

    // Shared with the pin and held by GetCurrentImage. m_frameMutex is a separate short lock that
    // guards only m_latest and m_frames.
    CCritSec m_filterLock;
    CRendererInputPin *m_pin = nullptr;
    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;
    std::atomic<HWND> m_drain{nullptr};
    LONG m_autoShow = OATRUE;
    std::mutex m_frameMutex;
    // Owns one reference when not null. Render, DropLatest and the destructor release it.
    IMediaSample *m_latest = nullptr;
    std::uint64_t m_frames = 0;
    // True from posting kRepaintMessage until WindowProc handles it.
    std::atomic<bool> m_repaintPending{false};

    friend class CRendererInputPin;
};

CRendererInputPin::CRendererInputPin(CVideoRenderer *filter, CCritSec *lock, HRESULT *phr)
    : CBaseInputPin(L"Renderer input pin", filter, lock, phr, L"Input"), m_renderer(filter)
{
}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType *pmt)
{
    // Anything but RGB32 video with a VIDEOINFOHEADER-sized format block is refused.
    if (pmt->majortype != MEDIATYPE_Video || pmt->subtype != MEDIASUBTYPE_RGB32 ||
        pmt->formattype != FORMAT_VideoInfo || pmt->cbFormat < sizeof(VIDEOINFOHEADER) || !pmt->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto *vih = reinterpret_cast<const VIDEOINFOHEADER *>(pmt->pbFormat);
    // The width must be positive and the height nonzero of either sign, each at most 16384. This
    // bounds the largest picture at 65536-byte rows times 16384 rows = 1073741824 bytes, which
    // still fits a 32-bit LONG.
    if (vih->bmiHeader.biWidth <= 0 || vih->bmiHeader.biWidth > 16384 || vih->bmiHeader.biHeight == 0 ||
        std::labs(vih->bmiHeader.biHeight) > 16384)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CRendererInputPin::Receive(IMediaSample *pSample)
{
    // Anything other than S_OK from the base, S_FALSE included, is returned without rendering the
    // sample.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_renderer->Render(pSample);
}

} // namespace

namespace corvex::dshow {

// The nothrow new gives null on allocation failure instead of throwing, and HandOut receives that
// pointer.
HRESULT CreateVideoRenderer(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CVideoRenderer, riid, ppv); }

} // namespace corvex::dshow
