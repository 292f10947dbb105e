// The block structure of a GIF, as the animated picture control cuts it into
// frames: each frame (graphic control extension and image) becomes a GIF of
// its own that the picture decoder loads. Every read is checked against the
// data's size: a block that would run past the end is no block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum GifBlockKind {
    GIF_BLOCK_APPLICATION,  // 0x21 0xFF
    GIF_BLOCK_COMMENT,      // 0x21 0xFE
    GIF_BLOCK_CONTROL,      // 0x21 0xF9, graphic control extension
    GIF_BLOCK_PLAINTEXT,    // 0x21 0x01
    GIF_BLOCK_IMAGE,        // 0x2C
    GIF_BLOCK_TRAILER,      // 0x3B
    GIF_BLOCK_UNKNOWN,      // anything else: parsing stops
};

// The delay of a frame without a graphic control extension.
inline constexpr std::uint32_t GIF_NO_DELAY = 0xFFFFFFFFu;

// One frame as cut from the data: where its bytes lie and what its graphic
// control extension and image descriptor say.
struct GifFrameCut {
    std::size_t nStart = 0;   // first byte (the control extension, or the image)
    std::size_t nLength = 0;  // through the end of the image
    std::uint32_t nDelay = GIF_NO_DELAY;  // hundredths of a second
    int nDisposal = 0;        // 0..7
    int nLeft = 0, nTop = 0, nWidth = 0, nHeight = 0;
};

class CGifBlocks {
public:
    CGifBlocks(const std::uint8_t *pData, std::size_t nSize) : m_pData(pData), m_nSize(pData ? nSize : 0) {}

    // "GIF87a" or "GIF89a".
    bool IsGif() const;
    // Reads the logical screen descriptor; false when the data is no GIF or
    // too short for it.
    bool ReadHeader();
    int ScreenWidth() const { return m_nWidth; }
    int ScreenHeight() const { return m_nHeight; }
    std::size_t GlobalColorTableSize() const { return m_nGlobalTable; }
    // Offset of the first block behind the header and global colour table.
    std::size_t FirstBlock() const { return 13 + m_nGlobalTable; }

    GifBlockKind KindAt(std::size_t nOffset) const;
    // The length of the whole block at the offset; 0 for an unrecognised
    // block or one that would end beyond the data.
    std::size_t BlockLength(std::size_t nOffset) const;
    // The length of the sub-block chain at the offset (size bytes and the
    // closing 0 counted); 0 when it runs past the end.
    std::size_t SubBlockChainLength(std::size_t nOffset) const;

    // Frame counting: skips one graphic block (with its control extension
    // and the extensions before it); false when none can be skipped.
    bool SkipGraphicBlock(std::size_t &nOffset) const;
    // Cuts the next frame; false when none can be cut.
    bool CutFrame(std::size_t &nOffset, GifFrameCut &frame) const;

    int CountFrames() const;
    std::vector<GifFrameCut> CutFrames() const;
    // The frame as a GIF of its own: the header, logical screen descriptor
    // and global colour table of the data, the frame's bytes, the trailer.
    std::vector<std::uint8_t> FrameGif(const GifFrameCut &frame) const;

private:
    // Skips application and comment extensions; false at an unrecognised or
    // truncated block.
    bool SkipPlainExtensions(std::size_t &nOffset) const;
    unsigned Word(std::size_t nOffset) const { return m_pData[nOffset] | (m_pData[nOffset + 1] << 8); }

    const std::uint8_t *m_pData;
    std::size_t m_nSize;
    int m_nWidth = 0, m_nHeight = 0;
    std::size_t m_nGlobalTable = 0;
};
