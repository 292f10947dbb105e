/*
 * Walks the blocks of a GIF held in memory and cuts it into frames. ReadHeader has to run first,
 * because it sets the global colour table size that FirstBlock adds to the 13 header bytes;
 * CountFrames, CutFrames and FrameGif all start from that offset. KindAt names the block at an
 * offset from its introducer bytes, and BlockLength measures it as a fixed part plus any sub-block
 * chain. CutFrame strings blocks together into one frame, and FrameGif wraps that frame with the
 * file's own header and a trailer.
 */
#include "windows/wizard/gif_blocks.h"

#include <cstring>

namespace {

// A colour table flag in bit 7 of a packed byte: 3 x 2^(n+1) bytes follow.
std::size_t ColorTableSize(std::uint8_t packed) { return (packed & 0x80) ? 3u * (2u << (packed & 7)) : 0; }

} // namespace

bool CGifBlocks::IsGif() const {
    // Data shorter than the 6 signature bytes is never treated as a GIF.
    return m_nSize >= 6 && (std::memcmp(m_pData, "GIF87a", 6) == 0 || std::memcmp(m_pData, "GIF89a", 6) == 0);
}

bool CGifBlocks::ReadHeader() {
    // 13 bytes cover the signature plus the logical screen descriptor. Width and height are
    // little-endian words. Example: a packed byte 0xF7 at offset 10 has bit 7 set and n = 7,
    // giving 3 x 256 = 768 table bytes, so FirstBlock becomes 781.
    if (!IsGif() || m_nSize < 13) return false;
    m_nWidth = static_cast<int>(Word(6));
    m_nHeight = static_cast<int>(Word(8));
    m_nGlobalTable = ColorTableSize(m_pData[10]);
    return true;
}

GifBlockKind CGifBlocks::KindAt(std::size_t nOffset) const {
    if (nOffset >= m_nSize) return GIF_BLOCK_UNKNOWN;
    switch (m_pData[nOffset]) {
    case 0x2C: return GIF_BLOCK_IMAGE;
    case 0x3B: return GIF_BLOCK_TRAILER;
    case 0x21:
        // An extension introducer 0x21 in the last byte has no label to read, so it counts as
        // unknown.
        if (nOffset + 1 >= m_nSize) return GIF_BLOCK_UNKNOWN;
        switch (m_pData[nOffset + 1]) {
        case 0xFF: return GIF_BLOCK_APPLICATION;
        case 0xFE: return GIF_BLOCK_COMMENT;
        case 0xF9: return GIF_BLOCK_CONTROL;
        case 0x01: return GIF_BLOCK_PLAINTEXT;
        default: return GIF_BLOCK_UNKNOWN;
        }
    default: return GIF_BLOCK_UNKNOWN;
    }
}

std::size_t CGifBlocks::SubBlockChainLength(std::size_t nOffset) const {
    std::size_t n = 0;
    // Each size byte is followed by that many data bytes. Example: 3, x, x, x, 0 gives n = 4 and
    // then 5, so the result is 5. If the data bytes run past the end, the loop exits and returns
    // 0.
    while (nOffset + n < m_nSize) {
        std::size_t size = m_pData[nOffset + n];
        n += 1 + size;
        if (size == 0) return n;
    }
    return 0;  // no closing 0 before the end
}

std::size_t CGifBlocks::BlockLength(std::size_t nOffset) const {
    std::size_t fixed = 0;
    bool chain = true;
    switch (KindAt(nOffset)) {
    // Fixed parts: application 2 + size byte + 11; comment just its 2 introducer bytes; control 2
    // + size byte + 4 data bytes + terminator, with no chain after it; plain text 2 + size byte +
    // 12.
    case GIF_BLOCK_APPLICATION: fixed = 14; break;
    case GIF_BLOCK_COMMENT: fixed = 2; break;
    case GIF_BLOCK_CONTROL: fixed = 8; chain = false; break;
    case GIF_BLOCK_PLAINTEXT: fixed = 15; break;
    case GIF_BLOCK_IMAGE:
        // The image descriptor's packed byte sits at offset 9, so 10 bytes must be readable. The
        // fixed part is 10 descriptor bytes plus the LZW code-size byte, plus any local colour
        // table.
        if (nOffset + 10 > m_nSize) return 0;
        fixed = 11 + ColorTableSize(m_pData[nOffset + 9]);
        break;
    case GIF_BLOCK_TRAILER: fixed = 1; chain = false; break;
    case GIF_BLOCK_UNKNOWN: return 0;
    }
    // The check is written as a subtraction so it cannot overflow; KindAt has already ensured
    // nOffset < m_nSize.
    if (fixed > m_nSize - nOffset) return 0;
    if (!chain) return fixed;
    std::size_t sub = SubBlockChainLength(nOffset + fixed);
    return sub ? fixed + sub : 0;
}

