// Base classes that filters are built on: objects with reference counts,
// media types, samples and their allocator, pins, the base filter, and the
// transform and in-place transform filters.
//
// A filter holds its pins; a pin's references are its filter's. Samples come
// from an allocator's fixed pool and go back to it with their last Release.
// Streaming runs on whatever thread delivers a sample: each filter hands the
// sample on inside the call, so a push source's thread carries a sample all
// the way downstream.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows/platform/dshow/control.h"
#include "windows/platform/dshow/strmif.h"

using LPCTSTR = const WCHAR *;
#define NAME(x) (x)

// ---------------------------------------------------------------- locks

class CCritSec {
public:
    CCritSec() = default;
    CCritSec(const CCritSec &) = delete;
    CCritSec &operator=(const CCritSec &) = delete;
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

class CAutoLock {
public:
    explicit CAutoLock(CCritSec *lock) : m_pLock(lock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock &) = delete;
    CAutoLock &operator=(const CAutoLock &) = delete;

private:
    CCritSec *m_pLock;
};

// ---------------------------------------------------------------- objects

struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;

protected:
    virtual ~INonDelegatingUnknown() = default;
};
using PNDUNKNOWN = INonDelegatingUnknown *;

// An object's own reference count. With an outer object, the public
// IUnknown calls go to the outer one; without, to the object itself.
class CUnknown : public INonDelegatingUnknown {
public:
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk);
    ~CUnknown() override = default;
    CUnknown(const CUnknown &) = delete;
    CUnknown &operator=(const CUnknown &) = delete;

    LPUNKNOWN GetOwner() const { return m_pUnknown; }
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

protected:
    std::atomic<LONG> m_cRef{0};

private:
    LPUNKNOWN m_pUnknown;
};

// Hands out an interface with a reference.
HRESULT GetInterface(LPUNKNOWN pUnk, void **ppv);

// A helper object with one interface (an enumerator, say) and a reference
// count of its own; it deletes itself with its last Release.
template <class I> class CSingleInterface : public I {
public:
    explicit CSingleInterface(const IID &iid) : m_iid(iid) {}
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == m_iid)
            return GetInterface(this, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    ~CSingleInterface() override = default;

private:
    const IID &m_iid;
    std::atomic<ULONG> m_refs{1};
};

#define DECLARE_IUNKNOWN                                                            \
    HRESULT QueryInterface(REFIID riid, void **ppv) override                        \
    {                                                                               \
        return GetOwner() ? GetOwner()->QueryInterface(riid, ppv)                   \
                          : NonDelegatingQueryInterface(riid, ppv);                 \
    }                                                                               \
    ULONG AddRef() override { return GetOwner() ? GetOwner()->AddRef() : NonDelegatingAddRef(); } \
    ULONG Release() override { return GetOwner() ? GetOwner()->Release() : NonDelegatingRelease(); }

// ---------------------------------------------------------------- media types

void FreeMediaType(AM_MEDIA_TYPE &mt);
void DeleteMediaType(AM_MEDIA_TYPE *pmt);
AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *pSrc);
HRESULT CopyMediaType(AM_MEDIA_TYPE *pmtTarget, const AM_MEDIA_TYPE *pmtSource);

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const GUID *majortype);
    CMediaType(const AM_MEDIA_TYPE &mt);
    CMediaType(const CMediaType &mt);
    CMediaType &operator=(const CMediaType &mt);
    CMediaType &operator=(const AM_MEDIA_TYPE &mt);
    ~CMediaType();

    bool operator==(const CMediaType &rt) const;
    bool operator!=(const CMediaType &rt) const { return !(*this == rt); }

    HRESULT Set(const CMediaType &rt);
    HRESULT Set(const AM_MEDIA_TYPE &rt);
    BOOL IsValid() const { return majortype != GUID_NULL ? TRUE : FALSE; }
    const GUID *Type() const { return &majortype; }
    void SetType(const GUID *p) { majortype = *p; }
    const GUID *Subtype() const { return &subtype; }
    void SetSubtype(const GUID *p) { subtype = *p; }
    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
    void SetSampleSize(ULONG sz);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL b) { bTemporalCompression = b; }
    const GUID *FormatType() const { return &formattype; }
    void SetFormatType(const GUID *p) { formattype = *p; }
    BYTE *Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    BOOL SetFormat(const BYTE *pFormat, ULONG length);
    void ResetFormatBuffer();
    BYTE *AllocFormatBuffer(ULONG length); // zero-filled
    BYTE *ReallocFormatBuffer(ULONG length);
    void InitMediaType();
    // Major type, subtype and format type each match where this one's is
    // not GUID_NULL.
    BOOL MatchesPartial(const CMediaType *ppartial) const;
    BOOL IsPartiallySpecified() const;
};

