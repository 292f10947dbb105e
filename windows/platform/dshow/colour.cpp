// The colour space converter: RGB24 or RGB32 pictures in, RGB32 (or RGB24)
// out, same size and row order, converted a whole picture at a time.
//
// In front of the video renderer it converts nothing itself: each output
// sample holds the input picture's rows (see CMediaSample::Defer), the
// renderer paints them into its window as they are (the one pass that
// converts them), and the output's own rows are made only for a reader that
// asks for them. The input's pool has two buffers more for the pictures the
// renderer holds.
#include <atomic>
#include <cstdlib>
#include <new>

#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"

namespace {

constexpr LONG kMaxSide = 16384;

const VIDEOINFOHEADER *VideoInfo(const CMediaType *pmt)
{
    if (pmt->formattype != FORMAT_VideoInfo || pmt->cbFormat < sizeof(VIDEOINFOHEADER) || !pmt->pbFormat)
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER *>(pmt->pbFormat);
}

int BitsOf(const GUID &subtype)
{
    if (subtype == MEDIASUBTYPE_RGB24)
        return 24;
    if (subtype == MEDIASUBTYPE_RGB32)
        return 32;
    return 0;
}

bool SaneSize(const BITMAPINFOHEADER &bih)
{
    return bih.biWidth > 0 && bih.biWidth <= kMaxSide && bih.biHeight != 0 && std::labs(bih.biHeight) <= kMaxSide;
}

class CColourConverter final : public CTransformFilter {
public:
    CColourConverter() : CTransformFilter(L"Color Space Converter", nullptr, CLSID_Colour) {}

    HRESULT CheckInputType(const CMediaType *pmt) override
    {
        if (pmt->majortype != MEDIATYPE_Video || !BitsOf(pmt->subtype))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const VIDEOINFOHEADER *vih = VideoInfo(pmt);
        return vih && SaneSize(vih->bmiHeader) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT CheckTransform(const CMediaType *in, const CMediaType *out) override
    {
        if (out->majortype != MEDIATYPE_Video || !BitsOf(out->subtype))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const VIDEOINFOHEADER *vi = VideoInfo(in);
        const VIDEOINFOHEADER *vo = VideoInfo(out);
        if (!vi || !vo || vi->bmiHeader.biWidth != vo->bmiHeader.biWidth ||
            std::labs(vi->bmiHeader.biHeight) != std::labs(vo->bmiHeader.biHeight))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT GetMediaType(int iPosition, CMediaType *pmt) override
    {
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 1)
            return VFW_S_NO_MORE_ITEMS;
        const VIDEOINFOHEADER *vi = VideoInfo(&InputPin()->CurrentMediaType());
        if (!vi)
            return E_UNEXPECTED;
        int bits = iPosition == 0 ? 32 : 24;
        pmt->InitMediaType();
        pmt->SetType(&MEDIATYPE_Video);
        pmt->SetSubtype(bits == 32 ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_RGB24);
        pmt->SetFormatType(&FORMAT_VideoInfo);
        auto *vo = reinterpret_cast<VIDEOINFOHEADER *>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!vo)
            return E_OUTOFMEMORY;
        *vo = *vi;
        vo->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vo->bmiHeader.biBitCount = static_cast<WORD>(bits);
        vo->bmiHeader.biCompression = BI_RGB;
        vo->bmiHeader.biPlanes = 1;
        vo->bmiHeader.biSizeImage =
            DIBWIDTHBYTES(static_cast<DWORD>(vi->bmiHeader.biWidth), bits) * static_cast<DWORD>(std::labs(vi->bmiHeader.biHeight));
        pmt->SetSampleSize(vo->bmiHeader.biSizeImage);
        pmt->SetTemporalCompression(FALSE);
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp) override
    {
        if (!pAlloc || !pProp)
            return E_POINTER;
        const VIDEOINFOHEADER *vo = VideoInfo(&OutputPin()->CurrentMediaType());
        if (!vo)
            return E_UNEXPECTED;
        pProp->cBuffers = pProp->cBuffers > 0 ? pProp->cBuffers : 1;
        pProp->cbBuffer = static_cast<LONG>(vo->bmiHeader.biSizeImage);
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = pAlloc->SetProperties(pProp, &actual);
        if (FAILED(hr))
            return hr;
        return actual.cbBuffer < pProp->cbBuffer || actual.cBuffers < pProp->cBuffers ? E_FAIL : S_OK;
    }

