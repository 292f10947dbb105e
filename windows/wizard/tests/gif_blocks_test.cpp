// The GIF block parser over crafted byte arrays, and the animated picture
// control's loading over the same bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/gfx/gif_encode.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "windows/platform/winbase.h"
#include "windows/wizard/gif_blocks.h"
#include "windows/wizard/picture_ex.h"

using namespace corvex;
using Bytes = std::vector<std::uint8_t>;

namespace {

gfx::Surface Square(int w, int h, gfx::Color c) {
    gfx::Surface s(w, h);
    gfx::Fill(gfx::Canvas::Of(s), s.Bounds(), c);
    return s;
}

const gfx::Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

// n frames of 30 x 29, each a 10 x 10 square moved 2 pixels on, 10/100 s.
Bytes Animation(int n, int delay = 10, int disposal = 0) {
    // Static, because each frame spec holds the address of this surface rather than a copy, so it
    // must outlive every EncodeGif call; one surface serves all frames.
    static gfx::Surface red = Square(10, 10, kRed);
    std::vector<gfx::GifFrameSpec> frames;
    // Places frame i at (i*2 % 20, i % 19): frame 3 at (6, 3), frame 11 at (2, 11). The largest
    // offsets, 18 and 18, still keep the 10 x 10 square inside the 30 x 29 screen.
    for (int i = 0; i < n; ++i) frames.push_back({&red, {i * 2 % 20, i % 19}, delay, disposal, true});
    return gfx::EncodeGif({30, 29}, frames);
}

// The offset of the block after the first frame's image (the start of the
// second frame's control extension).
std::size_t SecondFrame(const Bytes &gif) {
    CGifBlocks b(gif.data(), gif.size());
    EXPECT_TRUE(b.ReadHeader());
    // SkipGraphicBlock moves `at` past the first frame's control extension and its image, so it
    // ends on the second frame's first byte. A failure is reported through EXPECT_TRUE, but the
    // offset is returned anyway.
    std::size_t at = b.FirstBlock();
    EXPECT_TRUE(b.SkipGraphicBlock(at));
    return at;
}

int Frames(const Bytes &gif) {
    CGifBlocks b(gif.data(), gif.size());
    // -1 keeps a header that fails to read apart from a valid header that has zero frames.
    return b.ReadHeader() ? b.CountFrames() : -1;
}

} // namespace

TEST(GifBlocks, TwelveFramesWithTheirDelaysDisposalsAndPlaces) {
    Bytes gif = Animation(12, 10, 2);
    CGifBlocks b(gif.data(), gif.size());
    ASSERT_TRUE(b.ReadHeader());
    EXPECT_EQ(b.ScreenWidth(), 30);
    EXPECT_EQ(b.ScreenHeight(), 29);
    // A global table of 768 bytes is 256 colours of three bytes each.
    EXPECT_EQ(b.GlobalColorTableSize(), 768u);
    EXPECT_EQ(b.CountFrames(), 12);
    auto frames = b.CutFrames();
    ASSERT_EQ(frames.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        const GifFrameCut &f = frames[static_cast<std::size_t>(i)];
        EXPECT_EQ(f.nDelay, 10u);
        EXPECT_EQ(f.nDisposal, 2);
        EXPECT_EQ(f.nLeft, i * 2 % 20);
        EXPECT_EQ(f.nTop, i % 19);
        EXPECT_EQ(f.nWidth, 10);
        EXPECT_EQ(f.nHeight, 10);
        // 0x21 0xF9 opens a graphic control extension, so every cut starts at its frame's control
        // extension and not at the image descriptor.
        EXPECT_EQ(gif[f.nStart], 0x21);
        EXPECT_EQ(gif[f.nStart + 1], 0xF9);
        // Each frame is a GIF of its own that a decoder reads.
        Bytes one = b.FrameGif(f);
        // The single-frame GIF is the 13 bytes of signature and screen descriptor, the 768-byte
        // table, the frame's own bytes and one trailer byte, 0x3B.
        ASSERT_EQ(one.size(), 13 + 768 + f.nLength + 1);
        EXPECT_EQ(one.back(), 0x3B);
        EXPECT_EQ(std::memcmp(one.data(), gif.data(), 13 + 768), 0);
        EXPECT_TRUE(gfx::DecodeGif(one).Valid());
    }
}

