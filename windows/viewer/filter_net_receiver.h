// The source filter at the head of the live graphs: the camera socket's
// delivery thread pushes each JPEG frame (or PCM chunk) into it, and it
// hands the bytes downstream as one media sample. CFilterBufReceiver is the
// same filter for the recording graph, with time-stamped sync points.
#pragma once

#include "windows/platform/dshow/streams.h"
#include "windows/viewer/frame_receiver.h"

DEFINE_GUID(CLSID_FilterNetReceiver, 0xb1323c0b, 0x811c, 0x45f8, 0x8c, 0xbb, 0x45, 0x58, 0xe4, 0x3e, 0x2e, 0xca);

class CFilterNetReceiver;

// Fills in the MJPEG video type of a w × h picture: a zero-filled VIDEOINFO
// whose bitmap header gives 24 bits, "MJPG" and the 24-bit image size; not
// temporally compressed, variable sample size.
HRESULT SetMjpegVideoType(CMediaType *pmt, LONG width, LONG height);

class CNetOutPin : public CBaseOutputPin {
public:
    CNetOutPin(CFilterNetReceiver *pFilter, CCritSec *pLock, HRESULT *phr);
    ~CNetOutPin() override = default;

    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override;
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pRequest) override;

    CFilterNetReceiver *m_pFilter;
    LONG m_nWidth = 0;
    LONG m_nHeight = 0;
    WORD m_nChannels = 1;
    DWORD m_nSamplesPerSec = 8000;
    WORD m_wBitsPerSample = 8;

protected:
    // Buffers this pin asks for: video count and size, audio count and size.
    virtual void BufferPlan(LONG *count, LONG *size) const;
};

class CFilterNetReceiver : public CBaseFilter, public IFrameReceiver {
public:
    static constexpr LONG kVideoBufferSize = 204800;
    static constexpr LONG kVideoBuffers = 4;
    static constexpr LONG kAudioBufferSize = 2048;

    explicit CFilterNetReceiver(HRESULT *phr);
    ~CFilterNetReceiver() override;

    int GetPinCount() override;
    CBasePin *GetPin(int n) override;

    // IFrameReceiver, on the feeding thread.
    int AcquireFrameBuffer(BYTE **data) override;
    HRESULT DeliverFrame(int length) override;

    CNetOutPin *OutPin() const { return m_pOutPin; }
    CCritSec *FilterLock() { return m_pFilterLock; }

    CCritSec *m_pFilterLock; // made by the constructor, given to the base filter and the pin
    CNetOutPin *m_pOutPin = nullptr;
    int m_bVideo = 1;
    IMediaSample *m_pHeldSample = nullptr;
    REFERENCE_TIME m_rtRunning = 0;

protected:
    CFilterNetReceiver(HRESULT *phr, bool buffered);
};

class CBufOutPin : public CNetOutPin {
public:
    CBufOutPin(CFilterNetReceiver *pFilter, CCritSec *pLock, HRESULT *phr);

protected:
    void BufferPlan(LONG *count, LONG *size) const override;
};

// The recording graph's receiver: every sample is a sync point stamped from
// the running time (video at 20 frames a second, audio by its byte count).
class CFilterBufReceiver : public CFilterNetReceiver {
public:
    explicit CFilterBufReceiver(HRESULT *phr);
    HRESULT DeliverFrame(int length) override;
};