    // The renderer's latest picture, and one its window may be painting.
    LONG KeptSamples() const override { return 2; }

    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin *pReceivePin) override
    {
        if (dir == PINDIR_OUTPUT)
            m_bDefer = ConnectsToRenderer(pReceivePin);
        return S_OK;
    }
    HRESULT BreakConnect(PIN_DIRECTION dir) override
    {
        if (dir == PINDIR_OUTPUT)
            m_bDefer = false;
        return S_OK;
    }

    HRESULT Transform(IMediaSample *pIn, IMediaSample *pOut) override
    {
        const VIDEOINFOHEADER *vi = VideoInfo(&InputPin()->CurrentMediaType());
        const VIDEOINFOHEADER *vo = VideoInfo(&OutputPin()->CurrentMediaType());
        if (!vi || !vo)
            return E_UNEXPECTED;
        const LONG width = vi->bmiHeader.biWidth;
        const LONG height = std::labs(vi->bmiHeader.biHeight);
        const int inBits = vi->bmiHeader.biBitCount;
        const int outBits = vo->bmiHeader.biBitCount;
        const DWORD inStride = DIBWIDTHBYTES(static_cast<DWORD>(width), inBits);
        const DWORD outStride = DIBWIDTHBYTES(static_cast<DWORD>(width), outBits);
        BYTE *src = nullptr, *dst = nullptr;
        if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst)))
            return E_UNEXPECTED;
        // A sample that holds no whole picture (a frame that did not decode)
        // is not handed on: the renderer keeps the last good picture.
        const std::size_t need = static_cast<std::size_t>(inStride) * (height - 1) +
                                 static_cast<std::size_t>(width) * (inBits / 8);
        if (pIn->GetActualDataLength() < 0 || static_cast<std::size_t>(pIn->GetActualDataLength()) < need)
            return S_FALSE;
        if (static_cast<std::size_t>(pOut->GetSize()) < static_cast<std::size_t>(outStride) * height)
            return E_UNEXPECTED;
        // Rows are converted in bulk; a negative height turns the picture
        // over when the two row orders differ.
        const bool flip = (vi->bmiHeader.biHeight > 0) != (vo->bmiHeader.biHeight > 0);
        const RowConversion how{static_cast<int>(width), static_cast<int>(flip ? -height : height),
                                static_cast<int>(inStride), static_cast<int>(outStride), inBits, outBits};
        auto *out = dynamic_cast<CMediaSample *>(pOut);
        if (m_bDefer && out)
            out->Defer(pIn, how);
        else
            ConvertRows(src, dst, how);
        pOut->SetActualDataLength(static_cast<LONG>(outStride * height));
        return S_OK;
    }

private:
    static bool ConnectsToRenderer(IPin *pin)
    {
        PIN_INFO info{};
        if (!pin || FAILED(pin->QueryPinInfo(&info)) || !info.pFilter)
            return false;
        CLSID clsid{};
        const bool renderer = SUCCEEDED(info.pFilter->GetClassID(&clsid)) && clsid == CLSID_VideoRenderer;
        info.pFilter->Release();
        return renderer;
    }

    std::atomic<bool> m_bDefer{false};
};

} // namespace

namespace corvex::dshow {

HRESULT CreateColourConverter(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CColourConverter, riid, ppv); }

} // namespace corvex::dshow
