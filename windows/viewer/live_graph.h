// The holder of the viewer's live graphs: the video graph (camera JPEG
// frames to a picture in the viewer's window) and the audio graph.
#pragma once

#include "windows/platform/dshow/qedit.h"
#include "windows/platform/synchapi.h"
#include "windows/viewer/filter_jpg_decoder.h"
#include "windows/viewer/filter_net_receiver.h"
#include "windows/viewer/filter_overlay.h"
#include "windows/viewer/graph_control.h"
#include "windows/viewer/motion_detection.h"

class CLiveGraph {
public:
    CLiveGraph();
    ~CLiveGraph();
    CLiveGraph(const CLiveGraph &) = delete;
    CLiveGraph &operator=(const CLiveGraph &) = delete;

    HRESULT CreateVideoGraph();
    HRESULT CreateAudioGraph();
    HRESULT AddVideoFilters();
    HRESULT AddAudioFilters();
    HRESULT ConnectVideoFilters();
    HRESULT ConnectAudioFilters();
    HRESULT SetVideoWindow(HWND previewWnd, HWND viewerWnd);
    HRESULT RunVideo();
    HRESULT RunAudio();
    HRESULT StopVideo();
    HRESULT StopAudio();
    void ReleaseVideoFilters();
    void ReleaseAudioFilters();
    void ReleaseFilters();
    void SetAudioFormat(WORD channels, DWORD sampleRate, WORD bitsPerSample);
    int SetVolume(int percent);
    HRESULT SetStringOverlay(LPCWSTR text, int on, int x, int y, COLORREF color, int size);
    HRESULT SetTimeOverlay(int on, int x, int y, COLORREF color, int size);
    HRESULT SetRecordOverlay(int on, int x, int y, COLORREF color, int size);
    HRESULT CopyCurrentFrame();
    HRESULT SaveJpeg(LPCWSTR fileName);
    HRESULT SaveBmp(LPCWSTR fileName);
    // Makes a graph control with the graph manager and its interfaces; 0
    // when it exists already. The recording graph makes its own so too.
    static HRESULT CreateGraph(CGraphControl *&control);
    // Sets one overlay filter up (text, colour, size, place, on flag); 1
    // without the filter.
    static HRESULT SetOverlay(CFilterOverlay *overlay, LPCWSTR text, int on, int x, int y, COLORREF color, int size);
    // Takes a graph control apart: filters, interfaces, COM, the record.
    static void DestroyGraphControl(CGraphControl *&control);
    void Destroy();

    // The attenuation for a volume in percent (0 to 100), in hundredths of
    // a decibel.
    static LONG VolumeTable(int percent);

    CRITICAL_SECTION m_lock;
    CGraphControl *m_pVideoGraph = nullptr;
    CGraphControl *m_pAudioGraph = nullptr;
    CFilterJPGDecoder *m_pDecoder = nullptr;
    FilterEntry *m_pSampleGrabber = nullptr;
    FilterEntry *m_pColorConverter = nullptr;
    FilterEntry *m_pVideoRenderer = nullptr;
    FilterEntry *m_pAudioRenderer = nullptr;
    CFilterNetReceiver *m_pVideoReceiver = nullptr;
    CFilterNetReceiver *m_pAudioReceiver = nullptr;
    CMotionDetection *m_pMotionDetection = nullptr;
    CFilterOverlay *m_pStringOverlay = nullptr;
    CFilterOverlay *m_pTimeOverlay = nullptr;
    CFilterOverlay *m_pRecordOverlay = nullptr;
    ISampleGrabber *m_pGrabber = nullptr;
    int m_bVideoRunning = 0;
    int m_bAudioRunning = 0;
    int m_nSnapshotSize = 0;
    BYTE *m_pSnapshot = nullptr;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    WORD m_nChannels = 0;
    DWORD m_nSampleRate = 0;
    WORD m_nBitsPerSample = 0;
    int m_bVideoRebuild = 0;
    int m_bAudioRebuild = 0;

private:
    HRESULT Run(CGraphControl *control, int &running);
    HRESULT Stop(CGraphControl *control, int &running);
};
