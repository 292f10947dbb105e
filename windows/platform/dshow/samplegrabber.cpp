// The sample grabber: passes samples through unchanged and keeps the last
// one (buffering) or hands each to a callback. Buffering keeps the sample
// itself while nothing writes to it (its pool has a buffer more for it) and
// copies it only when a filter downstream is about to draw on it, when the
// pool needs it back, or when streaming stops.
#include <mutex>
#include <new>
#include <vector>

#include "windows/platform/dshow/qedit.h"
#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"

namespace {

class CSampleGrabber final : public CTransInPlaceFilter, public ISampleGrabber, public CSampleKeeper {
public:
    CSampleGrabber() : CTransInPlaceFilter(L"SampleGrabber", nullptr, CLSID_SampleGrabber, nullptr, false) {}

    DECLARE_IUNKNOWN
    using CTransInPlaceFilter::SetMediaType;  // the pins' call, beside ISampleGrabber's

    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_ISampleGrabber)
            return GetInterface(static_cast<ISampleGrabber *>(this), ppv);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT CheckInputType(const CMediaType *pmt) override
    {
        if (!pmt)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_wanted.majortype != GUID_NULL && m_wanted.majortype != pmt->majortype)
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (m_wanted.subtype != GUID_NULL && m_wanted.subtype != pmt->subtype)
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (m_wanted.formattype != GUID_NULL && m_wanted.formattype != pmt->formattype)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT Transform(IMediaSample *pSample) override
    {
        if (m_oneShotDone)
            return S_FALSE;
        BYTE *data = nullptr;
        pSample->GetPointer(&data);
        LONG length = pSample->GetActualDataLength();
        ISampleGrabberCB *callback = nullptr;
        LONG which = 0;
        IMediaSample *dropped = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            callback = m_callback;
            which = m_which;
            if (m_buffer) {
                dropped = m_kept;
                m_kept = nullptr;
                // A callback may write into the sample: it is copied then.
                auto *keepable = callback ? nullptr : dynamic_cast<CMediaSample *>(pSample);
                if (keepable) {
                    pSample->AddRef();
                    keepable->SetKeeper(this);
                    m_kept = pSample;
                    m_keptLength = length;
                    m_hasSample = true;
                } else {
                    m_hasSample = CopyLocked(data, length);
                }
            }
            if (callback)
                callback->AddRef();
        }
        Drop(dropped);
        if (callback) {
            if (which == 0)
                callback->SampleCB(0.0, pSample);
            else
                callback->BufferCB(0.0, data, length);
            callback->Release();
        }
        if (m_oneShot) {
            m_oneShotDone = true;
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        }
        return S_OK;
    }

    HRESULT StartStreaming() override
    {
        m_oneShotDone = false;
        return S_OK;
    }

    // The pool lends the kept sample.
    LONG KeptSamples() const override { return 1; }
    bool WritesTo(IMediaSample *) override { return false; }

    // The last sample turns into a copy: its pool is going away or stops.
    HRESULT StopStreaming() override
    {
        IMediaSample *kept = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            kept = m_kept;
        }
        if (kept)
            MakeSampleWritable(kept);
        return S_OK;
    }
    HRESULT BreakConnect(PIN_DIRECTION dir) override
    {
        StopStreaming();
        return CTransInPlaceFilter::BreakConnect(dir);
    }

    // CSampleKeeper: the kept sample is wanted back.
    void LetGo(IMediaSample *pSample) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept == pSample) {
                BYTE *data = nullptr;
                pSample->GetPointer(&data);
                m_hasSample = CopyLocked(data, m_keptLength);
                m_kept = nullptr;
            }
        }
        pSample->Release();
    }

    // ISampleGrabber
    HRESULT SetOneShot(BOOL OneShot) override
    {
        m_oneShot = OneShot != FALSE;
        return S_OK;
    }
    HRESULT SetMediaType(const AM_MEDIA_TYPE *pType) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!pType)
            m_wanted = CMediaType();
        else
            m_wanted = *pType;
        return S_OK;
    }
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE *pType) override
    {
        if (!pType)
            return E_POINTER;
        CTransformInputPin *in = InputPin();
        if (!in->IsConnected())
            return VFW_E_NOT_CONNECTED;
        return in->ConnectionMediaType(pType);
    }
    HRESULT SetBufferSamples(BOOL BufferThem) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffer = BufferThem != FALSE;
        return S_OK;
    }
    HRESULT GetCurrentBuffer(LONG *pBufferSize, LONG *pBuffer) override
    {
        if (!pBufferSize)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_buffer)
            return E_INVALIDARG;
        if (!m_hasSample)
            return VFW_E_WRONG_STATE;
        // A kept sample stays as it is while it is kept (it is copied before
        // anything writes to it).
        const BYTE *data = m_bytes.data();
        LONG size = static_cast<LONG>(m_bytes.size());
        if (m_kept) {
            BYTE *kept = nullptr;
            m_kept->GetPointer(&kept);
            data = kept;
            size = m_keptLength;
        }
        if (!pBuffer) {
            *pBufferSize = size;
            return S_OK;
        }
        if (*pBufferSize < size)
            return E_OUTOFMEMORY;
        if (size)
            std::memcpy(pBuffer, data, static_cast<std::size_t>(size));
        *pBufferSize = size;
        return S_OK;
    }
    HRESULT GetCurrentSample(IMediaSample **ppSample) override
    {
        if (ppSample)
            *ppSample = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetCallback(ISampleGrabberCB *pCallback, LONG WhichMethodToCallback) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (pCallback)
            pCallback->AddRef();
        if (m_callback)
            m_callback->Release();
        m_callback = pCallback;
        m_which = WhichMethodToCallback;
        return S_OK;
    }

private:
    ~CSampleGrabber() override
    {
        Drop(m_kept);
        if (m_callback)
            m_callback->Release();
    }

    // Under m_mutex: the bytes as the last sample; false without memory.
    bool CopyLocked(const BYTE *data, LONG length)
    {
        try {
            m_bytes.assign(data, data + (length > 0 ? length : 0));
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        }
    }

    // Lets a formerly kept sample go, unless its keeping was already ended
    // (LetGo then releases it).
    static void Drop(IMediaSample *pSample)
    {
        auto *sample = static_cast<CMediaSample *>(pSample);
        if (sample && sample->TakeKeeper())
            sample->Release();
    }

    std::mutex m_mutex;
    CMediaType m_wanted;
    bool m_buffer = false;
    bool m_hasSample = false;
    std::vector<BYTE> m_bytes;
    IMediaSample *m_kept = nullptr; // a CMediaSample, with a reference while kept
    LONG m_keptLength = 0;
    ISampleGrabberCB *m_callback = nullptr;
    LONG m_which = 0;
    std::atomic<bool> m_oneShot{false};
    std::atomic<bool> m_oneShotDone{false};
};

} // namespace

namespace corvex::dshow {

HRESULT CreateSampleGrabber(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CSampleGrabber, riid, ppv); }

} // namespace corvex::dshow
