// The recording graph holder.
#include "windows/viewer/record_graph.h"

#include "windows/viewer/live_graph.h"
#include "windows/viewer/own_filters.h"

using namespace viewer_graph;

namespace {

// Takes a receiver out of the graph and lets it go.
void DropReceiver(CGraphControl *control, CFilterBufReceiver *&receiver)
{
    if (!receiver)
        return;
    // RemoveFilter drops the graph's reference. ReleaseOwnFilter then drops the holder's reference
    // and nulls the pointer, so a later AddFilters makes a fresh receiver.
    if (control && control->m_pGraph)
        control->m_pGraph->RemoveFilter(receiver);
    ReleaseOwnFilter(receiver);
}

} // namespace

CRecordGraph::~CRecordGraph() { Destroy(); }

HRESULT CRecordGraph::CreateGraph() { return CLiveGraph::CreateGraph(m_pGraphControl); }

HRESULT CRecordGraph::AddFilters(LPCWSTR fileName)
{
    CGraphControl *g = m_pGraphControl;
    // Returns 1, not a failure HRESULT, so FAILED() does not catch it.
    if (!g || !g->m_pGraph)
        return 1;
    HRESULT result = 0;
    bool newVideo = false, newAudio = false;
    if (m_bRecordVideo) {
        // An existing receiver is kept with the format it was made with; the frame size and audio
        // format apply only to a new one.
        if (!m_pVideoReceiver) {
            m_pVideoReceiver = MakeOwnFilter<CFilterBufReceiver>();
            // This is set even when making the receiver failed, so AddToGraph below adds
            // E_OUTOFMEMORY to the result.
            newVideo = true;
            if (m_pVideoReceiver) {
                m_pVideoReceiver->m_bVideo = 1;
                m_pVideoReceiver->OutPin()->m_nWidth = m_nFrameWidth;
                m_pVideoReceiver->OutPin()->m_nHeight = m_nFrameHeight;
            }
        }
    } else {
        // Recording without video drops any video receiver left from an earlier recording.
        DropReceiver(g, m_pVideoReceiver);
    }
    if (m_bRecordAudio) {
        if (!m_pAudioReceiver) {
            m_pAudioReceiver = MakeOwnFilter<CFilterBufReceiver>();
            newAudio = true;
            if (m_pAudioReceiver) {
                m_pAudioReceiver->m_bVideo = 0;
                m_pAudioReceiver->OutPin()->m_nChannels = m_nChannels;
                m_pAudioReceiver->OutPin()->m_nSamplesPerSec = m_nSamplesPerSec;
                m_pAudioReceiver->OutPin()->m_wBitsPerSample = m_nBitsPerSample;
            }
        }
    } else {
        DropReceiver(g, m_pAudioReceiver);
    }
    if (!m_pVideoReceiver && !m_pAudioReceiver)
        return 1;
    // Only receivers made in this call are added; older ones are already in the graph.
    if (newVideo)
        result |= AddToGraph(g, m_pVideoReceiver, L"Video Receiver");
    if (newAudio)
        result |= AddToGraph(g, m_pAudioReceiver, L"Audio Receiver");
    // AddOwnFilter contributes 0 for filters that already exist. The re-encoding chain is made
    // even when m_bReencode is off.
    result |= AddOwnFilter(g, m_pDecoder, L"MJPEG Decoder");
    result |= AddOwnFilter(g, m_pStringOverlay, L"String Overlay");
    result |= AddOwnFilter(g, m_pTimeOverlay, L"Time Overlay");
    result |= AddOwnFilter(g, m_pEncoder, L"MJPEG Encoder");
    if (!m_pMux)
        result |= MakeEntry(g, m_pMux, CLSID_AviDest, L"AVI Mux");
    if (!m_pFileWriter)
        result |= MakeEntry(g, m_pFileWriter, CLSID_FileWriter, L"File Writer");
    // The file name is set on every call, also on a writer that already existed.
    if (m_pFileWriter && m_pFileWriter->m_pFilter) {
        IFileSinkFilter *sink = nullptr;
        HRESULT hr = m_pFileWriter->m_pFilter->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void **>(&sink));
        if (SUCCEEDED(hr) && sink) {
            hr = sink->SetFileName(fileName, nullptr);
            sink->Release();
        }
        result |= hr;
    } else {
        result |= 1;
    }
    // The results are ORed, so the sum is 0 only when every step returned 0; an S_FALSE (1) from
    // any step also makes it non-zero.
    return result;
}

