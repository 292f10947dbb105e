// Objects, samples, the memory allocator, pins and the base filter.
#include <algorithm>
#include <cwchar>
#include <new>

#include "platform/gfx/pixel_rows.h"
#include "windows/platform/dshow/streams.h"

// ---------------------------------------------------------------- CUnknown

CUnknown::CUnknown(LPCTSTR, LPUNKNOWN pUnk) : m_pUnknown(pUnk) {}

// Base answer for any IID that a derived class did not recognise: each derived
// NonDelegatingQueryInterface checks its own IIDs first and falls back here, so unknown IIDs end
// with *ppv cleared and E_NOINTERFACE.
HRESULT CUnknown::NonDelegatingQueryInterface(REFIID, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CUnknown::NonDelegatingRelease()
{
    // The decremented value is kept in a local because after delete this no member may be read;
    // the zero branch returns a literal for the same reason.
    LONG n = --m_cRef;
    if (n == 0) {
        // Guard against a Release from inside the destructor.
        m_cRef = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(n);
}

// Hands out pUnk with one added reference that the caller owns. Callers pass this cast to the
// interface they were asked for, so the returned pointer carries that interface's vtable; pUnk
// must not be null because it is dereferenced.
HRESULT GetInterface(LPUNKNOWN pUnk, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = pUnk;
    pUnk->AddRef();
    return S_OK;
}

// ---------------------------------------------------------------- enumerators

namespace {

// Takes a snapshot of the filter's pins when constructed and holds a filter reference for its
// whole life, which keeps the pins alive too, since pin reference counts go to the filter. Reset
// only rewinds the position, so pins added after construction appear only in a new enumerator.
class CEnumPins final : public CSingleInterface<IEnumPins> {
public:
    explicit CEnumPins(CBaseFilter *filter) : CSingleInterface(IID_IEnumPins), m_filter(filter)
    {
        m_filter->AddRef();
        int n = m_filter->GetPinCount();
        for (int i = 0; i < n; ++i) {
            CBasePin *p = m_filter->GetPin(i);
            if (p)
                m_pins.push_back(p);
        }
    }
    HRESULT Next(ULONG c, IPin **pp, ULONG *fetched) override
    {
        // A null fetched pointer is allowed only when a single item is requested, as IEnumXXX
        // requires.
        if (!pp || (c > 1 && !fetched))
            return E_POINTER;
        ULONG got = 0;
        while (got < c && m_pos < m_pins.size()) {
            pp[got] = m_pins[m_pos++];
            pp[got]->AddRef();
            ++got;
        }
        if (fetched)
            *fetched = got;
        // A short read gives S_FALSE: with three pins and position 2, Next(2) hands out one pin,
        // sets fetched to 1 and returns S_FALSE.
        return got == c ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG c) override
    {
        // The position is clamped to the end, so Skip(5) over three pins from 0 leaves it at 3 and
        // returns S_FALSE; landing exactly on the end also gives S_FALSE.
        m_pos = std::min(m_pins.size(), m_pos + c);
        return m_pos < m_pins.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumPins **pp) override
    {
        if (!pp)
            return E_POINTER;
        // The clone builds a fresh snapshot from the filter and then copies the position, so the
        // position indexes the pins as they are at clone time.
        auto *e = new (std::nothrow) CEnumPins(m_filter);
        if (!e)
            return E_OUTOFMEMORY;
        e->m_pos = m_pos;
        *pp = e;
        return S_OK;
    }

private:
    // Balances the filter AddRef taken in the constructor.
    ~CEnumPins() override { m_filter->Release(); }
    CBaseFilter *m_filter;
    std::vector<CBasePin *> m_pins; // the filter's references
    std::size_t m_pos = 0;
};

// Keeps no list of its own: each Next asks the pin for the type at the current index and stops at
// the first index where GetMediaType does not return S_OK. With CBasePin's default GetMediaType,
// the enumeration is therefore empty.
class CEnumMediaTypes final : public CSingleInterface<IEnumMediaTypes> {
public:
    explicit CEnumMediaTypes(CBasePin *pin) : CSingleInterface(IID_IEnumMediaTypes), m_pin(pin) { m_pin->AddRef(); }
    HRESULT Next(ULONG c, AM_MEDIA_TYPE **pp, ULONG *fetched) override
    {
        if (!pp || (c > 1 && !fetched))
            return E_POINTER;
        ULONG got = 0;
        while (got < c) {
            CMediaType mt;
            HRESULT hr = m_pin->GetMediaType(m_pos, &mt);
            if (hr != S_OK)
                break;
            ++m_pos;
            // CreateMediaType returns a task-allocated copy that the caller frees with
            // DeleteMediaType, as TryMediaTypes does. The position has already moved on, so a type
            // whose copy fails is not offered again.
            pp[got] = CreateMediaType(&mt);
            if (!pp[got])
                break;
            ++got;
        }
        if (fetched)
            *fetched = got;
        return got == c ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG c) override
    {
        // The end is not checked here; the next Next finds it when GetMediaType stops returning
        // S_OK.
        m_pos += static_cast<int>(c);
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumMediaTypes **pp) override
    {
        if (!pp)
            return E_POINTER;
        auto *e = new (std::nothrow) CEnumMediaTypes(m_pin);
        if (!e)
            return E_OUTOFMEMORY;
        e->m_pos = m_pos;
        *pp = e;
        return S_OK;
    }

private:
    // Balances the pin AddRef taken in the constructor, which in turn reaches the filter.
    ~CEnumMediaTypes() override { m_pin->Release(); }
    CBasePin *m_pin;
    int m_pos = 0;
};

} // namespace

// ---------------------------------------------------------------- CMediaSample

CMediaSample::CMediaSample(CMemAllocator *pAllocator, BYTE *pBuffer, LONG length)
    : m_pBuffer(pBuffer), m_cbBuffer(length), m_pAllocator(pAllocator)
{
}

// Frees the sample's own copy of a media type, if SetMediaType left one.
CMediaSample::~CMediaSample()
{
    if (m_pMediaType)
        DeleteMediaType(m_pMediaType);
}

HRESULT CMediaSample::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaSample)
        return GetInterface(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(++m_cRef); }

// Reaching zero does not delete the sample. It goes back to its allocator's free list, and the
// allocator deletes it in FreeBuffers. The deferred source is dropped first so it does not stay
// pinned while this sample waits in the pool.
ULONG CMediaSample::Release()
{
    LONG n = --m_cRef;
    if (n == 0) {
        DropDeferred(); // the source goes back to its pool with this one
        m_pAllocator->ReleaseBuffer(this);
    }
    return static_cast<ULONG>(n);
}

// Equal depths are a plain row copy of width times bytes per pixel, so width 640 at 24 bits copies
// 1920 bytes per row. A 24-bit source is expanded to 32 bits; any other pair is treated as 32 to
// 24.
void ConvertRows(const BYTE *src, BYTE *dst, const RowConversion &how)
{
    if (how.srcBits == how.dstBits)
        corvex::gfx::CopyRows(src, how.srcStride, dst, how.dstStride, how.width * (how.srcBits / 8), how.rows);
    else if (how.srcBits == 24)
        corvex::gfx::BgrToBgra(src, how.srcStride, dst, how.dstStride, how.width, how.rows);
    else
        corvex::gfx::BgraToBgr(src, how.srcStride, dst, how.dstStride, how.width, how.rows);
}

// Records a source sample whose rows are converted into this sample's buffer only when GetPointer
// is first called. The reference is taken before locking, and any source that was pending before
// is swapped out and released.
void CMediaSample::Defer(IMediaSample *source, const RowConversion &how)
{
    source->AddRef();
    std::lock_guard<std::mutex> lock(m_deferMutex);
    m_deferred = how;
    if (IMediaSample *old = m_pDeferred.exchange(source))
        old->Release();
}

IMediaSample *CMediaSample::DeferredSource(RowConversion *how)
{
    // A lock-free check first, so the common case with nothing deferred takes no mutex. The
    // pointer is read again under the lock because GetPointer or DropDeferred may have cleared it
    // in between.
    if (!m_pDeferred.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_deferMutex);
    IMediaSample *source = m_pDeferred.load();
    if (source) {
        // The caller gets its own reference and must release it.
        source->AddRef();
        if (how)
            *how = m_deferred;
    }
    return source;
}

// The source is removed under the lock but released after it, so nothing run by its Release
// executes while m_deferMutex is held.
void CMediaSample::DropDeferred()
{
    IMediaSample *source = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_deferMutex);
        source = m_pDeferred.exchange(nullptr);
    }
    if (source)
        source->Release();
}

