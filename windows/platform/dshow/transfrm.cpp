// Transform and in-place transform filters.
#include <new>

#include "windows/platform/dshow/streams.h"

// ---------------------------------------------------------------- CTransformInputPin

CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter *pFilter, HRESULT *phr, LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, &pFilter->m_csFilter, phr, pName), m_pTransformFilter(pFilter)
{
}

// Asks the filter first, with the pin's direction. A filter-level refusal returns before the base
// pin's own checks run.
HRESULT CTransformInputPin::CheckConnect(IPin *pPin)
{
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

// The filter hears of the break before the base pin clears its state. The filter's result is
// ignored, so the base result decides.
HRESULT CTransformInputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin *pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

// CheckInputType must return exactly S_OK, so S_FALSE also rejects the type. When the output is
// already connected, the new input type must also convert to the output's current type, so
// changing the input cannot strand the existing output link.
HRESULT CTransformInputPin::CheckMediaType(const CMediaType *pmt)
{
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    CTransformOutputPin *out = m_pTransformFilter->m_pOutput;
    if (out && out->IsConnected())
        return m_pTransformFilter->CheckTransform(pmt, &out->CurrentMediaType());
    return S_OK;
}

// The filter learns the type only after the base pin has taken it. A base failure therefore never
// reaches the filter.
HRESULT CTransformInputPin::SetMediaType(const CMediaType *pmt)
{
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, pmt);
}

// Grows the pool by the number of samples the filter holds back. For example, a pool of 4 with
// KeptSamples() = 2 asks for 6. This happens only once the pool has a buffer size (cbBuffer > 0).
// The SetProperties result is not checked, and the base result is returned.
HRESULT CTransformInputPin::NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly)
{
    HRESULT hr = CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
    const LONG extra = m_pTransformFilter->KeptSamples();
    ALLOCATOR_PROPERTIES props{}, actual{};
    if (SUCCEEDED(hr) && extra > 0 && SUCCEEDED(pAllocator->GetProperties(&props)) && props.cbBuffer > 0) {
        props.cBuffers += extra;
        pAllocator->SetProperties(&props, &actual); // without: held samples make the filters upstream wait
    }
    return hr;
}

// Any result other than S_OK from the base checks, S_FALSE included, is returned without the
// filter seeing the sample.
HRESULT CTransformInputPin::Receive(IMediaSample *pSample)
{
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_pTransformFilter->Receive(pSample);
}

// CheckStreaming gates end of stream the same way Receive gates samples. A result other than S_OK
// stops it before it reaches downstream.
HRESULT CTransformInputPin::EndOfStream()
{
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_pTransformFilter->EndOfStream();
}

// Flush begins here before downstream and ends in reverse order (downstream first, then this pin),
// so this pin refuses samples for the whole time the filters below it are flushing.
HRESULT CTransformInputPin::BeginFlush()
{
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->BeginFlush();
}

HRESULT CTransformInputPin::EndFlush()
{
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::EndFlush();
}

// The base result is ignored, so the returned value comes from the filter's own NewSegment.
HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

// ---------------------------------------------------------------- CTransformOutputPin

CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter *pFilter, HRESULT *phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pFilter, &pFilter->m_csFilter, phr, pName), m_pTransformFilter(pFilter)
{
}

