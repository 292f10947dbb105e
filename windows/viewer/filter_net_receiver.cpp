// Frame receiver filters.
#include "windows/viewer/filter_net_receiver.h"

#include <new>

HRESULT SetMjpegVideoType(CMediaType *pmt, LONG width, LONG height)
{
    auto *vi = reinterpret_cast<VIDEOINFO *>(pmt->AllocFormatBuffer(sizeof(VIDEOINFO)));
    if (!vi)
        return E_OUTOFMEMORY;
    // Zero-filled: empty rectangles, no rates.
    vi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vi->bmiHeader.biWidth = width;
    vi->bmiHeader.biHeight = height;
    vi->bmiHeader.biPlanes = 1;
    vi->bmiHeader.biBitCount = 24;
    vi->bmiHeader.biCompression = MEDIASUBTYPE_MJPG.Data1; // the four characters "MJPG"
    // Rows are rounded up to whole 32-bit words, so 640 wide gives 1920 bytes a row and 641 gives
    // 1924. That is multiplied by the height's magnitude, so 640 × 480 and 640 × −480 both give
    // 921600; a negative width counts as 0.
    vi->bmiHeader.biSizeImage = DIBWIDTHBYTES(static_cast<DWORD>(width < 0 ? 0 : width), 24) *
                                static_cast<DWORD>(height < 0 ? -height : height);
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&MEDIASUBTYPE_MJPG);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetVariableSize();
    return S_OK;
}

// ---------------------------------------------------------------- output pins

CNetOutPin::CNetOutPin(CFilterNetReceiver *pFilter, CCritSec *pLock, HRESULT *phr)
    : CBaseOutputPin(L"CNetOutPin", pFilter, pLock, phr, L"Out"), m_pFilter(pFilter)
{
}

HRESULT CNetOutPin::CheckMediaType(const CMediaType *pmt)
{
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pFilter->m_pFilterLock);
    // m_bVideo, read under the filter lock, decides the one type the pin accepts; size and format
    // fields are not compared.
    if (m_pFilter->m_bVideo)
        return pmt->majortype == MEDIATYPE_Video && pmt->subtype == MEDIASUBTYPE_MJPG ? S_OK : E_FAIL;
    return pmt->majortype == MEDIATYPE_Audio && pmt->subtype == MEDIASUBTYPE_PCM ? S_OK : E_FAIL;
}

HRESULT CNetOutPin::GetMediaType(int iPosition, CMediaType *pmt)
{
    if (!pmt)
        return E_POINTER;
    if (iPosition < 0)
        return E_INVALIDARG;
    // Only position 0 exists; later positions end the enumeration rather than fail.
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    CAutoLock lock(m_pFilter->m_pFilterLock);
    if (m_pFilter->m_bVideo) {
        // The video type uses the pin's own m_nWidth and m_nHeight, which are 0 until set.
        if (FAILED(SetMjpegVideoType(pmt, m_nWidth, m_nHeight)))
            return E_OUTOFMEMORY;
    } else {
        auto *wf = reinterpret_cast<WAVEFORMATEX *>(pmt->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        if (!wf)
            return E_OUTOFMEMORY;
        wf->wFormatTag = WAVE_FORMAT_PCM;
        wf->nChannels = m_nChannels;
        wf->nSamplesPerSec = m_nSamplesPerSec;
        // With the defaults of 8 bits, 1 channel and 8000 Hz, this gives 8000 bytes a second and a
        // block align of 1.
        wf->nAvgBytesPerSec = static_cast<DWORD>(m_wBitsPerSample) * m_nChannels * m_nSamplesPerSec / 8;
        wf->nBlockAlign = static_cast<WORD>(m_wBitsPerSample * m_nChannels / 8);
        wf->wBitsPerSample = m_wBitsPerSample;
        wf->cbSize = 0;
        pmt->SetType(&MEDIATYPE_Audio);
        pmt->SetSubtype(&MEDIASUBTYPE_PCM);
        pmt->SetFormatType(&FORMAT_WaveFormatEx);
    }
    pmt->SetTemporalCompression(FALSE);
    pmt->SetVariableSize();
    return S_OK;
}

// CBufOutPin overrides this so that its audio also gets the video plan.
void CNetOutPin::BufferPlan(LONG *count, LONG *size) const
{
    if (m_pFilter->m_bVideo) {
        *count = CFilterNetReceiver::kVideoBuffers;
        *size = CFilterNetReceiver::kVideoBufferSize;
    } else {
        *count = 1;
        *size = CFilterNetReceiver::kAudioBufferSize;
    }
}

HRESULT CNetOutPin::DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest)
{
    if (!pAlloc || !pRequest)
        return E_POINTER;
    CAutoLock lock(m_pFilter->m_pFilterLock);
    // The plan replaces whatever counts and sizes the request came with; smaller granted buffers
    // fail the connection.
    BufferPlan(&pRequest->cBuffers, &pRequest->cbBuffer);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < pRequest->cbBuffer ? E_FAIL : S_OK;
}

