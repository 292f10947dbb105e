// The media layer's records and interfaces: media types, samples,
// allocators, pins, filters and the filter graph.
#pragma once

#include "windows/platform/com/objbase.h"
#include "windows/platform/dshow/uuids.h"
#include "windows/platform/wingdi.h"

using REFERENCE_TIME = std::int64_t; // 100-nanosecond units
using LONGLONG = std::int64_t;
// One second in REFERENCE_TIME units: 10,000,000 × 100 ns = 1 s. At 25 frames a second,
// AvgTimePerFrame is UNITS / 25 = 400,000.
inline constexpr REFERENCE_TIME UNITS = 10000000;

// Describes a stream's format. majortype and subtype name the kind of data, and formattype says
// how to read the cbFormat bytes at pbFormat. Because pbFormat comes from CoTaskMemAlloc, it must
// be freed with CoTaskMemFree. A copy of the record needs its own block, or both copies would free
// the same one.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown *pUnk;
    ULONG cbFormat;
    BYTE *pbFormat; // CoTaskMemAlloc'd
};

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};
// 88 = two 16-byte RECTs (32) + two DWORDs (8) + the 8-byte AvgTimePerFrame at offset 40 + the
// 40-byte BITMAPINFOHEADER at offset 48. A padding change would fail here at compile time.
static_assert(sizeof(VIDEOINFOHEADER) == 88);

struct TRUECOLORINFO {
    DWORD dwBitMasks[3];
    RGBQUAD bmiColors[256];
};
// Same leading fields as VIDEOINFOHEADER, followed by one storage block that can be read as a
// colour table, as three bit masks, or as both together.
struct VIDEOINFO {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
    union {
        RGBQUAD bmiColors[256];
        DWORD dwBitMasks[3];
        TRUECOLORINFO TrueColorInfo;
    };
};
// 1128 = 88 for the leading fields + 1036 for the union, whose largest member TRUECOLORINFO is 12
// + 256 × 4. That gives 1124, rounded up to a multiple of 8 because of the 64-bit AvgTimePerFrame.
static_assert(sizeof(VIDEOINFO) == 1128);

inline constexpr WORD WAVE_FORMAT_PCM = 1;
#pragma pack(push, 2)
// Packing to 2 keeps this at 2+2+4+4+2+2+2 = 18 bytes. With 4-byte alignment the trailing cbSize
// would pad it to 20 and move any bytes that follow the record.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// Media-layer result codes.
inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// Codes starting 0x0004 have the severity bit clear, so SUCCEEDED is true for them. A caller that
// must tell VFW_S_NO_MORE_ITEMS from a real answer has to compare with S_OK.
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = CORVEX_HR(0x80040200);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = CORVEX_HR(0x80040209);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = CORVEX_HR(0x8004020A);
inline constexpr HRESULT VFW_E_RUNTIME_ERROR = CORVEX_HR(0x8004020B);
inline constexpr HRESULT VFW_E_BUFFER_NOTSET = CORVEX_HR(0x8004020C);
inline constexpr HRESULT VFW_E_BUFFER_OVERFLOW = CORVEX_HR(0x8004020D);
inline constexpr HRESULT VFW_E_BADALIGN = CORVEX_HR(0x8004020E);
inline constexpr HRESULT VFW_E_ALREADY_COMMITTED = CORVEX_HR(0x8004020F);
inline constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = CORVEX_HR(0x80040210);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = CORVEX_HR(0x80040211);
inline constexpr HRESULT VFW_E_SIZENOTSET = CORVEX_HR(0x80040212);
inline constexpr HRESULT VFW_E_NOT_FOUND = CORVEX_HR(0x80040216);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = CORVEX_HR(0x80040217);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = CORVEX_HR(0x80040204);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = CORVEX_HR(0x80040207);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = CORVEX_HR(0x80040208);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = CORVEX_HR(0x8004022A);
inline constexpr HRESULT VFW_E_WRONG_STATE = CORVEX_HR(0x80040227);
inline constexpr HRESULT VFW_E_NOT_STOPPED = CORVEX_HR(0x80040224);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = CORVEX_HR(0x8004025F);
inline constexpr HRESULT VFW_E_DUPLICATE_NAME = CORVEX_HR(0x80040240);
inline constexpr HRESULT VFW_E_NO_DISPLAY_PALETTE = CORVEX_HR(0x80040248);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = CORVEX_HR(0x80040249);
inline constexpr HRESULT VFW_E_NOT_PAUSED = CORVEX_HR(0x80040225);
inline constexpr HRESULT VFW_E_TIMEOUT = CORVEX_HR(0x8004022E);
inline constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = CORVEX_HR(0x80040251);
inline constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;
inline constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

inline constexpr int MAX_PIN_NAME = 128;
inline constexpr int MAX_FILTER_NAME = 128;

// cBuffers buffers of cbBuffer bytes each, with cbAlign alignment and cbPrefix bytes before each
// buffer. CTransformInputPin::NotifyAllocator raises cBuffers and resubmits the other three values
// unchanged.
struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
};

struct IBaseFilter;
struct IFilterGraph;
struct IReferenceClock;

// The caller of QueryPinInfo owns the reference in pFilter and must Release it.
struct PIN_INFO {
    IBaseFilter *pFilter; // with a reference
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};
struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    IFilterGraph *pGraph; // with a reference, or null
};

