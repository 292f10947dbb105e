// JPEG decoder filter: each frame is loaded as a GDI+ image and written out
// as a BMP into memory, whose pixel rows become the output frame.
#include "windows/viewer/filter_jpg_decoder.h"

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/gfx/image.h"
#include "windows/viewer/image_encoders.h"

// Global memory blocks holding a BMP file's two headers and then a frame's
// rows, by the address where their rows start.
class CFrameBlocks {
public:
    static constexpr std::size_t kHeaders = 54;

    // The block whose rows start at `rows`; null when there is none.
    HGLOBAL Find(const BYTE *rows)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &[start, block] : m_blocks)
            if (start == rows)
                return block;
        return nullptr;
    }
    // A locked block with `rowBytes` bytes after the headers; null without
    // memory.
    HGLOBAL Make(std::size_t rowBytes, BYTE **rows)
    {
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, kHeaders + rowBytes);
        BYTE *base = block ? static_cast<BYTE *>(GlobalLock(block)) : nullptr;
        if (!base) {
            if (block)
                GlobalFree(block);
            return nullptr;
        }
        *rows = base + kHeaders;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.emplace_back(*rows, block);
        return block;
    }
    void Free(HGLOBAL block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::erase_if(m_blocks, [block](const auto &entry) { return entry.second == block; });
        }
        GlobalUnlock(block);
        GlobalFree(block);
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<const BYTE *, HGLOBAL>> m_blocks;
};

namespace {

constexpr LONG kMaxSide = 16384;

// The decoder's output pool: each buffer is the rows part of a BMP block,
// so that the frame that GDI+ saves into the block as a BMP is already in
// the output sample and is not copied out of the block.
class CFrameBlockPool final : public CMemAllocator {
public:
    explicit CFrameBlockPool(std::shared_ptr<CFrameBlocks> blocks)
        : CMemAllocator(L"Frame block pool", nullptr, nullptr), m_blocks(std::move(blocks))
    {
    }

protected:
    BufferMemory AllocBufferMemory(std::size_t bytes) override
    {
        BYTE *rows = nullptr;
        HGLOBAL block = m_blocks->Make(bytes, &rows);
        if (!block)
            return nullptr;
        return BufferMemory(rows, [blocks = m_blocks, block](BYTE *) { blocks->Free(block); });
    }

private:
    std::shared_ptr<CFrameBlocks> m_blocks;
};

// The decoder's output pin offers its pool of BMP blocks first; a
// downstream pin that refuses it (or wants a prefix or an alignment, which
// the rows right after the headers cannot give) gets the usual choice.
class CJpgOutputPin final : public CTransformOutputPin {
public:
    CJpgOutputPin(CFilterJPGDecoder *filter, HRESULT *phr)
        : CTransformOutputPin(L"Transform output pin", filter, phr, L"XForm Out"), m_decoder(filter)
    {
    }

    HRESULT DecideAllocator(IMemInputPin *pPin, IMemAllocator **ppAlloc) override
    {
        if (!pPin || !ppAlloc)
            return E_POINTER;
        *ppAlloc = nullptr;
        ALLOCATOR_PROPERTIES prop{};
        pPin->GetAllocatorRequirements(&prop);
        if (prop.cbPrefix == 0 && prop.cbAlign <= 1 && m_decoder->m_pFrameBlocks) {
            prop.cbAlign = 1;
            IMemAllocator *pool = new (std::nothrow) CFrameBlockPool(m_decoder->m_pFrameBlocks);
            if (pool) {
                pool->AddRef();
                if (SUCCEEDED(DecideBufferSize(pool, &prop)) && SUCCEEDED(pPin->NotifyAllocator(pool, FALSE))) {
                    *ppAlloc = pool;
                    return S_OK;
                }
                pool->Release();
            }
        }
        return CTransformOutputPin::DecideAllocator(pPin, ppAlloc);
    }

private:
    CFilterJPGDecoder *m_decoder;
};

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

CFilterJPGDecoder::CFilterJPGDecoder(HRESULT *phr)
    : CTransformFilter(nullptr, nullptr, CLSID_FilterJPGDecoder),
      m_pFrameBlocks(std::shared_ptr<CFrameBlocks>(new (std::nothrow) CFrameBlocks))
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

void CFilterJPGDecoder::CreatePins()
{
    HRESULT hr = S_OK;
    m_pInput = new CTransformInputPin(L"Transform input pin", this, &hr, L"XForm In");
    m_pOutput = new CJpgOutputPin(this, &hr);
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
    // The picture size is read from the JPEG's header first: a frame that is
    // no JPEG, or one of another size than the connection's (whatever it
    // declares, up to 65535 x 65535), is refused before anything is
    // allocated or decoded.
    int jpegWidth = 0, jpegHeight = 0;
    if (frameBytes > static_cast<std::size_t>(outSize) ||
        !corvex::gfx::JpegDimensions({jpeg, static_cast<std::size_t>(length)}, jpegWidth, jpegHeight) ||
        jpegWidth != width || jpegHeight != height)
        return 0;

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

    // An output buffer of our pool is the rows part of its own BMP block.
    HGLOBAL hBmp = m_pFrameBlocks ? m_pFrameBlocks->Find(out) : nullptr;
    if (!hBmp) {
        const std::size_t bmpBytes = frameBytes + 54;
        if (m_hBmp && m_bmpBytes != bmpBytes) {
            GlobalFree(m_hBmp);
            m_hBmp = nullptr;
        }
        if (!m_hBmp) {
            m_hBmp = GlobalAlloc(GMEM_FIXED, bmpBytes);
            m_bmpBytes = m_hBmp ? bmpBytes : 0;
        }
        hBmp = m_hBmp;
    }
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
    // The picture is of the connection's size (its header said so above). A
    // failed load or save hands on no picture rather than whatever the block
    // holds.
    if (image && image->GetLastStatus() == Gdiplus::Ok && viewer_image::FindEncoder(L"image/bmp", &bmpEncoder) &&
        image->Save(bmpStream, &bmpEncoder, nullptr) == Gdiplus::Ok) {
        if (out != bmpBlock + 54) // else the rows are in the output already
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