HRESULT CRecordGraph::ConnectFilters()
{
    CGraphControl *g = m_pGraphControl;
    if (!g || (!m_pVideoReceiver && !m_pAudioReceiver))
        return E_FAIL;
    IBaseFilter *mux = m_pMux ? m_pMux->m_pFilter : nullptr;
    IBaseFilter *writer = m_pFileWriter ? m_pFileWriter->m_pFilter : nullptr;
    HRESULT result = 0;
    if (m_pVideoReceiver) {
        // Re-encoding runs receiver → decoder → string overlay → time overlay → encoder →
        // multiplexer. Returning early leaves the links already made in place.
        if (m_bReencode) {
            if (!m_pDecoder || !m_pStringOverlay || !m_pTimeOverlay || !m_pEncoder || !mux)
                return 1;
            result |= ::ConnectFilters(m_pVideoReceiver, g, m_pDecoder);
            // Each overlay is switched off, with no text, before the next link is made;
            // SetStringOverlay and SetTimeOverlay turn them on later.
            SetStringOverlay(nullptr, 0, 0, 0, 0, 0);
            result |= ::ConnectFilters(m_pDecoder, g, m_pStringOverlay);
            SetTimeOverlay(0, 0, 0, 0, 0);
            result |= ::ConnectFilters(m_pStringOverlay, g, m_pTimeOverlay);
            result |= ::ConnectFilters(m_pTimeOverlay, g, m_pEncoder);
            result |= ::ConnectFilters(m_pEncoder, g, mux);
        } else {
            if (!mux)
                return 1;
            result |= ::ConnectFilters(m_pVideoReceiver, g, mux);
        }
    }
    if (m_pAudioReceiver) {
        // Audio is never re-encoded; it goes straight to the multiplexer.
        if (!mux)
            return 1;
        result |= ::ConnectFilters(m_pAudioReceiver, g, mux);
    }
    if (!mux || !writer)
        return 1;
    result |= ::ConnectFilters(mux, g, writer);
    return result;
}

HRESULT CRecordGraph::SetStringOverlay(LPCWSTR text, int on, int x, int y, COLORREF color, int size)
{
    return CLiveGraph::SetOverlay(m_pStringOverlay, text, on, x, y, color, size);
}

HRESULT CRecordGraph::SetTimeOverlay(int on, int x, int y, COLORREF color, int size)
{
    // The video socket writes the time text frame by frame.
    return CLiveGraph::SetOverlay(m_pTimeOverlay, L"", on, x, y, color, size);
}

HRESULT CRecordGraph::Run()
{
    if (!m_pGraphControl || !m_pGraphControl->m_pMediaControl)
        return E_POINTER;
    // If the graph already reports running, 1 is returned without calling Run again.
    if (IsRunning())
        return 1;
    return m_pGraphControl->m_pMediaControl->Run();
}

int CRecordGraph::IsRunning()
{
    if (!m_pGraphControl || !m_pGraphControl->m_pMediaControl)
        return 0;
    // The state starts as stopped, so a failing GetState reads as not running.
    OAFilterState state = State_Stopped;
    return SUCCEEDED(m_pGraphControl->m_pMediaControl->GetState(0, &state)) && state == State_Running ? 1 : 0;
}

HRESULT CRecordGraph::Stop()
{
    if (!m_pGraphControl || !m_pGraphControl->m_pMediaControl)
        return 0;
    // The state starts as running, so a failing GetState still leads to a Stop call.
    OAFilterState state = State_Running;
    if (SUCCEEDED(m_pGraphControl->m_pMediaControl->GetState(0, &state)) && state == State_Stopped)
        return 1;
    return m_pGraphControl->m_pMediaControl->Stop();
}

void CRecordGraph::ReleaseFilters()
{
    // Every pointer is nulled, so a second call does nothing and the next AddFilters makes each
    // filter again.
    FreeEntry(m_pMux);
    FreeEntry(m_pFileWriter);
    ReleaseOwnFilter(m_pVideoReceiver);
    ReleaseOwnFilter(m_pAudioReceiver);
    ReleaseOwnFilter(m_pDecoder);
    ReleaseOwnFilter(m_pStringOverlay);
    ReleaseOwnFilter(m_pTimeOverlay);
    ReleaseOwnFilter(m_pEncoder);
}

void CRecordGraph::Destroy()
{
    // The graph is stopped before its filters are released, and only then is the graph control
    // destroyed.
    Stop();
    ReleaseFilters();
    CLiveGraph::DestroyGraphControl(m_pGraphControl);
}