// ---------------------------------------------------------------- samples and allocator

class CMemAllocator;

// Something that holds on to a sample after passing it on (the sample
// grabber keeping the latest picture without copying it). The sample is
// still shared with the filters downstream, so the keeper takes a copy of
// its own and lets the sample go when the sample is about to be written to
// (MakeSampleWritable) or when its pool runs dry.
class CSampleKeeper {
public:
    // Called once per kept sample, on the thread that needs it back; the
    // keeper copies what it needs and releases its reference.
    virtual void LetGo(IMediaSample *pSample) = 0;

protected:
    ~CSampleKeeper() = default;
};

// Before a filter writes into a sample it received: whoever keeps the
// sample takes its copy first.
void MakeSampleWritable(IMediaSample *pSample);

// How one picture's rows become another's: 24- or 32-bit pixels to 24- or
// 32-bit ones (the fourth byte 255), strides in bytes; `rows` negative reads
// the source from its last row up (the two row orders differ).
struct RowConversion {
    int width = 0;
    int rows = 0;
    int srcStride = 0;
    int dstStride = 0;
    int srcBits = 0;
    int dstBits = 0;
};
void ConvertRows(const BYTE *src, BYTE *dst, const RowConversion &how);

class CMediaSample : public IMediaSample {
public:
    CMediaSample(CMemAllocator *pAllocator, BYTE *pBuffer, LONG length);
    ~CMediaSample() override;

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // A picture still held as another sample's rows is converted first.
    HRESULT GetPointer(BYTE **ppBuffer) override;
    LONG GetSize() override { return m_cbBuffer; }
    HRESULT GetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd) override;
    HRESULT SetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd) override;
    HRESULT IsSyncPoint() override { return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL b) override;
    HRESULT IsPreroll() override { return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE; }
    HRESULT SetPreroll(BOOL b) override;
    LONG GetActualDataLength() override { return m_lActual; }
    HRESULT SetActualDataLength(LONG len) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE **ppMediaType) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE *pMediaType) override;
    HRESULT IsDiscontinuity() override { return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(BOOL b) override;
    HRESULT GetMediaTime(LONGLONG *pStart, LONGLONG *pEnd) override;
    HRESULT SetMediaTime(LONGLONG *pStart, LONGLONG *pEnd) override;

    void ResetForReuse();
    // Marks the sample as kept by a keeper (one reference of the keeper's).
    void SetKeeper(CSampleKeeper *pKeeper) { m_pKeeper = pKeeper; }
    // Ends the keeping: the keeper when it was still kept, else null. The
    // one that gets the keeper owns the duty of releasing its reference.
    CSampleKeeper *TakeKeeper() { return m_pKeeper.exchange(nullptr); }
    bool IsKept() const { return m_pKeeper.load() != nullptr; }

    // Holds the picture as `source`'s rows (with a reference, until the
    // sample goes back to its pool) instead of converting them now: the
    // first GetPointer converts them into the sample's own buffer and lets
    // the source go. For a converter whose reader may take the rows as they
    // are. Nothing may write to the source meanwhile.
    void Defer(IMediaSample *source, const RowConversion &how);
    // The source of a picture not converted yet, with a reference for the
    // caller, and how it converts; null once the sample holds its own rows.
    IMediaSample *DeferredSource(RowConversion *how);

protected:
    enum : DWORD {
        Sample_SyncPoint = 0x01,
        Sample_Preroll = 0x02,
        Sample_Discontinuity = 0x04,
        Sample_TypeChanged = 0x08,
        Sample_TimeValid = 0x10,
        Sample_StopValid = 0x100,
        Sample_MediaTimeValid = 0x20,
    };
    DWORD m_dwFlags = 0;
    LONG m_lActual = 0;
    REFERENCE_TIME m_Start = 0;
    REFERENCE_TIME m_End = 0;
    LONGLONG m_MediaStart = 0;
    LONGLONG m_MediaEnd = 0;
    AM_MEDIA_TYPE *m_pMediaType = nullptr;
    BYTE *m_pBuffer;
    LONG m_cbBuffer;
    CMemAllocator *m_pAllocator;
    std::atomic<LONG> m_cRef{0};
    std::atomic<CSampleKeeper *> m_pKeeper{nullptr};

private:
    void DropDeferred();
    std::mutex m_deferMutex;
    std::atomic<IMediaSample *> m_pDeferred{nullptr}; // a reference while set
    RowConversion m_deferred;
};

