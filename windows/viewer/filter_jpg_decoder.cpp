// JPEG decoder filter: each frame is loaded as a GDI+ image and written out
// as a BMP into memory, whose pixel rows become the output frame.
#include "windows/viewer/filter_jpg_decoder.h"

#include <cstdlib>
#include <cwchar>
#include <memory>

#include "windows/viewer/image_encoders.h"

namespace {

constexpr LONG kMaxSide = 16384;

bool FrameSize(const CMediaType &mt, LONG *width, LONG *height)
{
    if (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat)
        return false;
    const auto *vih = reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat);
    const LONG w = vih->bmiHeader.biWidth;
    const LONG h = std::labs(vih->bmiHeader.biHeight);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    *width = w;
    *height = h;
    return true;
}

} // namespace

CFilterJPGDecoder::CFilterJPGDecoder(HRESULT *phr) : CTransformFilter(nullptr, nullptr, CLSID_FilterJPGDecoder)
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
    if (phr)
        *phr = S_OK;
}

CFilterJPGDecoder::~CFilterJPGDecoder()
{
    if (m_hBmp)
        GlobalFree(m_hBmp);
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

HRESULT CFilterJPGDecoder::CheckInputType(const CMediaType *mtIn)
{
    if (!mtIn)
        return E_POINTER;
    return mtIn->majortype == MEDIATYPE_Video && mtIn->subtype == MEDIASUBTYPE_MJPG ? S_OK : E_INVALIDARG;
}

HRESULT CFilterJPGDecoder::CheckTransform(const CMediaType *, const CMediaType *) { return S_OK; }

HRESULT CFilterJPGDecoder::GetMediaType(int iPosition, CMediaType *pMediaType)
{
    if (!pMediaType)
        return E_POINTER;
    if (iPosition != 0)
        return E_INVALIDARG;
    if (!InputPin()->IsConnected())
        return E_FAIL;
    const CMediaType &in = InputPin()->CurrentMediaType();
    if (!in.pbFormat || in.cbFormat < sizeof(VIDEOINFOHEADER))
        return E_OUTOFMEMORY;
    LONG width = 0, height = 0;
    if (!FrameSize(in, &width, &height))
        return E_FAIL; // no usable picture size on the input
    *pMediaType = in;
    if (!pMediaType->pbFormat)
        return E_OUTOFMEMORY;
    auto *vih = reinterpret_cast<VIDEOINFOHEADER *>(pMediaType->pbFormat);
    vih->bmiHeader.biCompression = BI_RGB;
    vih->bmiHeader.biBitCount = 24;
    pMediaType->SetType(&MEDIATYPE_Video);
    pMediaType->SetSubtype(&MEDIASUBTYPE_RGB24);
    pMediaType->SetSampleSize(static_cast<ULONG>(width * height * 4));
    pMediaType->SetFormatType(&FORMAT_VideoInfo);
    return S_OK;
}

HRESULT CFilterJPGDecoder::DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp)
{
    if (!pAlloc || !pProp)
        return E_POINTER;
    if (!InputPin()->IsConnected())
        return E_FAIL;
    LONG width = 0, height = 0;
    if (!FrameSize(InputPin()->CurrentMediaType(), &width, &height))
        return E_FAIL;
    pProp->cBuffers = 1;
    pProp->cbBuffer = width * height * 4;
    m_nWidth = width;
    m_nHeight = height;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < pProp->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CFilterJPGDecoder::Transform(IMediaSample *pIn, IMediaSample *pOut)
{
    BYTE *src = nullptr;
    HRESULT hr = pIn->GetPointer(&src);
    if (FAILED(hr))
        return hr;
    const LONG length = pIn->GetActualDataLength();
    BYTE *dst = nullptr;
    hr = pOut->GetPointer(&dst);
    if (FAILED(hr))
        return hr;
    const LONG size = pOut->GetSize();
    const int produced = DecodeFrame(src, length, dst, size);
    pOut->SetActualDataLength(produced);
    pOut->SetSyncPoint(TRUE);
    return S_OK;
}

int CFilterJPGDecoder::DecodeFrame(const BYTE *jpeg, int length, BYTE *out, int outSize)
{
    if (!jpeg || length <= 0 || !out || outSize <= 0)
        return 0;
    const LONG width = m_nWidth;
    const LONG height = m_nHeight;
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 4;

    HGLOBAL hJpeg = GlobalAlloc(GMEM_FIXED, static_cast<std::size_t>(length));
    if (!hJpeg)
        return 0;
    BYTE *jpegBlock = static_cast<BYTE *>(GlobalLock(hJpeg));
    IStream *jpegStream = nullptr;
    if (!jpegBlock || FAILED(CreateStreamOnHGlobal(hJpeg, FALSE, &jpegStream))) {
        GlobalFree(hJpeg);
        return 0;
    }
    std::memcpy(jpegBlock, jpeg, static_cast<std::size_t>(length));

    const std::size_t bmpBytes = frameBytes + 54;
    if (m_hBmp && m_bmpBytes != bmpBytes) {
        GlobalFree(m_hBmp);
        m_hBmp = nullptr;
    }
    if (!m_hBmp) {
        m_hBmp = GlobalAlloc(GMEM_FIXED, bmpBytes);
        m_bmpBytes = m_hBmp ? bmpBytes : 0;
    }
    HGLOBAL hBmp = m_hBmp;
    BYTE *bmpBlock = hBmp ? static_cast<BYTE *>(GlobalLock(hBmp)) : nullptr;
    IStream *bmpStream = nullptr;
    if (!bmpBlock || FAILED(CreateStreamOnHGlobal(hBmp, FALSE, &bmpStream))) {
        if (bmpBlock)
            GlobalUnlock(hBmp);
        jpegStream->Release();
        GlobalUnlock(hJpeg);
        GlobalFree(hJpeg);
        return 0;
    }

    int produced = 0;
    Gdiplus::Image *image = Gdiplus::Image::FromStream(jpegStream);
    CLSID bmpEncoder;
    // Only a picture of the connection's size fills the frame: anything else
    // (a failed load, another size, a failed save) hands on no picture
    // rather than whatever the block holds.
    if (image && image->GetLastStatus() == Gdiplus::Ok && frameBytes <= static_cast<std::size_t>(outSize) &&
        image->GetWidth() == static_cast<UINT>(width) &&
        image->GetHeight() == static_cast<UINT>(height) && viewer_image::FindEncoder(L"image/bmp", &bmpEncoder) &&
        image->Save(bmpStream, &bmpEncoder, nullptr) == Gdiplus::Ok) {
        std::memcpy(out, bmpBlock + 54, frameBytes);
        produced = static_cast<int>(frameBytes);
    }
    delete image;
    bmpStream->Release();
    jpegStream->Release();
    GlobalUnlock(hBmp);
    GlobalUnlock(hJpeg);
    GlobalFree(hJpeg);
    return produced;
}
