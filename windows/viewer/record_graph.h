// The recording graph: the camera's frames (and sound) from the socket's
// record delivery into an AVI file, the video either as the camera sent it
// or decoded, overlaid and compressed again.
#pragma once

#include "windows/viewer/filter_jpg_decoder.h"
#include "windows/viewer/filter_jpg_encoder.h"
#include "windows/viewer/filter_net_receiver.h"
#include "windows/viewer/filter_overlay.h"
#include "windows/viewer/graph_control.h"

class CRecordGraph {
public:
    CRecordGraph() = default;
    ~CRecordGraph();
    CRecordGraph(const CRecordGraph &) = delete;
    CRecordGraph &operator=(const CRecordGraph &) = delete;

    // 0 when the graph control exists; otherwise makes it (graph manager and
    // its interfaces).
    HRESULT CreateGraph();
    // Makes the receivers the flags ask for and every missing filter, adds
    // them to the graph and gives the file writer the file name. 1 without a
    // graph control or with neither stream; else the OR of the steps.
    HRESULT AddFilters(LPCWSTR fileName);
    // Joins the chains to the multiplexer and it to the file writer. E_FAIL
    // without a graph control or any receiver, 1 when a filter of a chain is
    // missing; else the OR of the connections (non-zero: the build failed).
    HRESULT ConnectFilters();
    HRESULT SetStringOverlay(LPCWSTR text, int on, int x, int y, COLORREF color, int size);
    HRESULT SetTimeOverlay(int on, int x, int y, COLORREF color, int size);
    // Runs the graph: 1 when it reports running already, else the result of
    // running it (0 when it runs). E_POINTER without a graph.
    HRESULT Run();
    // Stops the graph unless it reports the stopped state (then 1). The file
    // is complete once the graph has stopped.
    HRESULT Stop();
    // 1 while the graph reports the running state.
    int IsRunning();
    void ReleaseFilters();
    void Destroy();

    CGraphControl *m_pGraphControl = nullptr;
    CFilterJPGDecoder *m_pDecoder = nullptr;
    FilterEntry *m_pMux = nullptr;
    FilterEntry *m_pFileWriter = nullptr;
    CFilterBufReceiver *m_pVideoReceiver = nullptr;
    CFilterBufReceiver *m_pAudioReceiver = nullptr;
    CFilterOverlay *m_pStringOverlay = nullptr;
    CFilterOverlay *m_pTimeOverlay = nullptr;
    CFilterJPGEncoder *m_pEncoder = nullptr;
    int m_bRecordVideo = 0;
    int m_bRecordAudio = 0;
    int m_bReencode = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    WORD m_nChannels = 0;
    DWORD m_nSamplesPerSec = 0;
    WORD m_nBitsPerSample = 0;
};
