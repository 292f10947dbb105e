// The recording chain's JPEG encoder: 24-bit frames (as the JPEG decoder
// hands them on, after the overlays) in, MJPEG frames out.
#pragma once

#include "windows/platform/dshow/streams.h"
#include "windows/platform/gdiplus.h"

DEFINE_GUID(CLSID_FilterJPGEncoder, 0x4a98c1de, 0xa8f8, 0x41ee, 0x85, 0xe8, 0x7a, 0x80, 0xee, 0xb0, 0xc7, 0xc0);

class CFilterJPGEncoder : public CTransformFilter {
public:
    static constexpr LONG kBuffers = 4;
    static constexpr LONG kBufferSize = 204800;
    static constexpr ULONG kQuality = 90;

    explicit CFilterJPGEncoder(HRESULT *phr);
    ~CFilterJPGEncoder() override;

    HRESULT Transform(IMediaSample *pIn, IMediaSample *pOut) override;
    HRESULT CheckInputType(const CMediaType *mtIn) override;
    HRESULT CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) override;

    // Wraps the frame in a BMP file of length + 54 bytes (the input
    // connection's bitmap header) and compresses it as JPEG into out, at most
    // outSize bytes. The JPEG's length; 0 when the frame could not be
    // wrapped, loaded or compressed.
    int EncodeFrame(const BYTE *frame, int length, BYTE *out, int outSize);
    // The file header of the BMP that wraps a frame of `length` bytes.
    static BITMAPFILEHEADER WrapperHeader(int length);

    ULONG_PTR m_gdiplusToken = 0;
};
