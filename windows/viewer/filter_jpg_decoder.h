// The live chain's JPEG decoder: camera JPEG frames in, bottom-up 24-bit
// BGR frames out, in samples of width × height × 4 bytes.
#pragma once

#include <cstddef>
#include <memory>

#include "windows/platform/dshow/streams.h"
#include "windows/platform/gdiplus.h"

DEFINE_GUID(CLSID_FilterJPGDecoder, 0x9ffe6c6f, 0x520b, 0x4e5a, 0xaf, 0xa4, 0x50, 0x25, 0x58, 0xeb, 0xa2, 0xc6);

class CFrameBlocks;

class CFilterJPGDecoder : public CTransformFilter {
public:
    explicit CFilterJPGDecoder(HRESULT *phr);
    ~CFilterJPGDecoder() override;

    HRESULT Transform(IMediaSample *pIn, IMediaSample *pOut) override;
    HRESULT CheckInputType(const CMediaType *mtIn) override;
    HRESULT CheckTransform(const CMediaType *mtIn, const CMediaType *mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator *pAlloc, ALLOCATOR_PROPERTIES *pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType *pMediaType) override;

    // width × height × 4 when the JPEG decoded into a picture of the
    // decoder's frame size; 0 otherwise, and then nothing of the output is
    // to be read.
    int DecodeFrame(const BYTE *jpeg, int length, BYTE *out, int outSize);

    ULONG_PTR m_gdiplusToken = 0;
    // The BMP block the frames are saved into when the output buffer is not
    // one of the blocks below, kept from frame to frame while the frame
    // size holds (a fresh multi-megabyte block per frame costs more than the
    // decode at 720p).
    HGLOBAL m_hBmp = nullptr;
    std::size_t m_bmpBytes = 0;
    LONG m_nWidth = 640;
    LONG m_nHeight = 480;
    // The BMP blocks that the output pool's buffers are the pixel rows of
    // (see the output pin): a frame saved into such a block is in its
    // sample already.
    std::shared_ptr<CFrameBlocks> m_pFrameBlocks;

protected:
    void CreatePins() override;
};
