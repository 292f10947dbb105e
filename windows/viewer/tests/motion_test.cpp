// Motion-region filter: pass-through with the wizard's settings, and the
// grid and cell marks where the region editor draws them.
#include <gtest/gtest.h>

#include <algorithm>

#include "windows/viewer/motion_detection.h"
#include "windows/viewer/tests/graph_test_support.h"

using namespace testsupport;

namespace {

// Samples of a given buffer size, as the decoder's allocator makes them.
struct Frames {
    IMemAllocator *allocator = nullptr;
    explicit Frames(LONG size)
    {
        CMemAllocator::Create(&allocator);
        ALLOCATOR_PROPERTIES req{2, size, 1, 0}, got{};
        allocator->SetProperties(&req, &got);
        allocator->Commit();
    }
    ~Frames()
    {
        allocator->Decommit();
        allocator->Release();
    }
    // A sample filled with a dark grey.
    IMediaSample *Next()
    {
        IMediaSample *s = nullptr;
        allocator->GetBuffer(&s, nullptr, nullptr, 0);
        BYTE *p = nullptr;
        s->GetPointer(&p);
        std::memset(p, 0x20, static_cast<std::size_t>(s->GetSize()));
        s->SetActualDataLength(s->GetSize());
        return s;
    }
};

std::vector<BYTE> Bytes(IMediaSample *s)
{
    BYTE *p = nullptr;
    s->GetPointer(&p);
    return std::vector<BYTE>(p, p + s->GetSize());
}

const BYTE *Pixel(const std::vector<BYTE> &f, int width, int x, int memoryRow)
{
    return &f[(static_cast<std::size_t>(memoryRow) * width + x) * 3];
}
bool IsWhite(const BYTE *p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
bool IsBlue(const BYTE *p) { return p[0] == 255 && p[1] == 0 && p[2] == 0; }
bool IsGrey(const BYTE *p) { return p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x20; }

// The second frame after enabling (the first only sizes the buffers).
std::vector<BYTE> DrawnFrame(CMotionDetection *m, LONG size)
{
    Frames frames(size);
    IMediaSample *first = frames.Next();
    EXPECT_EQ(m->Transform(first), S_OK);
    std::vector<BYTE> untouched = Bytes(first);
    first->Release();
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](BYTE b) { return b == 0x20; }));
    IMediaSample *second = frames.Next();
    EXPECT_EQ(m->Transform(second), S_OK);
    std::vector<BYTE> drawn = Bytes(second);
    second->Release();
    return drawn;
}

} // namespace

TEST(MotionRegion, PassesFramesUntouchedUnlessEditing)
{
    HRESULT hr;
    struct Case {
        int enabled, edit;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}};
    for (const Case &c : cases) {
        Ref<CMotionDetection> m(new CMotionDetection(&hr));
        m->m_bEnabled = c.enabled;
        m->m_bEditMode = c.edit;
        m->m_nRegion[0] = 1;
        Frames frames(1228800);
        for (int n = 0; n < 3; ++n) {
            IMediaSample *s = frames.Next();
            EXPECT_EQ(m->Transform(s), S_OK);
            std::vector<BYTE> b = Bytes(s);
            EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](BYTE v) { return v == 0x20; }))
                << c.enabled << c.edit << n;
            s->Release();
        }
    }
}

TEST(MotionRegion, GridLinesForBothSizes)
{
    struct Case {
        int width, height;
    } cases[] = {{640, 480}, {320, 240}};
    for (const Case &c : cases) {
        HRESULT hr;
        Ref<CMotionDetection> m(new CMotionDetection(&hr));
        m->m_bEnabled = 1;
        m->m_bEditMode = 1;
        std::vector<BYTE> f = DrawnFrame(m.get(), c.width * c.height * 4);
        const int cw = c.width / 5, ch = c.height / 5;
        for (int k = 1; k <= 4; ++k) {
            for (int x : {0, c.width / 3, c.width - 1})
                EXPECT_TRUE(IsWhite(Pixel(f, c.width, x, k * ch))) << c.width << " row " << k * ch << " x " << x;
            for (int y : {1, c.height / 3, c.height - 1})
                EXPECT_TRUE(IsWhite(Pixel(f, c.width, k * cw, y))) << c.width << " column " << k * cw << " y " << y;
            EXPECT_TRUE(IsGrey(Pixel(f, c.width, 3, k * ch + 1)));
        }
        EXPECT_TRUE(IsGrey(Pixel(f, c.width, cw, 0))); // the vertical lines start at memory row 1
    }
}

TEST(MotionRegion, MarkedCellsAtTheTopLeftAndBottomRight)
{
    HRESULT hr;
    Ref<CMotionDetection> m(new CMotionDetection(&hr));
    m->m_bEnabled = 1;
    m->m_bEditMode = 1;
    m->m_nRegion[0] = 1;
    m->m_nRegion[24] = 1;
    m->m_nRegion[12] = 2; // only exactly 1 marks a cell
    std::vector<BYTE> f = DrawnFrame(m.get(), 1228800);
    // Cell 0: outline from (1, 479) to (127, 385), diagonals, middle lines.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 479}, {127, 479}, {1, 385}, {127, 385}, {64, 450},
                                                        {20, 432}, {100, 432}, {64, 400}})
        EXPECT_TRUE(IsBlue(Pixel(f, 640, x, y))) << x << "," << y;
    EXPECT_TRUE(IsGrey(Pixel(f, 640, 0, 479)));
    // Cell 24: from (513, 95) to (639, 1).
    for (auto [x, y] : std::vector<std::pair<int, int>>{{513, 95}, {639, 95}, {513, 1}, {639, 1}, {576, 48}})
        EXPECT_TRUE(IsBlue(Pixel(f, 640, x, y))) << x << "," << y;
    // Cell 12 (flag 2) is left alone: its centre stays grey.
    EXPECT_TRUE(IsGrey(Pixel(f, 640, 320, 240 - 10)));
    // Grid lines cross the marks: drawn after them.
    EXPECT_TRUE(IsWhite(Pixel(f, 640, 128, 432)));
}

TEST(MotionRegion, OtherSizesAreNeverDrawnOn)
{
    HRESULT hr;
    Ref<CMotionDetection> m(new CMotionDetection(&hr));
    m->m_bEnabled = 1;
    m->m_bEditMode = 1;
    {
        // 1280 x 720: sized, but never drawn on.
        Frames frames(1280 * 720 * 4);
        for (int n = 0; n < 3; ++n) {
            IMediaSample *s = frames.Next();
            m->Transform(s);
            std::vector<BYTE> b = Bytes(s);
            EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](BYTE v) { return v == 0x20; }));
            s->Release();
        }
    }
    // A change of size is measured again: the frame after it sizes, the
    // next one is drawn.
    Frames small(320 * 240 * 4);
    IMediaSample *a = small.Next();
    m->Transform(a); // differs from the first size: forget it
    a->Release();
    IMediaSample *b = small.Next();
    m->Transform(b); // measured again
    std::vector<BYTE> bb = Bytes(b);
    EXPECT_TRUE(std::all_of(bb.begin(), bb.end(), [](BYTE v) { return v == 0x20; }));
    b->Release();
    IMediaSample *c = small.Next();
    m->Transform(c);
    EXPECT_TRUE(IsWhite(Pixel(Bytes(c), 320, 0, 48)));
    c->Release();
}