// A fixed pool of samples in memory of its own, made at Commit and reused
// frame after frame. GetBuffer waits for a free sample while the pool is
// committed (asking the keepers of kept samples to let them go first);
// Decommit wakes every waiter, which then fails with VFW_E_NOT_COMMITTED.
class CMemAllocator : public CUnknown, public IMemAllocator {
public:
    CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT *phr);
    ~CMemAllocator() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    HRESULT SetProperties(ALLOCATOR_PROPERTIES *pRequest, ALLOCATOR_PROPERTIES *pActual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES *pProps) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample **ppBuffer, REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd, DWORD dwFlags) override;
    HRESULT ReleaseBuffer(IMediaSample *pBuffer) override;

    static HRESULT Create(IMemAllocator **ppAllocator);

protected:
    // The memory of one buffer: `bytes` bytes (the prefix and the slack for
    // the alignment included), with what gives it back. Zeroed heap memory
    // here; a pool whose buffers must live in memory of some other kind
    // makes them there. Called at Commit; null fails it.
    using BufferMemory = std::unique_ptr<BYTE[], std::function<void(BYTE *)>>;
    virtual BufferMemory AllocBufferMemory(std::size_t bytes);

private:
    void FreeBuffers(); // under m_mutex, all samples back
    std::mutex m_mutex;
    std::condition_variable m_cvFree;
    ALLOCATOR_PROPERTIES m_props{0, 0, 1, 0};
    bool m_bCommitted = false;
    bool m_bChanged = false;
    std::vector<BufferMemory> m_memory;
    std::vector<CMediaSample *> m_all;
    std::vector<CMediaSample *> m_free;
};

// ---------------------------------------------------------------- pins and filters

class CBaseFilter;

class CBasePin : public CUnknown, public IPin {
public:
    CBasePin(LPCTSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr, LPCWSTR pName,
             PIN_DIRECTION dir);
    ~CBasePin() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    // IPin
    HRESULT Connect(IPin *pReceivePin, const AM_MEDIA_TYPE *pmt) override;
    HRESULT ReceiveConnection(IPin *pConnector, const AM_MEDIA_TYPE *pmt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin **pPin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE *pmt) override;
    HRESULT QueryPinInfo(PIN_INFO *pInfo) override;
    HRESULT QueryDirection(PIN_DIRECTION *pPinDir) override;
    HRESULT QueryId(LPWSTR *Id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE *pmt) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes **ppEnum) override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override = 0;
    HRESULT EndFlush() override = 0;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // What derived pins decide.
    virtual HRESULT CheckMediaType(const CMediaType *pmt) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType *pMediaType);
    virtual HRESULT SetMediaType(const CMediaType *pmt);
    virtual HRESULT CheckConnect(IPin *pPin);
    virtual HRESULT BreakConnect() { return S_OK; }
    virtual HRESULT CompleteConnect(IPin *) { return S_OK; }
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    BOOL IsConnected() const { return m_Connected != nullptr ? TRUE : FALSE; }
    IPin *GetConnected() const { return m_Connected; }
    BOOL IsStopped() const;
    const CMediaType &CurrentMediaType() const { return m_mt; }
    LPCWSTR Name() const { return m_pName.c_str(); }
    CBaseFilter *Filter() const { return m_pFilter; }

