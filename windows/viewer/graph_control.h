// One DirectShow graph and its control: the graph manager's interfaces, the
// video window's place, full screen, events and volume; a system filter made
// by class id; and the first-free-pin connection helpers.
#pragma once

#include "windows/platform/dshow/streams.h"
#include "windows/platform/winuser.h"

struct WINDOWPLACEMENT_SAVE {
    bool saved = false;
    RECT rect{};
    HWND parent = nullptr;
};

struct CGraphControl {
    IGraphBuilder *m_pGraph = nullptr;
    IMediaControl *m_pMediaControl = nullptr;
    IMediaEventEx *m_pMediaEvent = nullptr;
    IVideoWindow *m_pVideoWindow = nullptr;
    int m_nZoom = 1;
    BOOL m_bFullScreen = 0;
    HWND m_hParentWnd = nullptr;
    HWND m_hViewerWnd = nullptr;
    WINDOWPLACEMENT_SAVE m_savedPlacement;
    int m_nVideoWidth = 0;
    int m_nVideoHeight = 0;

    HRESULT QueryControls();
    void ReleaseControls();
    void RemoveAllFilters();
    int SetupVideoWindow(HWND owner);
    int FitVideoWindow(HWND viewer);
    void HandleEvents();
    bool SetVolume(LONG volume);

    // The video window's rectangle inside a client area of w × h at zoom z:
    // z times as large and centred, so that the middle of the picture shows.
    static RECT ZoomedRect(const RECT &client, int zoom);
    // The picture's rectangle on a screen of sw × sh for a video of vw × vh:
    // as large as fits with the video's aspect ratio, centred. Empty when the
    // video size is not known.
    static RECT FullScreenRect(int sw, int sh, int vw, int vh);
};

struct FilterEntry {
    FilterEntry(IGraphBuilder *graph, const CLSID &clsid, LPCWSTR name);
    ~FilterEntry();
    FilterEntry(const FilterEntry &) = delete;
    FilterEntry &operator=(const FilterEntry &) = delete;

    HRESULT Create();
    void Release() { SafeRelease(m_pFilter); }

    IGraphBuilder *m_pGraph;
    IBaseFilter *m_pFilter = nullptr;
    CLSID m_clsid;
    WCHAR m_szName[256];
};

HRESULT FindUnconnectedPin(IBaseFilter *pFilter, PIN_DIRECTION dir, IPin **ppPin);
HRESULT ConnectPinToFilter(CGraphControl *pControl, IPin *pOut, IBaseFilter *pDest);
HRESULT ConnectFilters(IBaseFilter *pSrc, CGraphControl *pControl, IBaseFilter *pDest);
