// The graph's control interfaces: run and stop, events, the video window,
// the picture and the sound volume.
#pragma once

#include "windows/platform/dshow/strmif.h"

using OAFilterState = LONG;
using OAHWND = LONG_PTR;
using OAEVENT = LONG_PTR;
using BSTR = WCHAR *;
// The true value is -1 with every bit set, not 1, so a LONG flag taking these values is best
// tested against OAFALSE rather than compared with 1.
inline constexpr LONG OATRUE = -1;
inline constexpr LONG OAFALSE = 0;

// Event codes.
inline constexpr LONG EC_COMPLETE = 0x01;
// WaitForCompletion in the graph returns once it reads EC_COMPLETE, this code or EC_ERRORABORT;
// any other code it reads is dropped from the queue.
inline constexpr LONG EC_USERABORT = 0x02;
inline constexpr LONG EC_ERRORABORT = 0x03;
inline constexpr LONG EC_TIME = 0x04;
inline constexpr LONG EC_REPAINT = 0x05;
inline constexpr LONG EC_WINDOW_DESTROYED = 0x15;
inline constexpr LONG EC_DISPLAY_CHANGED = 0x16;

// In the graph, Run from the stopped state first pauses every filter and then runs them; Run,
// Pause and Stop each walk the filters downstream first, and a failed Run or Pause stops them all.
struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    // The graph ignores msTimeout and reports its state at once, without waiting for filters to
    // finish changing state.
    virtual HRESULT GetState(LONG msTimeout, OAFilterState *pfs) = 0;
    // The graph treats this as a plain Stop.
    virtual HRESULT StopWhenReady() = 0;
};

struct IMediaEvent : IUnknown {
    // The handle is a manual-reset event: it is signalled while at least one event is queued and
    // reset when GetEvent takes the last one.
    virtual HRESULT GetEventHandle(OAEVENT *hEvent) = 0;
    // A negative msTimeout waits without limit and 0 only polls; on timeout the call returns
    // E_ABORT with all three outputs set to 0. Events come out in the order they were raised.
    virtual HRESULT GetEvent(LONG *lEventCode, LONG_PTR *lParam1, LONG_PTR *lParam2, LONG msTimeout) = 0;
    virtual HRESULT WaitForCompletion(LONG msTimeout, LONG *pEvCode) = 0;
    // The graph accepts this call and the next two but does nothing with them, returning S_OK.
    virtual HRESULT CancelDefaultHandling(LONG lEvCode) = 0;
    virtual HRESULT RestoreDefaultHandling(LONG lEvCode) = 0;
    virtual HRESULT FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) = 0;
};

// SetNotifyWindow: every event queued from then on is announced by posting
// the message to the window (wParam 0, lParam the given value), from
// whichever thread raised it.
struct IMediaEventEx : IMediaEvent {
    virtual HRESULT SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) = 0;
    // Any nonzero value stops the posted messages; events are still queued and the handle still
    // signalled. GetNotifyFlags then reports 1, otherwise 0.
    virtual HRESULT SetNotifyFlags(LONG lNoNotifyFlags) = 0;
    virtual HRESULT GetNotifyFlags(LONG *lplNoNotifyFlags) = 0;
};

// The graph forwards each of these calls to the first filter, in the order filters were added,
// that offers this interface, and returns E_NOINTERFACE when none does.
struct IVideoWindow : IUnknown {
    virtual HRESULT put_Caption(BSTR strCaption) = 0;
    virtual HRESULT get_Caption(BSTR *strCaption) = 0;
    virtual HRESULT put_WindowStyle(LONG WindowStyle) = 0;
    virtual HRESULT get_WindowStyle(LONG *WindowStyle) = 0;
    virtual HRESULT put_WindowStyleEx(LONG WindowStyleEx) = 0;
    virtual HRESULT get_WindowStyleEx(LONG *WindowStyleEx) = 0;
    virtual HRESULT put_AutoShow(LONG AutoShow) = 0;
    virtual HRESULT get_AutoShow(LONG *AutoShow) = 0;
    virtual HRESULT put_WindowState(LONG WindowState) = 0;
    virtual HRESULT get_WindowState(LONG *WindowState) = 0;
    virtual HRESULT put_Visible(LONG Visible) = 0;
    virtual HRESULT get_Visible(LONG *pVisible) = 0;
    virtual HRESULT put_Left(LONG Left) = 0;
    virtual HRESULT get_Left(LONG *pLeft) = 0;
    virtual HRESULT put_Width(LONG Width) = 0;
    virtual HRESULT get_Width(LONG *pWidth) = 0;
    virtual HRESULT put_Top(LONG Top) = 0;
    virtual HRESULT get_Top(LONG *pTop) = 0;
    virtual HRESULT put_Height(LONG Height) = 0;
    virtual HRESULT get_Height(LONG *pHeight) = 0;
    virtual HRESULT put_Owner(OAHWND Owner) = 0;
    virtual HRESULT get_Owner(OAHWND *Owner) = 0;
    virtual HRESULT put_MessageDrain(OAHWND Drain) = 0;
    virtual HRESULT get_MessageDrain(OAHWND *Drain) = 0;
    virtual HRESULT SetWindowPosition(LONG Left, LONG Top, LONG Width, LONG Height) = 0;
    virtual HRESULT GetWindowPosition(LONG *pLeft, LONG *pTop, LONG *pWidth, LONG *pHeight) = 0;
    virtual HRESULT put_FullScreenMode(LONG FullScreenMode) = 0;
    virtual HRESULT get_FullScreenMode(LONG *FullScreenMode) = 0;
};

// The graph hands this interface out only by asking its filters for it, so the pointer is a
// renderer's own, and the query fails while no filter offers it.
struct IBasicVideo : IUnknown {
    virtual HRESULT get_VideoWidth(LONG *pVideoWidth) = 0;
    virtual HRESULT get_VideoHeight(LONG *pVideoHeight) = 0;
    // A BITMAPINFOHEADER followed by the picture's rows as the renderer
    // holds them (bottom-up 32-bit). With a null buffer: the size needed.
    virtual HRESULT GetCurrentImage(LONG *pBufferSize, LONG *pDIBImage) = 0;
};

// As with IBasicVideo, the graph finds this on a filter; put_Volume and put_Balance act on that
// filter directly.
struct IBasicAudio : IUnknown {
    virtual HRESULT put_Volume(LONG lVolume) = 0;
    virtual HRESULT get_Volume(LONG *plVolume) = 0;
    virtual HRESULT put_Balance(LONG lBalance) = 0;
    virtual HRESULT get_Balance(LONG *plBalance) = 0;
};
