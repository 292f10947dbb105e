// A media sample that holds its picture as another sample's rows until it
// is read (what the colour converter hands the video renderer): the first
// reader gets the converted rows, and the source goes back to its pool once
// it is no longer needed.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "windows/platform/dshow/streams.h"

namespace {

constexpr int kW = 7, kH = 5; // odd: padded 24-bit rows

// A committed pool of one buffer of `bytes`.
IMemAllocator *Pool(LONG bytes)
{
    IMemAllocator *pool = nullptr;
    CMemAllocator::Create(&pool);
    ALLOCATOR_PROPERTIES want{1, bytes, 1, 0}, got{};
    pool->SetProperties(&want, &got);
    pool->Commit();
    return pool;
}

IMediaSample *Take(IMemAllocator *pool)
{
    IMediaSample *s = nullptr;
    return SUCCEEDED(pool->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT)) ? s : nullptr;
}

// Whether the pool has its buffer free.
bool Free(IMemAllocator *pool)
{
    IMediaSample *s = Take(pool);
    if (s)
        s->Release();
    return s != nullptr;
}

} // namespace

TEST(MediaSample, DeferredRowsAreConvertedForTheirFirstReader)
{
    struct Case {
        int srcBits, dstBits;
        bool flip;
        bool twoReaders;
    } cases[] = {
        {24, 32, false, false}, {24, 32, true, false}, {32, 24, false, false},
        {32, 32, true, false},  {24, 24, false, false}, {24, 32, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcBits << " to " << c.dstBits << (c.flip ? ", turned over" : "")
                                        << (c.twoReaders ? ", two readers at once" : ""));
        const int srcStride = static_cast<int>(DIBWIDTHBYTES(kW, c.srcBits));
        const int dstStride = static_cast<int>(DIBWIDTHBYTES(kW, c.dstBits));
        const RowConversion how{kW, c.flip ? -kH : kH, srcStride, dstStride, c.srcBits, c.dstBits};
        IMemAllocator *sources = Pool(srcStride * kH), *pictures = Pool(dstStride * kH);
        IMediaSample *source = Take(sources), *picture = Take(pictures);
        ASSERT_TRUE(source && picture);
        BYTE *rows = nullptr;
        source->GetPointer(&rows);
        for (int i = 0; i < srcStride * kH; ++i)
            rows[i] = static_cast<BYTE>(i * 7 + 3);
        std::vector<BYTE> want(static_cast<std::size_t>(dstStride) * kH);
        ConvertRows(rows, want.data(), how);

        auto *deferred = dynamic_cast<CMediaSample *>(picture);
        ASSERT_NE(deferred, nullptr);
        deferred->Defer(source, how);
        source->Release(); // the picture holds it now
        EXPECT_FALSE(Free(sources));
        RowConversion told{};
        IMediaSample *held = deferred->DeferredSource(&told);
        ASSERT_EQ(held, source);
        EXPECT_EQ(told.rows, how.rows);
        EXPECT_EQ(told.srcBits, c.srcBits);
        held->Release();

        auto read = [&] {
            BYTE *p = nullptr;
            picture->GetPointer(&p);
            return std::vector<BYTE>(p, p + dstStride * kH);
        };
        std::vector<BYTE> got, other;
        if (c.twoReaders) {
            std::thread second([&] { other = read(); });
            got = read();
            second.join();
            EXPECT_EQ(other, want);
        } else {
            got = read();
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(deferred->DeferredSource(nullptr), nullptr);
        EXPECT_TRUE(Free(sources)); // let go of once converted
        EXPECT_EQ(read(), want);    // and not converted again
        picture->Release();
        sources->Release();
        pictures->Release();
    }
}

TEST(MediaSample, UnreadDeferredRowsGoBackWithTheSample)
{
    const int stride = static_cast<int>(DIBWIDTHBYTES(kW, 24));
    IMemAllocator *sources = Pool(stride * kH), *pictures = Pool(kW * 4 * kH);
    IMediaSample *source = Take(sources), *picture = Take(pictures);
    ASSERT_TRUE(source && picture);
    dynamic_cast<CMediaSample &>(*picture).Defer(source, {kW, kH, stride, kW * 4, 24, 32});
    source->Release();
    EXPECT_FALSE(Free(sources));
    picture->Release(); // back to its pool unread
    EXPECT_TRUE(Free(sources));
    // Reused, the sample holds nothing of before.
    picture = Take(pictures);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(dynamic_cast<CMediaSample &>(*picture).DeferredSource(nullptr), nullptr);
    picture->Release();
    sources->Release();
    pictures->Release();
}