protected:
    HRESULT AgreeMediaType(IPin *pReceivePin, const CMediaType *pmt);
    HRESULT TryMediaTypes(IPin *pReceivePin, const CMediaType *pmt, IEnumMediaTypes *pEnum);
    HRESULT AttemptConnection(IPin *pReceivePin, const CMediaType *pmt);
    HRESULT DisconnectInternal();

    std::wstring m_pName;
    IPin *m_Connected = nullptr;
    PIN_DIRECTION m_dir;
    CCritSec *m_pLock;
    CBaseFilter *m_pFilter;
    CMediaType m_mt;
    std::atomic<bool> m_bRunTimeError{false};
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0;
    double m_dRate = 1.0;
};

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr, LPCWSTR pName);

    HRESULT CompleteConnect(IPin *pReceivePin) override;
    virtual HRESULT DecideAllocator(IMemInputPin *pPin, IMemAllocator **pAlloc);
    virtual HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *ppropInputRequest) = 0;
    virtual HRESULT GetDeliveryBuffer(IMediaSample **ppSample, REFERENCE_TIME *pStartTime,
                                      REFERENCE_TIME *pEndTime, DWORD dwFlags);
    virtual HRESULT Deliver(IMediaSample *pSample);
    virtual HRESULT InitAllocator(IMemAllocator **ppAlloc);
    HRESULT CheckConnect(IPin *pPin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    IMemAllocator *Allocator() const { return m_pAllocator; }

protected:
    IMemAllocator *m_pAllocator = nullptr;
    IMemInputPin *m_pInputPin = nullptr;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr, LPCWSTR pName);
    ~CBaseInputPin() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IMemInputPin
    HRESULT GetAllocator(IMemAllocator **ppAllocator) override;
    HRESULT NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps) override;
    HRESULT Receive(IMediaSample *pSample) override;
    HRESULT ReceiveMultiple(IMediaSample **pSamples, LONG nSamples, LONG *nSamplesProcessed) override;
    HRESULT ReceiveCanBlock() override { return S_OK; }

    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    HRESULT CheckStreaming();
    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing ? TRUE : FALSE; }
    IMemAllocator *PeekAllocator() const { return m_pAllocator; }

protected:
    IMemAllocator *m_pAllocator = nullptr;
    BOOL m_bReadOnly = FALSE;
    std::atomic<bool> m_bFlushing{false};
};

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec *pLock, REFCLSID clsid);
    ~CBaseFilter() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IPersist
    HRESULT GetClassID(CLSID *pClsID) override;
    // IMediaFilter
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT GetState(DWORD dwMSecs, FILTER_STATE *State) override;
    HRESULT SetSyncSource(IReferenceClock *pClock) override;
    HRESULT GetSyncSource(IReferenceClock **pClock) override;
    // IBaseFilter
    HRESULT EnumPins(IEnumPins **ppEnum) override;
    HRESULT FindPin(LPCWSTR Id, IPin **ppPin) override;
    HRESULT QueryFilterInfo(FILTER_INFO *pInfo) override;
    HRESULT JoinFilterGraph(IFilterGraph *pGraph, LPCWSTR pName) override;
    HRESULT QueryVendorInfo(LPWSTR *pVendorInfo) override;

    virtual int GetPinCount() = 0;
    virtual CBasePin *GetPin(int n) = 0;

    HRESULT NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    BOOL IsStopped() const { return m_State == State_Stopped ? TRUE : FALSE; }
    BOOL IsActive() const { return m_State != State_Stopped ? TRUE : FALSE; }
    FILTER_STATE State() const { return m_State; }
    IFilterGraph *GetFilterGraph() const { return m_pGraph; }