// dynamic_cast returns null for IMediaSample implementations other than CMediaSample, so those are
// left untouched. TakeKeeper detaches the keeper, so each keeper is let go once.
void MakeSampleWritable(IMediaSample *pSample)
{
    auto *sample = dynamic_cast<CMediaSample *>(pSample);
    if (CSampleKeeper *keeper = sample ? sample->TakeKeeper() : nullptr)
        keeper->LetGo(sample);
}

// GetBuffer calls this before it hands a pooled sample out, so times, flags, length and media type
// from the previous use do not leak into the next one. The deferred source is not touched here
// because Release already dropped it.
void CMediaSample::ResetForReuse()
{
    m_dwFlags = 0;
    m_lActual = 0;
    if (m_pMediaType) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = nullptr;
    }
}

HRESULT CMediaSample::GetPointer(BYTE **ppBuffer)
{
    if (!ppBuffer)
        return E_POINTER;
    // The first GetPointer turns a deferral into real pixels: rows from the source are converted
    // into m_pBuffer under the lock, and then the pointer is cleared so later calls skip this
    // block. If the source's GetPointer fails, the buffer keeps its old bytes and the deferral is
    // cleared anyway.
    if (m_pDeferred.load(std::memory_order_acquire)) {
        IMediaSample *source = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_deferMutex);
            source = m_pDeferred.load();
            BYTE *rows = nullptr;
            if (source && SUCCEEDED(source->GetPointer(&rows)))
                ConvertRows(rows, m_pBuffer, m_deferred);
            m_pDeferred.store(nullptr, std::memory_order_release);
        }
        if (source)
            source->Release();
    }
    *ppBuffer = m_pBuffer;
    return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd)
{
    // A missing time is reported before null output pointers are checked.
    if (!(m_dwFlags & Sample_TimeValid))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    if (!pStart || !pEnd)
        return E_POINTER;
    *pStart = m_Start;
    if (m_dwFlags & Sample_StopValid) {
        *pEnd = m_End;
        return S_OK;
    }
    *pEnd = m_Start + 1;
    return VFW_S_NO_STOP_TIME;
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd)
{
    // A null start clears both the start and stop flags, whatever pEnd holds.
    if (!pStart) {
        m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
        return S_OK;
    }
    m_Start = *pStart;
    m_dwFlags |= Sample_TimeValid;
    if (pEnd) {
        m_End = *pEnd;
        m_dwFlags |= Sample_StopValid;
    } else {
        m_dwFlags &= ~Sample_StopValid;
    }
    return S_OK;
}