CBufOutPin::CBufOutPin(CFilterNetReceiver *pFilter, CCritSec *pLock, HRESULT *phr) : CNetOutPin(pFilter, pLock, phr) {}

void CBufOutPin::BufferPlan(LONG *count, LONG *size) const
{
    *count = CFilterNetReceiver::kVideoBuffers;
    *size = CFilterNetReceiver::kVideoBufferSize;
}

// ---------------------------------------------------------------- filters

CFilterNetReceiver::CFilterNetReceiver(HRESULT *phr) : CFilterNetReceiver(phr, false) {}

CFilterNetReceiver::CFilterNetReceiver(HRESULT *phr, bool buffered)
    : CBaseFilter(nullptr, nullptr, new CCritSec, CLSID_FilterNetReceiver), m_pFilterLock(m_pLock)
{
    HRESULT hr = S_OK;
    // The CCritSec made above is the base filter's lock, and the same pointer guards the pin. The
    // buffered flag picks CBufOutPin, and phr receives the pin's construction result.
    m_pOutPin = buffered ? new CBufOutPin(this, m_pFilterLock, &hr) : new CNetOutPin(this, m_pFilterLock, &hr);
    if (phr)
        *phr = hr;
}

CFilterNetReceiver::~CFilterNetReceiver()
{
    SafeRelease(m_pHeldSample);
    // The pin is deleted before the lock it was given.
    delete m_pOutPin;
    delete m_pFilterLock;
}

int CFilterNetReceiver::GetPinCount()
{
    CAutoLock lock(m_pFilterLock);
    return 1;
}

CBasePin *CFilterNetReceiver::GetPin(int n)
{
    CAutoLock lock(m_pFilterLock);
    return n == 0 ? m_pOutPin : nullptr;
}

int CFilterNetReceiver::AcquireFrameBuffer(BYTE **data)
{
    CAutoLock lock(m_pFilterLock);
    // A sample held from an earlier call and never delivered is released first, so at most one
    // sample is held.
    SafeRelease(m_pHeldSample);
    IMediaSample *sample = nullptr;
    if (FAILED(m_pOutPin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample)
        return 0;
    m_pHeldSample = sample;
    if (data)
        sample->GetPointer(data);
    // Returns the buffer's full size, or 0 when none could be got; the caller writes at most that
    // many bytes before DeliverFrame.
    return sample->GetSize();
}

HRESULT CFilterNetReceiver::DeliverFrame(int length)
{
    IMediaSample *sample = m_pHeldSample;
    // S_FALSE when no AcquireFrameBuffer has succeeded since the last delivery.
    if (!sample)
        return S_FALSE;
    m_pHeldSample = nullptr;
    sample->SetActualDataLength(length);
    sample->SetSyncPoint(FALSE);
    sample->SetTime(nullptr, nullptr);
    HRESULT hr = m_pOutPin->Deliver(sample);
    sample->Release();
    return hr;
}

CFilterBufReceiver::CFilterBufReceiver(HRESULT *phr) : CFilterNetReceiver(phr, true) {}

HRESULT CFilterBufReceiver::DeliverFrame(int length)
{
    IMediaSample *sample = m_pHeldSample;
    if (!sample)
        return S_FALSE;
    m_pHeldSample = nullptr;
    sample->SetActualDataLength(length);
    sample->SetSyncPoint(TRUE);
    REFERENCE_TIME duration = 500000; // 50 ms: recordings run at 20 frames a second
    if (!m_bVideo) {
        const std::int64_t bytesPerSecond = static_cast<std::int64_t>(m_pOutPin->m_wBitsPerSample) *
                                            m_pOutPin->m_nChannels * m_pOutPin->m_nSamplesPerSec / 8;
        // Audio duration follows its byte rate in 100 ns units: at 8000 bytes a second, 2048 bytes
        // give 2048 × 10^7 / 8000 = 2560000, or 256 ms. A zero byte rate gives zero duration.
        duration = bytesPerSecond > 0 ? static_cast<REFERENCE_TIME>(length) * 10000000 / bytesPerSecond : 0;
    }
    REFERENCE_TIME start = m_rtRunning;
    REFERENCE_TIME stop = m_rtRunning + duration;
    sample->SetTime(&start, &stop);
    // Each stop becomes the next start, so stamps run on without gaps from m_rtRunning, which
    // starts at 0 and is not reset here.
    m_rtRunning = stop;
    HRESULT hr = m_pOutPin->Deliver(sample);
    sample->Release();
    return hr;
}