TEST(GifBlocks, HostileAndOddInputs) {
    Bytes three = Animation(3);
    std::size_t second = SecondFrame(three);
    // Signature, screen descriptor and global table of the three-frame animation, with no blocks
    // after them; the cases below append their own tails to it.
    Bytes header(three.begin(), three.begin() + 13 + 768);

    struct Case {
        const char *name;
        Bytes data;
        int frames;  // -1: not read as a GIF
    };
    auto with = [](Bytes b, std::initializer_list<std::uint8_t> tail) {
        b.insert(b.end(), tail);
        return b;
    };
    Bytes noGce = header;  // an image without control extension
    {
        Bytes one = Animation(1);
        CGifBlocks b(one.data(), one.size());
        b.ReadHeader();
        GifFrameCut f = b.CutFrames().at(0);
        // Skips the first 8 bytes of the cut, which are the control extension (0x21, 0xF9, length
        // 4, four data bytes, terminator 0). What remains starts at the image descriptor and runs
        // to the frame's end.
        noGce.insert(noGce.end(), one.begin() + static_cast<long>(f.nStart) + 8, one.begin() + static_cast<long>(f.nStart + f.nLength));
        noGce.push_back(0x3B);
    }
    // An expected count of -1 means ReadHeader must fail. An expected 0 means the header reads,
    // but no complete frame follows it, even when the claimed table or later blocks run past the
    // data.
    std::vector<Case> cases = {
        {"empty", {}, -1},
        {"not a GIF", {'G', 'I', 'F', '8', '8', 'a', 30, 0, 29, 0, 0, 0, 0, 0x3B}, -1},
        {"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0}, -1},
        {"signature only", {'G', 'I', 'F', '8', '9', 'a'}, -1},
        {"header cut in the screen descriptor", {'G', 'I', 'F', '8', '7', 'a', 30, 0, 29, 0, 0x80}, -1},
        {"no frames: trailer at once", with(header, {0x3B}), 0},
        {"no frames: nothing after the table", header, 0},
        {"global table claimed past the end", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0}, 0},
        {"unrecognised block", with(header, {0x99, 0, 0}), 0},
        {"unrecognised extension label", with(header, {0x21, 0x02, 0, 0x3B}), 0},
        {"extension label past the end", with(header, {0x21}), 0},
        {"control extension cut", with(header, {0x21, 0xF9, 4, 0}), 0},
        {"control extension, then the trailer", with(header, {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x3B}), 0},
        {"image descriptor cut", with(header, {0x2C, 0, 0, 0, 0}), 0},
        {"image with a local table past the end", with(header, {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87, 2, 1, 0, 0}), 0},
        {"sub-blocks without closing 0", with(header, {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 200, 1, 2}), 0},
        {"comment without end", with(header, {0x21, 0xFE, 5, 'a', 'b'}), 0},
        {"one image without control extension", noGce, 1},
        {"three frames, cut in the third",
         Bytes(three.begin(), three.begin() + static_cast<long>(second + (three.size() - second) * 3 / 4)), 2},
        {"three frames, cut in the first", Bytes(three.begin(), three.begin() + static_cast<long>(second - 5)), 0},
        {"three frames, trailer dropped", Bytes(three.begin(), three.end() - 1), 3},
        {"three frames, garbage after the first",
         [&] {
             // Only the first frame is kept, then an unknown block byte and a control extension
             // cut after its label; counting must stop there at 1.
             Bytes b(three.begin(), three.begin() + static_cast<long>(second));
             b.insert(b.end(), {0x00, 0x21, 0xF9});
             return b;
         }(),
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frames(c.data), c.frames);
        CGifBlocks b(c.data.data(), c.data.size());
        if (b.ReadHeader()) {
            for (const GifFrameCut &f : b.CutFrames()) {
                // Whatever the input, every cut must lie inside the data, so FrameGif never copies
                // past the end.
                EXPECT_LE(f.nStart + f.nLength, c.data.size());
            }
        }
    }
}

TEST(GifBlocks, ExtensionsBetweenTheControlExtensionAndItsImageTravelWithTheFrame) {
    Bytes two = Animation(2, 7, 3);
    std::size_t second = SecondFrame(two);
    // A comment behind the second frame's control extension.
    Bytes b = two;
    // Inserted at second + 8, right after the second frame's 8-byte control extension and before
    // its image descriptor: a comment extension (0x21 0xFE) with one 3-byte sub-block and its 0
    // terminator.
    b.insert(b.begin() + static_cast<long>(second + 8), {0x21, 0xFE, 3, 'h', 'i', '!', 0});
    CGifBlocks g(b.data(), b.size());
    ASSERT_TRUE(g.ReadHeader());
    auto frames = g.CutFrames();
    ASSERT_EQ(frames.size(), 2u);
    // The frame still starts at its control extension, and its delay of 7 and disposal of 3 come
    // from that extension despite the comment in between.
    EXPECT_EQ(frames[1].nStart, second);
    EXPECT_EQ(frames[1].nDelay, 7u);
    EXPECT_EQ(frames[1].nDisposal, 3);
    EXPECT_EQ(frames[1].nWidth, 10);
    EXPECT_TRUE(gfx::DecodeGif(g.FrameGif(frames[1])).Valid());
}