HRESULT CMediaSample::SetSyncPoint(BOOL b)
{
    // Each Set* flag call sets or clears a single bit in m_dwFlags and leaves the others as they
    // are.
    m_dwFlags = b ? (m_dwFlags | Sample_SyncPoint) : (m_dwFlags & ~Sample_SyncPoint);
    return S_OK;
}

HRESULT CMediaSample::SetPreroll(BOOL b)
{
    m_dwFlags = b ? (m_dwFlags | Sample_Preroll) : (m_dwFlags & ~Sample_Preroll);
    return S_OK;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL b)
{
    m_dwFlags = b ? (m_dwFlags | Sample_Discontinuity) : (m_dwFlags & ~Sample_Discontinuity);
    return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG len)
{
    // The valid range is 0 through m_cbBuffer inclusive: with a 4096-byte buffer, 4096 is accepted
    // and 4097 returns VFW_E_BUFFER_OVERFLOW.
    if (len < 0 || len > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = len;
    return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE **ppMediaType)
{
    if (!ppMediaType)
        return E_POINTER;
    // A type is reported only while the changed flag is set and a copy exists. The caller receives
    // a fresh copy that it must free.
    if (!(m_dwFlags & Sample_TypeChanged) || !m_pMediaType) {
        *ppMediaType = nullptr;
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE *pMediaType)
{
    // The old copy is freed first, so a null argument or a failed copy leaves no type and the flag
    // cleared.
    if (m_pMediaType) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = nullptr;
    }
    if (!pMediaType) {
        m_dwFlags &= ~Sample_TypeChanged;
        return S_OK;
    }
    m_pMediaType = CreateMediaType(pMediaType);
    if (!m_pMediaType) {
        m_dwFlags &= ~Sample_TypeChanged;
        return E_OUTOFMEMORY;
    }
    m_dwFlags |= Sample_TypeChanged;
    return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG *pStart, LONGLONG *pEnd)
{
    if (!(m_dwFlags & Sample_MediaTimeValid))
        return VFW_E_MEDIA_TIME_NOT_SET;
    if (!pStart || !pEnd)
        return E_POINTER;
    *pStart = m_MediaStart;
    *pEnd = m_MediaEnd;
    return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG *pStart, LONGLONG *pEnd)
{
    if (!pStart) {
        m_dwFlags &= ~Sample_MediaTimeValid;
        return S_OK;
    }
    // A non-null start needs an end; if pEnd is null, E_POINTER is returned and the stored media
    // times are left as they were.
    if (!pEnd)
        return E_POINTER;
    m_MediaStart = *pStart;
    m_MediaEnd = *pEnd;
    m_dwFlags |= Sample_MediaTimeValid;
    return S_OK;
}

// ---------------------------------------------------------------- CMemAllocator

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT *phr) : CUnknown(pName, pUnk)
{
    if (phr)
        *phr = S_OK;
}

