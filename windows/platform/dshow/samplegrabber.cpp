// The sample grabber: passes samples through unchanged and keeps a copy of
// the last one (buffering) or hands each to a callback.
#include <mutex>
#include <new>
#include <vector>

#include "windows/platform/dshow/qedit.h"
#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"

namespace {

class CSampleGrabber final : public CTransInPlaceFilter, public ISampleGrabber {
public:
    CSampleGrabber() : CTransInPlaceFilter(L"SampleGrabber", nullptr, CLSID_SampleGrabber, nullptr, false) {}

    DECLARE_IUNKNOWN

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
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_buffer) {
                try {
                    m_bytes.assign(data, data + length);
                    m_hasSample = true;
                } catch (const std::bad_alloc &) {
                    m_hasSample = false;
                }
            }
            callback = m_callback;
            which = m_which;
            if (callback)
                callback->AddRef();
        }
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
        LONG size = static_cast<LONG>(m_bytes.size());
        if (!pBuffer) {
            *pBufferSize = size;
            return S_OK;
        }
        if (*pBufferSize < size)
            return E_OUTOFMEMORY;
        if (size)
            std::memcpy(pBuffer, m_bytes.data(), m_bytes.size());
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
        if (m_callback)
            m_callback->Release();
    }

    std::mutex m_mutex;
    CMediaType m_wanted;
    bool m_buffer = false;
    bool m_hasSample = false;
    std::vector<BYTE> m_bytes;
    ISampleGrabberCB *m_callback = nullptr;
    LONG m_which = 0;
    std::atomic<bool> m_oneShot{false};
    std::atomic<bool> m_oneShotDone{false};
};

} // namespace

namespace corvex::dshow {

HRESULT CreateSampleGrabber(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CSampleGrabber, riid, ppv); }

} // namespace corvex::dshow