// --- loading into the animated picture control ---

namespace {

struct Loaded {
    // Copies the bytes into a movable global memory block, because LoadFromMemory takes an
    // HGLOBAL. Empty input still gets a 1-byte block, while the size passed on stays 0.
    explicit Loaded(const Bytes &bytes) {
        block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
        if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        ok = pic.LoadFromMemory(block, static_cast<DWORD>(bytes.size()));
    }
    ~Loaded() { GlobalFree(block); }
    CPictureEx pic;
    HGLOBAL block;
    BOOL ok;
};

} // namespace

TEST(PictureEx, LoadsFramesOrAStillPictureOrNothing) {
    {
        Loaded l(Animation(12));
        ASSERT_TRUE(l.ok);
        EXPECT_TRUE(l.pic.IsGIF());
        EXPECT_EQ(l.pic.GetFrameCount(), 12);
        EXPECT_EQ(l.pic.GetPictureSize().cx, 30);
        EXPECT_EQ(l.pic.GetPictureSize().cy, 29);
        // Frame 3's offset is 3 * 2 % 20 = 6, as placed by Animation.
        EXPECT_EQ(l.pic.GetFrame(3).m_frameOffset.cx, 6);
        EXPECT_EQ(l.pic.GetFrame(3).m_frameSize.cy, 10);
    }
    {
        Loaded l(Animation(1));  // one frame: a still picture, no thread
        ASSERT_TRUE(l.ok);
        // A one-frame GIF yields no frame list but a still picture. Play then succeeds without
        // starting a thread.
        EXPECT_EQ(l.pic.GetFrameCount(), 0);
        EXPECT_TRUE(l.pic.HasStillPicture());
        EXPECT_TRUE(l.pic.Play());
        EXPECT_EQ(l.pic.GetThreadHandle(), nullptr);
    }
    {
        gfx::Surface s = Square(17, 9, kGreen);
        Loaded l(gfx::EncodePng(s));  // not a GIF: still, measured through HIMETRIC
        ASSERT_TRUE(l.ok);
        EXPECT_FALSE(l.pic.IsGIF());
        EXPECT_EQ(l.pic.GetPictureSize().cx, 17);
        EXPECT_EQ(l.pic.GetPictureSize().cy, 9);
    }
    // Empty data, a bare GIF signature and bytes of no image format must all fail to load and
    // leave the control unprepared and unplayable.
    for (const Bytes &bad : {Bytes{}, Bytes{'G', 'I', 'F', '8', '9', 'a'}, Bytes{'n', 'o', 'p', 'e', '!', '!', 1, 2, 3}}) {
        Loaded l(bad);
        EXPECT_FALSE(l.ok);
        EXPECT_FALSE(l.pic.IsPrepared());
        EXPECT_FALSE(l.pic.Play());
    }
    {
        // Blocks running past the end: the frames before that point only.
        Bytes three = Animation(3);
        std::size_t second = SecondFrame(three);
        // Same cut as the hostile case inside the third frame: the control keeps the two frames
        // that precede the cut.
        Bytes cut(three.begin(), three.begin() + static_cast<long>(second + (three.size() - second) * 3 / 4));
        Loaded l(cut);
        ASSERT_TRUE(l.ok);
        EXPECT_EQ(l.pic.GetFrameCount(), 2);
    }
}

TEST(PictureEx, FrameWaits) {
    // Delays are in hundredths of a second: 5 gives 50 ms and 50 gives 500 ms, while 0 and 3 both
    // give 100 ms instead of 0 and 30.
    EXPECT_EQ(CPictureEx::FrameWaitMs(3), 100u);
    EXPECT_EQ(CPictureEx::FrameWaitMs(0), 100u);
    EXPECT_EQ(CPictureEx::FrameWaitMs(5), 50u);
    EXPECT_EQ(CPictureEx::FrameWaitMs(10), 100u);
    EXPECT_EQ(CPictureEx::FrameWaitMs(50), 500u);
    // A frame without a graphic control extension plays 100 ms instead of
    // holding the animation forever.
    EXPECT_EQ(CPictureEx::FrameWaitMs(GIF_NO_DELAY), 100u);
}