CMemAllocator::~CMemAllocator()
{
    // Samples are deleted here along with their memory, so no sample may still be in use when the
    // last allocator reference goes.
    std::lock_guard<std::mutex> lock(m_mutex);
    FreeBuffers();
}

HRESULT CMemAllocator::Create(IMemAllocator **ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    HRESULT hr = S_OK;
    auto *a = new (std::nothrow) CMemAllocator(L"CMemAllocator", nullptr, &hr);
    if (!a)
        return E_OUTOFMEMORY;
    // The caller owns this single reference.
    a->NonDelegatingAddRef();
    *ppAllocator = a;
    return S_OK;
}

HRESULT CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES *pRequest, ALLOCATOR_PROPERTIES *pActual)
{
    if (!pRequest || !pActual)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Properties are frozen while committed and while any sample is out of the pool, because
    // existing buffers were sized from them.
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    if (m_free.size() != m_all.size())
        return VFW_E_BUFFERS_OUTSTANDING;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    // An alignment of zero or below means byte alignment. The power-of-two test uses align &
    // (align - 1): 16 & 15 is 0 and passes, while 24 & 23 is 16 and is rejected.
    LONG align = pRequest->cbAlign > 0 ? pRequest->cbAlign : 1;
    if (align & (align - 1))
        return VFW_E_BADALIGN;
    m_props = *pRequest;
    m_props.cbAlign = align;
    // Marks the buffers as stale so the next Commit rebuilds them. The values accepted are echoed
    // back unchanged; nothing is rounded.
    m_bChanged = true;
    *pActual = m_props;
    return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES *pProps)
{
    if (!pProps)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *pProps = m_props;
    return S_OK;
}

// Callers hold m_mutex. Sample buffers point into m_memory, so the samples and the blocks are
// cleared together.
void CMemAllocator::FreeBuffers()
{
    for (CMediaSample *s : m_all)
        delete s;
    m_all.clear();
    m_free.clear();
    m_memory.clear();
}

CMemAllocator::BufferMemory CMemAllocator::AllocBufferMemory(std::size_t bytes)
{
    // The bytes are value-initialised to zero. new[] throws bad_alloc on failure, and Commit
    // catches it.
    return BufferMemory(new BYTE[bytes](), [](BYTE *memory) { delete[] memory; });
}

HRESULT CMemAllocator::Commit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Committing twice is harmless. Buffers are rebuilt only when properties changed or none exist
    // yet; after a Decommit, the same samples are reused.
    if (m_bCommitted)
        return S_OK;
    if (m_props.cbBuffer <= 0 || m_props.cBuffers <= 0)
        return VFW_E_SIZENOTSET;
    if (m_bChanged || m_all.empty()) {
        if (m_free.size() != m_all.size())
            return VFW_E_BUFFERS_OUTSTANDING;
        FreeBuffers();
        try {
            for (LONG i = 0; i < m_props.cBuffers; ++i) {
                // Each block reserves the prefix plus alignment slack. Worked example: prefix 8,
                // buffer 1000, align 16 gives a 1024-byte block; base starts at offset 8, and if
                // that address is 8 mod 16 it moves up 8 to offset 16, so the buffer ends at 1016,
                // inside the block.
                std::size_t bytes = static_cast<std::size_t>(m_props.cbPrefix) + m_props.cbBuffer + m_props.cbAlign;
                BufferMemory memory = AllocBufferMemory(bytes);
                if (!memory)
                    throw std::bad_alloc();
                m_memory.push_back(std::move(memory));
                BYTE *base = m_memory.back().get() + m_props.cbPrefix;
                auto misalign = reinterpret_cast<std::uintptr_t>(base) % static_cast<std::uintptr_t>(m_props.cbAlign);
                if (misalign)
                    base += m_props.cbAlign - misalign;
                // new may throw bad_alloc here as well; the handler below then frees the blocks
                // and samples already made.
                auto *s = new CMediaSample(this, base, m_props.cbBuffer);
                m_all.push_back(s);
                m_free.push_back(s);
            }
        } catch (const std::bad_alloc &) {
            // After a failure the allocator holds no buffers and stays uncommitted.
            FreeBuffers();
            return E_OUTOFMEMORY;
        }
        m_bChanged = false;
    }
    m_bCommitted = true;
    return S_OK;
}