// The output may connect only after the input, because the output's types are derived from the
// input's current type. Otherwise the result is E_UNEXPECTED.
HRESULT CTransformOutputPin::CheckConnect(IPin *pPin)
{
    if (!m_pTransformFilter->m_pInput || !m_pTransformFilter->m_pInput->IsConnected())
        return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin *pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp)
{
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

// Each proposed output type is judged against the type the input is already using.
HRESULT CTransformOutputPin::CheckMediaType(const CMediaType *pmt)
{
    CTransformInputPin *in = m_pTransformFilter->m_pInput;
    if (!in || !in->IsConnected())
        return E_UNEXPECTED;
    return m_pTransformFilter->CheckTransform(&in->CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType *pmt)
{
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

// With no input connection the list of types is empty. VFW_S_NO_MORE_ITEMS is a success code that
// ends enumeration.
HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType *pMediaType)
{
    CTransformInputPin *in = m_pTransformFilter->m_pInput;
    if (!in || !in->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

// ---------------------------------------------------------------- CTransformFilter

CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid)
{
}

// The filter owns both pins outright and deletes them with itself.
CTransformFilter::~CTransformFilter()
{
    delete m_pInput;
    delete m_pOutput;
}

// The hr written by the pin constructors is not looked at here.
void CTransformFilter::CreatePins()
{
    HRESULT hr = S_OK;
    m_pInput = new CTransformInputPin(L"Transform input pin", this, &hr, L"XForm In");
    m_pOutput = new CTransformOutputPin(L"Transform output pin", this, &hr, L"XForm Out");
}

// Pins are made on first use. Creation is keyed on m_pInput alone. Index 0 is the input, 1 the
// output, and any other index gives null.
CBasePin *CTransformFilter::GetPin(int n)
{
    if (!m_pInput)
        CreatePins();
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return nullptr;
}

// GetPin(0) makes sure both pins exist before their names are compared. A found pin is AddRef'd
// for the caller, and on a miss *ppPin is set to null.
HRESULT CTransformFilter::FindPin(LPCWSTR Id, IPin **ppPin)
{
    if (!Id || !ppPin)
        return E_POINTER;
    GetPin(0);
    if (std::wcscmp(Id, L"In") == 0 || std::wcscmp(Id, m_pInput->Name()) == 0)
        *ppPin = m_pInput;
    else if (std::wcscmp(Id, L"Out") == 0 || std::wcscmp(Id, m_pOutput->Name()) == 0)
        *ppPin = m_pOutput;
    else {
        *ppPin = nullptr;
        return VFW_E_NOT_FOUND;
    }
    (*ppPin)->AddRef();
    return S_OK;
}

// Lock order is m_csFilter, then m_csReceive, the same order Pause uses.
HRESULT CTransformFilter::Stop()
{
    CAutoLock lck1(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    GetPin(0);
    // With a pin unconnected no streaming was started, so StopStreaming is skipped.
    if (!m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return S_OK;
    }
    // Refuse new samples and wake a wait for an output buffer before taking
    // the receive lock, so that a sample in flight finishes first.
    m_pInput->Inactive();
    m_pOutput->Inactive();
    CAutoLock lck2(&m_csReceive);
    // m_State and m_bEOSDelivered change only if StopStreaming succeeds. On failure the filter
    // keeps its old state.
    HRESULT hr = StopStreaming();
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

// An output with no input gets one end of stream. m_bEOSDelivered keeps repeated Pause calls from
// sending another, and a completed Stop resets it. StartStreaming runs only when leaving Stopped
// with both pins connected. If it fails, CBaseFilter::Pause is skipped.
HRESULT CTransformFilter::Pause()
{
    CAutoLock lck(&m_csFilter);
    GetPin(0);
    HRESULT hr = S_OK;
    if (!m_pInput->IsConnected()) {
        if (m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = TRUE;
        }
    } else if (m_State == State_Stopped && m_pOutput->IsConnected()) {
        CAutoLock lck2(&m_csReceive);
        hr = StartStreaming();
    }
    if (SUCCEEDED(hr))
        hr = CBaseFilter::Pause();
    return hr;
}

// Receive passes this result on, so every sample fails with E_UNEXPECTED unless Transform is
// replaced.
HRESULT CTransformFilter::Transform(IMediaSample *, IMediaSample *) { return E_UNEXPECTED; }

// Takes an output buffer and copies the input's times, sync point, discontinuity, preroll and
// media time onto it. Times are copied only when GetTime returns S_OK, and the same times are
// offered to GetDeliveryBuffer. On failure *ppOutSample stays null. On success the caller owns one
// reference.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample *pSample, IMediaSample **ppOutSample)
{
    *ppOutSample = nullptr;
    REFERENCE_TIME start = 0, stop = 0;
    bool timed = pSample->GetTime(&start, &stop) == S_OK;
    IMediaSample *out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, timed ? &start : nullptr, timed ? &stop : nullptr, 0);
    if (FAILED(hr))
        return hr;
    if (timed)
        out->SetTime(&start, &stop);
    out->SetSyncPoint(pSample->IsSyncPoint() == S_OK);
    out->SetDiscontinuity(pSample->IsDiscontinuity() == S_OK);
    out->SetPreroll(pSample->IsPreroll() == S_OK);
    LONGLONG ms = 0, me = 0;
    if (pSample->GetMediaTime(&ms, &me) == S_OK)
        out->SetMediaTime(&ms, &me);
    *ppOutSample = out;
    return S_OK;
}

// Holding m_csReceive is what lets Stop wait for a sample in flight. Transform's S_FALSE drops the
// sample and reports success. Any other failure is returned. pOut is released on every path once
// it exists.
HRESULT CTransformFilter::Receive(IMediaSample *pSample)
{
    CAutoLock lck(&m_csReceive);
    IMediaSample *pOut = nullptr;
    HRESULT hr = InitializeOutputSample(pSample, &pOut);
    if (FAILED(hr))
        return hr;
    hr = Transform(pSample, pOut);
    if (hr == S_OK)
        hr = m_pOutput->Deliver(pOut);
    else if (hr == S_FALSE)
        hr = S_OK; // the filter chose to skip this sample
    pOut->Release();
    return hr;
}

// Each of these forwards downstream and reports S_OK when no output pin has been made.
HRESULT CTransformFilter::EndOfStream() { return m_pOutput ? m_pOutput->DeliverEndOfStream() : S_OK; }
HRESULT CTransformFilter::BeginFlush() { return m_pOutput ? m_pOutput->DeliverBeginFlush() : S_OK; }
HRESULT CTransformFilter::EndFlush() { return m_pOutput ? m_pOutput->DeliverEndFlush() : S_OK; }
HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    return m_pOutput ? m_pOutput->DeliverNewSegment(tStart, tStop, dRate) : S_OK;
}

// ---------------------------------------------------------------- in place

namespace {

// The same sample goes on downstream, so the input checks its type with the downstream pin's
// QueryAccept instead of CheckTransform.
class CTransInPlaceInputPin final : public CTransformInputPin {
public:
    CTransInPlaceInputPin(CTransInPlaceFilter *pFilter, HRESULT *phr)
        : CTransformInputPin(L"TransInPlace input pin", pFilter, phr, L"Input")
    {
    }
    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
        if (hr != S_OK)
            return hr;
        CTransformOutputPin *out = m_pTransformFilter->OutputPin();
        if (out->IsConnected() && out->GetConnected()->QueryAccept(pmt) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
};

class CTransInPlaceOutputPin final : public CTransformOutputPin {
public:
    CTransInPlaceOutputPin(CTransInPlaceFilter *pFilter, HRESULT *phr)
        : CTransformOutputPin(L"TransInPlace output pin", pFilter, phr, L"Output")
    {
    }
    // The output must carry the input's type. Major type, subtype and format type must all match,
    // and then the filter's input check applies.
    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        CTransformInputPin *in = m_pTransformFilter->InputPin();
        if (!in->IsConnected())
            return E_UNEXPECTED;
        const CMediaType &cur = in->CurrentMediaType();
        if (cur.majortype != pmt->majortype || cur.subtype != pmt->subtype || cur.formattype != pmt->formattype)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return m_pTransformFilter->CheckInputType(pmt);
    }
    // Offers exactly one type, the input's current one, at position 0. A negative position is
    // E_INVALIDARG.
    HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) override
    {
        CTransformInputPin *in = m_pTransformFilter->InputPin();
        if (!in->IsConnected())
            return VFW_S_NO_MORE_ITEMS;
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        *pMediaType = in->CurrentMediaType();
        return S_OK;
    }
    // The input's pool goes on downstream: the sample travels unchanged.
    HRESULT DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc) override
    {
        // The downstream pin is given the input's pool as writable (FALSE). The extra AddRef is
        // the caller's reference in *ppAlloc.
        if (!pPin)
            return E_POINTER;
        *ppAlloc = nullptr;
        IMemAllocator *pool = m_pTransformFilter->InputPin()->PeekAllocator();
        if (!pool)
            return VFW_E_NO_ALLOCATOR;
        HRESULT hr = pPin->NotifyAllocator(pool, FALSE);
        if (FAILED(hr))
            return hr;
        pool->AddRef();
        *ppAlloc = pool;
        return S_OK;
    }
};

} // namespace

// m_bModifiesData is stored as given, and *phr is set to S_OK when a pointer is passed.
CTransInPlaceFilter::CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT *phr,
                                         bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData)
{
    if (phr)
        *phr = S_OK;
}