protected:
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec *m_pLock;
    std::wstring m_pName;
    IFilterGraph *m_pGraph = nullptr;   // not counted: the graph holds the filter
    IMediaEventSink *m_pSink = nullptr; // likewise
};

// ---------------------------------------------------------------- transform filters

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(LPCTSTR pObjectName, CTransformFilter *pFilter, HRESULT *phr, LPCWSTR pName);
    HRESULT CheckConnect(IPin *pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin *pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT SetMediaType(const CMediaType *pmt) override;
    HRESULT NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) override;
    HRESULT Receive(IMediaSample *pSample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

protected:
    CTransformFilter *m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter *pFilter, HRESULT *phr, LPCWSTR pName);
    HRESULT CheckConnect(IPin *pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin *pReceivePin) override;
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp) override;
    HRESULT CheckMediaType(const CMediaType *pmt) override;
    HRESULT SetMediaType(const CMediaType *pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) override;

protected:
    CTransformFilter *m_pTransformFilter;
};

// One input and one output pin; each input sample is transformed into a
// new output sample from the output pin's allocator and delivered.
class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    int GetPinCount() override { return 2; }
    CBasePin *GetPin(int n) override;
    HRESULT FindPin(LPCWSTR Id, IPin **ppPin) override;
    HRESULT Stop() override;
    HRESULT Pause() override;

    virtual HRESULT Transform(IMediaSample *pIn, IMediaSample *pOut);
    virtual HRESULT CheckInputType(const CMediaType *mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator *pAllocator, ALLOCATOR_PROPERTIES *pprop) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) = 0;
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }
    virtual HRESULT CheckConnect(PIN_DIRECTION, IPin *) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin *) { return S_OK; }
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType *) { return S_OK; }
    virtual HRESULT Receive(IMediaSample *pSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    CTransformInputPin *InputPin() { GetPin(0); return m_pInput; }
    CTransformOutputPin *OutputPin() { GetPin(1); return m_pOutput; }

    // Input samples this filter (or the filters after it) may hold beyond
    // its Receive: the input asks its pool for that many more buffers, so
    // that the filters upstream never wait for them.
    virtual LONG KeptSamples() const { return 0; }

protected:
    HRESULT InitializeOutputSample(IMediaSample *pSample, IMediaSample **ppOutSample);
    virtual void CreatePins();

    BOOL m_bEOSDelivered = FALSE;
    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CTransformInputPin *m_pInput = nullptr;
    CTransformOutputPin *m_pOutput = nullptr;

    friend class CTransformInputPin;
    friend class CTransformOutputPin;
};

// A transform that works on the sample it receives and hands that same
// sample on: the output pin passes the input's allocator downstream, so
// the whole in-place run of a chain shares one pool and copies nothing.
class CTransInPlaceFilter : public CTransformFilter {
public:
    CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT *phr, bool bModifiesData = true);

    virtual HRESULT Transform(IMediaSample *pSample) = 0;
    HRESULT Transform(IMediaSample *, IMediaSample *) override { return E_UNEXPECTED; }
    HRESULT CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator *, ALLOCATOR_PROPERTIES *) override { return S_OK; }
    HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) override;
    HRESULT Receive(IMediaSample *pSample) override;
    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin *pReceivePin) override;

    bool ModifiesData() const { return m_bModifiesData; }
    // Whether Transform writes into this sample; the layer then makes it
    // writable first. A filter that decides per frame answers false and
    // calls MakeSampleWritable itself before it writes.
    virtual bool WritesTo(IMediaSample *) { return m_bModifiesData; }

protected:
    void CreatePins() override;
    bool m_bModifiesData;
};