HRESULT CMemAllocator::Decommit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the flag changes; buffers stay allocated, and samples still out come back through
        // ReleaseBuffer as usual.
        m_bCommitted = false;
    }
    // Wakes every GetBuffer waiter; each one sees the cleared flag and returns
    // VFW_E_NOT_COMMITTED.
    m_cvFree.notify_all();
    return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample **ppBuffer, REFERENCE_TIME *, REFERENCE_TIME *, DWORD dwFlags)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    // The time arguments are ignored. The loop re-checks the commit state and the free list after
    // each wait or unlock, because either may have changed meanwhile.
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (!m_bCommitted)
            return VFW_E_NOT_COMMITTED;
        if (!m_free.empty())
            break;
        // Kept samples come back first: their keepers copy them.
        std::vector<CMediaSample *> kept;
        for (CMediaSample *s : m_all)
            if (s->IsKept())
                kept.push_back(s);
        if (!kept.empty()) {
            // m_mutex is released while keepers run, since a sample that comes back to the pool
            // does so through ReleaseBuffer, which takes this lock.
            lock.unlock();
            for (CMediaSample *s : kept)
                MakeSampleWritable(s);
            lock.lock();
            continue;
        }
        if (dwFlags & AM_GBF_NOWAIT)
            return VFW_E_TIMEOUT;
        // Woken by ReleaseBuffer's notify_one or Decommit's notify_all. Spurious wakeups simply go
        // round the loop again.
        m_cvFree.wait(lock);
    }
    // The free list is used last-in, first-out.
    CMediaSample *s = m_free.back();
    m_free.pop_back();
    s->ResetForReuse();
    // The sample's count goes from zero to one; the caller owns that reference.
    s->AddRef();
    NonDelegatingAddRef(); // an outstanding sample keeps its pool alive
    *ppBuffer = s;
    return S_OK;
}

// Reached from CMediaSample::Release when a sample's count hits zero. The sample goes back on the
// free list and one waiter is woken. Only then is the reference GetBuffer took dropped, outside
// the lock, because it may be the last one, and the destructor then locks m_mutex and deletes
// every sample, this one included.
HRESULT CMemAllocator::ReleaseBuffer(IMediaSample *pBuffer)
{
    auto *s = static_cast<CMediaSample *>(pBuffer);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(s);
    }
    m_cvFree.notify_one();
    NonDelegatingRelease();
    return S_OK;
}

// ---------------------------------------------------------------- CBasePin

CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr), m_pName(pName ? pName : L""), m_dir(dir), m_pLock(pLock), m_pFilter(pFilter)
{
}

CBasePin::~CBasePin()
{
    // Drops the reference taken when a connection was made.
    if (m_Connected)
        m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPin)
        return GetInterface(static_cast<IPin *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin lives as long as its filter: its references are the filter's.
ULONG CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

BOOL CBasePin::IsStopped() const { return m_pFilter->IsStopped(); }

// Rejects a peer of the same direction, so connecting output to output gives
// VFW_E_INVALID_DIRECTION. Output pins add more checks in their override.
HRESULT CBasePin::CheckConnect(IPin *pPin)
{
    PIN_DIRECTION pd;
    HRESULT hr = pPin->QueryDirection(&pd);
    if (FAILED(hr))
        return hr;
    return pd == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

// The base pin offers no types, so its EnumMediaTypes yields nothing unless a derived class
// overrides this.
HRESULT CBasePin::GetMediaType(int, CMediaType *) { return E_UNEXPECTED; }

HRESULT CBasePin::SetMediaType(const CMediaType *pmt) { return m_mt.Set(*pmt); }

HRESULT CBasePin::Connect(IPin *pReceivePin, const AM_MEDIA_TYPE *pmt)
{
    if (!pReceivePin)
        return E_POINTER;
    // Connecting is allowed only while unlocked by no other connection and while the filter is
    // stopped. A supplied type is copied into a CMediaType so matching can use its helpers.
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    CMediaType partial;
    if (pmt)
        partial = *pmt;
    return AgreeMediaType(pReceivePin, pmt ? &partial : nullptr);
}

HRESULT CBasePin::AgreeMediaType(IPin *pReceivePin, const CMediaType *pmt)
{
    // A fully specified type is tried directly. Otherwise the candidates are the receiving pin's
    // types, then this pin's own, filtered by any partial type.
    if (pmt && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    // The receiving pin's types first, then our own.
    for (int i = 0; i < 2; ++i) {
        IEnumMediaTypes *pEnum = nullptr;
        HRESULT hr = i == 0 ? pReceivePin->EnumMediaTypes(&pEnum) : EnumMediaTypes(&pEnum);
        if (SUCCEEDED(hr) && pEnum) {
            hr = TryMediaTypes(pReceivePin, pmt, pEnum);
            pEnum->Release();
            if (SUCCEEDED(hr))
                return S_OK;
            // A specific error overrides whatever came before, while the generic rejections only
            // replace the initial default. Example: the receiver's list fails with E_OUTOFMEMORY
            // and ours with VFW_E_TYPE_NOT_ACCEPTED, so E_OUTOFMEMORY is returned.
            if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED)
                hrFailure = hr;
            else if (hrFailure == VFW_E_NO_ACCEPTABLE_TYPES)
                hrFailure = hr;
        }
    }
    return hrFailure;
}

HRESULT CBasePin::TryMediaTypes(IPin *pReceivePin, const CMediaType *pmt, IEnumMediaTypes *pEnum)
{
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE *pMediaType = nullptr;
        ULONG fetched = 0;
        // Types are fetched one at a time. When the enumerator runs out, the result is the failure
        // of the last attempt, or VFW_E_NO_ACCEPTABLE_TYPES if no type was tried.
        if (pEnum->Next(1, &pMediaType, &fetched) != S_OK || fetched != 1)
            return hrFailure;
        CMediaType candidate(*pMediaType);
        // The task-allocated copy is freed at once; only the CMediaType copy is used afterwards.
        DeleteMediaType(pMediaType);
        if (pmt && !candidate.MatchesPartial(pmt))
            continue;
        HRESULT hr = AttemptConnection(pReceivePin, &candidate);
        if (SUCCEEDED(hr))
            return hr;
        hrFailure = hr;
    }
}

HRESULT CBasePin::AttemptConnection(IPin *pReceivePin, const CMediaType *pmt)
{
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // S_FALSE from CheckMediaType counts as a rejection and is reported as
    // VFW_E_TYPE_NOT_ACCEPTED.
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    // The peer reference and the stored type are set before ReceiveConnection, so both are in
    // place when CompleteConnect runs. CompleteConnect runs only after the peer has accepted, and
    // if it fails the peer is told to disconnect.
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
        hr = pReceivePin->ReceiveConnection(this, pmt);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(pReceivePin);
            if (SUCCEEDED(hr))
                return hr;
            pReceivePin->Disconnect();
        }
    }
    // Rollback undoes every step: BreakConnect, the peer reference and the type, so a failed
    // attempt leaves the pin unconnected for the next candidate.
    BreakConnect();
    m_Connected->Release();
    m_Connected = nullptr;
    m_mt = CMediaType();
    return hr;
}