void CTransInPlaceFilter::CreatePins()
{
    HRESULT hr = S_OK;
    m_pInput = new CTransInPlaceInputPin(this, &hr);
    m_pOutput = new CTransInPlaceOutputPin(this, &hr);
}

// Compares only major type and subtype. Format type is checked by the output pin's CheckMediaType.
HRESULT CTransInPlaceFilter::CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut)
{
    return mtIn->majortype == mtOut->majortype && mtIn->subtype == mtOut->subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// The in-place output pin lists its types itself, so this filter-level list is never meant to be
// asked.
HRESULT CTransInPlaceFilter::GetMediaType(int, CMediaType *) { return E_UNEXPECTED; }

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION, IPin *) { return S_OK; }

// When WritesTo reports that the sample will be changed, MakeSampleWritable runs before Transform.
// The same sample is delivered. With no output connection it is dropped with S_OK, and S_FALSE
// from Transform is also reported as S_OK.
HRESULT CTransInPlaceFilter::Receive(IMediaSample *pSample)
{
    CAutoLock lck(&m_csReceive);
    if (WritesTo(pSample))
        MakeSampleWritable(pSample);
    HRESULT hr = Transform(pSample);
    if (hr == S_OK)
        return m_pOutput->IsConnected() ? m_pOutput->Deliver(pSample) : S_OK;
    return hr == S_FALSE ? S_OK : hr;
}