bool CGifBlocks::SkipPlainExtensions(std::size_t &nOffset) const {
    for (;;) {
        GifBlockKind kind = KindAt(nOffset);
        // The skip stops with true at any other known block, including the trailer, and CutFrame
        // decides what to do with it.
        if (kind != GIF_BLOCK_APPLICATION && kind != GIF_BLOCK_COMMENT) return kind != GIF_BLOCK_UNKNOWN;
        std::size_t len = BlockLength(nOffset);
        if (!len) return false;
        nOffset += len;
    }
}

bool CGifBlocks::SkipGraphicBlock(std::size_t &nOffset) const {
    GifFrameCut unused;
    return CutFrame(nOffset, unused);
}

// Counting and cutting walk the blocks alike, so the frames that loading
// finds are exactly the frames it counted.
bool CGifBlocks::CutFrame(std::size_t &nOffset, GifFrameCut &frame) const {
    std::size_t at = nOffset;
    if (!SkipPlainExtensions(at)) return false;
    // The frame is reset, so values from an earlier frame never carry over; without a control
    // extension the delay stays GIF_NO_DELAY.
    frame = GifFrameCut{};
    frame.nStart = at;
    GifBlockKind kind = KindAt(at);
    if (kind == GIF_BLOCK_TRAILER) return false;
    if (kind == GIF_BLOCK_CONTROL) {
        std::size_t len = BlockLength(at);
        if (!len) return false;
        // BlockLength has already confirmed all 8 control bytes. The packed byte is at +3 and the
        // delay at +4..5; disposal comes from bits 2 to 4.
        frame.nDelay = Word(at + 4);
        frame.nDisposal = (m_pData[at + 3] >> 2) & 7;
        at += len;
        // Extensions between the control extension and its image travel
        // with the frame.
        for (;;) {
            kind = KindAt(at);
            if (kind == GIF_BLOCK_IMAGE || kind == GIF_BLOCK_PLAINTEXT) break;
            // A trailer or an unknown block between the control extension and its image ends
            // cutting.
            if (kind != GIF_BLOCK_APPLICATION && kind != GIF_BLOCK_COMMENT && kind != GIF_BLOCK_CONTROL) return false;
            std::size_t ext = BlockLength(at);
            if (!ext) return false;
            at += ext;
        }
    }
    if (kind != GIF_BLOCK_IMAGE && kind != GIF_BLOCK_PLAINTEXT) return false;
    std::size_t len = BlockLength(at);
    if (!len) return false;
    // A plain-text frame keeps zero position and size.
    if (kind == GIF_BLOCK_IMAGE) {
        frame.nLeft = static_cast<int>(Word(at + 1));
        frame.nTop = static_cast<int>(Word(at + 3));
        frame.nWidth = static_cast<int>(Word(at + 5));
        frame.nHeight = static_cast<int>(Word(at + 7));
    }
    at += len;
    // Because nLength counts from nStart, the frame includes its control extension and any
    // extensions in between.
    frame.nLength = at - frame.nStart;
    // The caller's offset moves only on success.
    nOffset = at;
    return true;
}

int CGifBlocks::CountFrames() const {
    // FirstBlock beyond the data means the global table claims more bytes than exist.
    if (m_nSize < 13 || FirstBlock() > m_nSize) return 0;
    int n = 0;
    std::size_t at = FirstBlock();
    while (SkipGraphicBlock(at)) ++n;
    return n;
}

std::vector<GifFrameCut> CGifBlocks::CutFrames() const {
    std::vector<GifFrameCut> out;
    if (m_nSize < 13 || FirstBlock() > m_nSize) return out;
    std::size_t at = FirstBlock();
    GifFrameCut frame;
    while (CutFrame(at, frame)) out.push_back(frame);
    return out;
}

std::vector<std::uint8_t> CGifBlocks::FrameGif(const GifFrameCut &frame) const {
    std::size_t head = FirstBlock();
    // These checks keep both inserts inside the data. Example: head 781 plus a 500-byte frame plus
    // the trailer makes 1282 bytes.
    if (head > m_nSize || frame.nStart > m_nSize || frame.nLength > m_nSize - frame.nStart) return {};
    std::vector<std::uint8_t> out;
    out.reserve(head + frame.nLength + 1);
    out.insert(out.end(), m_pData, m_pData + head);
    out.insert(out.end(), m_pData + frame.nStart, m_pData + frame.nStart + frame.nLength);
    out.push_back(0x3B);
    return out;
}