// Receiving-side counterpart of AttemptConnection. It makes the same checks, but it does not call
// back to the connector, and it rolls back the same way on failure.
HRESULT CBasePin::ReceiveConnection(IPin *pConnector, const AM_MEDIA_TYPE *pmt)
{
    if (!pConnector || !pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType mt(*pmt);
    hr = CheckMediaType(&mt);
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr))
            return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    m_mt = CMediaType();
    BreakConnect();
    return hr;
}

HRESULT CBasePin::Disconnect()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal()
{
    // S_FALSE means there was nothing to disconnect. If BreakConnect fails, the connection is
    // kept.
    if (!m_Connected)
        return S_FALSE;
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    m_mt = CMediaType();
    return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin **pPin)
{
    if (!pPin)
        return E_POINTER;
    // Read without the pin lock. The caller gets its own reference.
    IPin *p = m_Connected;
    if (!p) {
        *pPin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    p->AddRef();
    *pPin = p;
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE *pmt)
{
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // When unconnected, the caller still gets an empty type with no format block, so there is
    // nothing for it to free.
    if (!m_Connected) {
        CMediaType empty;
        *pmt = empty;
        pmt->cbFormat = 0;
        pmt->pbFormat = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO *pInfo)
{
    if (!pInfo)
        return E_POINTER;
    // The caller owns the returned filter reference. The name is truncated to MAX_PIN_NAME - 1
    // characters and always terminated.
    pInfo->pFilter = m_pFilter;
    m_pFilter->AddRef();
    std::wcsncpy(pInfo->achName, m_pName.c_str(), MAX_PIN_NAME - 1);
    pInfo->achName[MAX_PIN_NAME - 1] = 0;
    pInfo->dir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION *pPinDir)
{
    if (!pPinDir)
        return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR *Id)
{
    if (!Id)
        return E_POINTER;
    // The terminator is included in the copy: a name of "In" takes 3 WCHARs, that is 6 bytes. The
    // caller frees the block with CoTaskMemFree.
    std::size_t bytes = (m_pName.size() + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*Id)
        return E_OUTOFMEMORY;
    std::memcpy(*Id, m_pName.c_str(), bytes);
    return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE *pmt)
{
    if (!pmt)
        return E_POINTER;
    CMediaType mt(*pmt);
    HRESULT hr = CheckMediaType(&mt);
    // Only S_OK counts as acceptance; S_FALSE and errors both give S_FALSE.
    return SUCCEEDED(hr) && hr == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes **ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumMediaTypes(this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // Only stores the segment; delivery downstream goes through CBaseOutputPin::DeliverNewSegment.
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

// ---------------------------------------------------------------- CBaseOutputPin

CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr,
                               LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT)
{
}

HRESULT CBaseOutputPin::CheckConnect(IPin *pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    IMemInputPin *input = nullptr;
    // The peer must also take samples through IMemInputPin. That reference, replacing any earlier
    // one, is what Deliver and DecideAllocator use.
    hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void **>(&input));
    if (FAILED(hr))
        return hr;
    SafeRelease(m_pInputPin);
    m_pInputPin = input;
    return S_OK;
}

// The allocator is settled only after the peer has accepted the type.
HRESULT CBaseOutputPin::CompleteConnect(IPin *) { return DecideAllocator(m_pInputPin, &m_pAllocator); }

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator **ppAlloc) { return CMemAllocator::Create(ppAlloc); }

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc)
{
    if (!pPin)
        return E_POINTER;
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES prop{};
    // The return value is ignored: CBaseInputPin returns E_NOTIMPL and leaves the zeroed
    // properties, whose zero alignment then becomes 1.
    pPin->GetAllocatorRequirements(&prop);
    if (prop.cbAlign == 0)
        prop.cbAlign = 1;
    // The input pin's allocator first, then one of our own.
    HRESULT hr = pPin->GetAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr))
                return S_OK;
        }
    }
    // The input pin's allocator is tried first and this pin's own second. If both fail, the first
    // attempt's error is reported.
    SafeRelease(*ppAlloc);
    HRESULT hrFirst = hr;
    hr = InitAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr))
                return S_OK;
        }
    }
    SafeRelease(*ppAlloc);
    return FAILED(hrFirst) ? hrFirst : hr;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample **ppSample, REFERENCE_TIME *pStartTime,
                                          REFERENCE_TIME *pEndTime, DWORD dwFlags)
{
    if (!ppSample)
        return E_POINTER;
    *ppSample = nullptr;
    // No allocator exists until a connection completes. GetBuffer may block unless dwFlags has
    // AM_GBF_NOWAIT.
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample *pSample)
{
    if (!m_pInputPin)
        return VFW_E_NOT_CONNECTED;
    // The caller keeps its own reference to the sample.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::BreakConnect()
{
    // Decommit runs before the release so any thread blocked in GetBuffer wakes with
    // VFW_E_NOT_COMMITTED.
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        SafeRelease(m_pAllocator);
    }
    SafeRelease(m_pInputPin);
    return S_OK;
}