// One buffer travelling through the graph. The Is... methods report true as S_OK, which is why
// this layer compares their results with S_OK instead of using SUCCEEDED. GetSize is the buffer's
// capacity, and GetActualDataLength is how much of it holds data.
struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE **ppBuffer) = 0;
    virtual LONG GetSize() = 0;
    // InitializeOutputSample treats only an S_OK result as "both times are set", and only then
    // copies them to the output sample.
    virtual HRESULT GetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd) = 0;
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL bIsPreroll) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG len) = 0;
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE **ppMediaType) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE *pMediaType) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL bDiscontinuity) = 0;
    virtual HRESULT GetMediaTime(LONGLONG *pStart, LONGLONG *pEnd) = 0;
    virtual HRESULT SetMediaTime(LONGLONG *pStart, LONGLONG *pEnd) = 0;
};

inline constexpr DWORD AM_GBF_NOWAIT = 4;

// A pool of samples. SetProperties asks for a pool size and fills pActual with what was granted.
// Commit comes before GetBuffer hands out samples, and each sample is returned to the pool with
// ReleaseBuffer.
struct IMemAllocator : IUnknown {
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES *pRequest, ALLOCATOR_PROPERTIES *pActual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES *pProps) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    virtual HRESULT GetBuffer(IMediaSample **ppBuffer, REFERENCE_TIME *pStart, REFERENCE_TIME *pEnd,
                              DWORD dwFlags) = 0;
    virtual HRESULT ReleaseBuffer(IMediaSample *pBuffer) = 0;
};

// Next fills up to cMediaTypes pointers and reports in pcFetched how many it filled. Each returned
// AM_MEDIA_TYPE, including its pbFormat block, then belongs to the caller.
struct IEnumMediaTypes : IUnknown {
    virtual HRESULT Next(ULONG cMediaTypes, AM_MEDIA_TYPE **ppMediaTypes, ULONG *pcFetched) = 0;
    virtual HRESULT Skip(ULONG cMediaTypes) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes **ppEnum) = 0;
};

// A filter's connection point. ConnectionMediaType fills a record the caller owns, so the caller
// frees its pbFormat. EndOfStream, BeginFlush, EndFlush and NewSegment are passed from an input
// pin to the next filter downstream, as CTransformFilter does.
struct IPin : IUnknown {
    virtual HRESULT Connect(IPin *pReceivePin, const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT ReceiveConnection(IPin *pConnector, const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT ConnectedTo(IPin **pPin) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO *pInfo) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION *pPinDir) = 0;
    virtual HRESULT QueryId(LPWSTR *Id) = 0;
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes **ppEnum) = 0;
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) = 0;
};

// The receiving side of sample transport. The upstream output pin chooses an allocator, announces
// it with NotifyAllocator, and then hands samples to Receive. bReadOnly FALSE lets the receiver
// write into those samples.
struct IMemInputPin : IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator **ppAllocator) = 0;
    virtual HRESULT NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps) = 0;
    virtual HRESULT Receive(IMediaSample *pSample) = 0;
    virtual HRESULT ReceiveMultiple(IMediaSample **pSamples, LONG nSamples, LONG *nSamplesProcessed) = 0;
    virtual HRESULT ReceiveCanBlock() = 0;
};

struct IEnumPins : IUnknown {
    virtual HRESULT Next(ULONG cPins, IPin **ppPins, ULONG *pcFetched) = 0;
    virtual HRESULT Skip(ULONG cPins) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins **ppEnum) = 0;
};

// Stop, Pause and Run move a filter between the FILTER_STATE values. Run's tStart is a
// REFERENCE_TIME on the clock given to SetSyncSource.
struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
    virtual HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE *State) = 0;
    virtual HRESULT SetSyncSource(IReferenceClock *pClock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock **pClock) = 0;
};

// FindPin looks up a pin by an Id string. CTransformFilter accepts "In" and "Out" as well as each
// pin's own name.
struct IBaseFilter : IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins **ppEnum) = 0;
    virtual HRESULT FindPin(LPCWSTR Id, IPin **ppPin) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO *pInfo) = 0;
    virtual HRESULT JoinFilterGraph(IFilterGraph *pGraph, LPCWSTR pName) = 0;
    virtual HRESULT QueryVendorInfo(LPWSTR *pVendorInfo) = 0;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG cFilters, IBaseFilter **ppFilter, ULONG *pcFetched) = 0;
    virtual HRESULT Skip(ULONG cFilters) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters **ppEnum) = 0;
};

// ConnectDirect joins exactly the two given pins. Passing pmt fixes the media type they must agree
// on.
struct IFilterGraph : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter *pFilter, LPCWSTR pName) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter *pFilter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters **ppEnum) = 0;
    virtual HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter **ppFilter) = 0;
    virtual HRESULT ConnectDirect(IPin *ppinOut, IPin *ppinIn, const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT Reconnect(IPin *ppin) = 0;
    virtual HRESULT Disconnect(IPin *ppin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;
};

// Connect joins the two pins directly, by a media type both accept; this
// layer never inserts converting filters between them.
struct IGraphBuilder : IFilterGraph {
    virtual HRESULT Connect(IPin *ppinOut, IPin *ppinIn) = 0;
    virtual HRESULT Render(IPin *ppinOut) = 0;
    virtual HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
    virtual HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                    IBaseFilter **ppFilter) = 0;
    virtual HRESULT SetLogFile(DWORD_PTR hFile) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;
};

// How filters report events to the graph.
struct IMediaEventSink : IUnknown {
    // The meaning of the two parameters depends on EventCode.
    virtual HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) = 0;
};

// SetFileName names the file the sink writes to. GetCurFile returns that name and can also fill a
// caller-owned media type.
struct IFileSinkFilter : IUnknown {
    virtual HRESULT SetFileName(LPCWSTR pszFileName, const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT GetCurFile(LPWSTR *ppszFileName, AM_MEDIA_TYPE *pmt) = 0;
};