// CBaseFilter::Pause calls Active on the way out of Stopped, committing buffers; Stop calls
// Inactive, which decommits them.
HRESULT CBaseOutputPin::Active() { return m_pAllocator ? m_pAllocator->Commit() : VFW_E_NO_ALLOCATOR; }

HRESULT CBaseOutputPin::Inactive() { return m_pAllocator ? m_pAllocator->Decommit() : VFW_E_NO_ALLOCATOR; }

// Stream control goes through the connected IPin, not IMemInputPin.
HRESULT CBaseOutputPin::DeliverEndOfStream() { return m_Connected ? m_Connected->EndOfStream() : VFW_E_NOT_CONNECTED; }
HRESULT CBaseOutputPin::DeliverBeginFlush() { return m_Connected ? m_Connected->BeginFlush() : VFW_E_NOT_CONNECTED; }
HRESULT CBaseOutputPin::DeliverEndFlush() { return m_Connected ? m_Connected->EndFlush() : VFW_E_NOT_CONNECTED; }
HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    return m_Connected ? m_Connected->NewSegment(tStart, tStop, dRate) : VFW_E_NOT_CONNECTED;
}

// ---------------------------------------------------------------- CBaseInputPin

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter *pFilter, CCritSec *pLock, HRESULT *phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT)
{
}

// Drops the allocator reference kept by GetAllocator or NotifyAllocator.
CBaseInputPin::~CBaseInputPin() { SafeRelease(m_pAllocator); }

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin *>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator **ppAllocator)
{
    if (!ppAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // The allocator is created on first request and kept. Each call returns an added reference.
    if (!m_pAllocator) {
        HRESULT hr = CMemAllocator::Create(&m_pAllocator);
        if (FAILED(hr))
            return hr;
    }
    m_pAllocator->AddRef();
    *ppAllocator = m_pAllocator;
    return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly)
{
    if (!pAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // AddRef comes before the old reference is released, so passing the same allocator again
    // cannot free it.
    pAllocator->AddRef();
    SafeRelease(m_pAllocator);
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES *) { return E_NOTIMPL; }

// The checks run in order: connection, then state, then flushing, which gives S_FALSE so samples
// are dropped without an error, then a runtime error.
HRESULT CBaseInputPin::CheckStreaming()
{
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample *pSample)
{
    if (!pSample)
        return E_POINTER;
    // The base only checks that streaming is possible; derived classes do the actual work with the
    // sample.
    return CheckStreaming();
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample **pSamples, LONG nSamples, LONG *nSamplesProcessed)
{
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    // Stops at the first result other than S_OK. With three samples where the second returns
    // S_FALSE, one sample is counted and S_FALSE is returned; zero samples give S_OK and 0.
    while (nSamples-- > 0) {
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        ++*nSamplesProcessed;
    }
    return hr;
}

HRESULT CBaseInputPin::BeginFlush()
{
    m_bFlushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush()
{
    // Ending a flush also clears a runtime error, so CheckStreaming can return S_OK again.
    m_bFlushing = false;
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        SafeRelease(m_pAllocator);
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    // Stopping clears the flushing and error flags so the next run starts clean.
    m_bRunTimeError = false;
    m_bFlushing = false;
    return S_OK;
}

// ---------------------------------------------------------------- CBaseFilter

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec *pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock)
{
}

CBaseFilter::~CBaseFilter() = default;

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    // All four IIDs map to the same IBaseFilter pointer.
    if (riid == IID_IUnknown || riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
        return GetInterface(static_cast<IBaseFilter *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseFilter::GetClassID(CLSID *pClsID)
{
    if (!pClsID)
        return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

HRESULT CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    HRESULT hr = S_OK;
    // Every connected pin is made inactive even after a failure; the first failure is returned,
    // and the state becomes Stopped regardless.
    if (m_State != State_Stopped) {
        int n = GetPinCount();
        for (int i = 0; i < n; ++i) {
            CBasePin *p = GetPin(i);
            if (p && p->IsConnected()) {
                HRESULT h = p->Inactive();
                if (FAILED(h) && SUCCEEDED(hr))
                    hr = h;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

HRESULT CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    // Pins are activated only when leaving Stopped. On the first failure the call returns with the
    // filter state unchanged.
    if (m_State == State_Stopped) {
        int n = GetPinCount();
        for (int i = 0; i < n; ++i) {
            CBasePin *p = GetPin(i);
            if (p && p->IsConnected()) {
                HRESULT hr = p->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    // Running from Stopped goes through Pause first so buffers are committed. Pins are told to run
    // only when the filter is not already running.
    if (m_State == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        int n = GetPinCount();
        for (int i = 0; i < n; ++i) {
            CBasePin *p = GetPin(i);
            if (p && p->IsConnected()) {
                HRESULT hr = p->Run(tStart);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE *State)
{
    if (!State)
        return E_POINTER;
    *State = m_State;
    return S_OK;
}

// The clock is ignored; GetSyncSource always reports no clock.
HRESULT CBaseFilter::SetSyncSource(IReferenceClock *) { return S_OK; }

HRESULT CBaseFilter::GetSyncSource(IReferenceClock **pClock)
{
    if (!pClock)
        return E_POINTER;
    *pClock = nullptr;
    return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins **ppEnum)
{
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumPins(this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBaseFilter::FindPin(LPCWSTR Id, IPin **ppPin)
{
    if (!Id || !ppPin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    int n = GetPinCount();
    for (int i = 0; i < n; ++i) {
        CBasePin *p = GetPin(i);
        // Pins are found by name, which is also the Id that QueryId returns.
        if (p && std::wcscmp(p->Name(), Id) == 0) {
            *ppPin = p;
            p->AddRef();
            return S_OK;
        }
    }
    *ppPin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO *pInfo)
{
    if (!pInfo)
        return E_POINTER;
    std::wcsncpy(pInfo->achName, m_pName.c_str(), MAX_FILTER_NAME - 1);
    pInfo->achName[MAX_FILTER_NAME - 1] = 0;
    // The caller owns the added graph reference, if a graph is set.
    pInfo->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph *pGraph, LPCWSTR pName)
{
    CAutoLock lock(m_pLock);
    // A null graph leaves the filter with no graph and no sink.
    m_pGraph = pGraph;
    m_pSink = nullptr;
    if (pGraph) {
        IMediaEventSink *sink = nullptr;
        if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void **>(&sink)))) {
            m_pSink = sink;
            sink->Release(); // not counted: the graph outlives its membership
        }
    }
    m_pName = pName ? pName : L"";
    return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR *) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2)
{
    IMediaEventSink *sink = m_pSink;
    // Without a sink, from a graph that has not been joined, events are not delivered and
    // E_NOTIMPL is returned.
    return sink ? sink->Notify(EventCode, EventParam1, EventParam2) : E_NOTIMPL;
}
