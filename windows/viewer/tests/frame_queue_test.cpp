/*
 * Exercises CFrameQueue, a bounded queue of frames, each carrying a date text and a timestamp
 * text. A requested capacity of 1000 gives 160 slots, and one slot stays empty, so a full queue
 * holds one frame fewer than its slot count. Pushing onto a full queue drops the oldest frame
 * instead of failing. Pop returns the frame's length, or -1 when the queue is empty or an argument
 * is bad, and leaves the caller's buffers untouched in those cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "windows/viewer/frame_queue.h"

namespace {

// Pushes a three-byte frame filled with value. The text lengths come from strlen, or 0 for a null
// text.
int PushByte(CFrameQueue &q, BYTE value, const char *date = "d", const char *ts = "t")
{
    BYTE frame[3] = {value, value, value};
    return q.Push(frame, 3, date, date ? static_cast<int>(std::strlen(date)) : 0, ts,
                  ts ? static_cast<int>(std::strlen(ts)) : 0);
}

TEST(FrameQueue, CapacityIsCappedAndOneSlotStaysFree)
{
    struct {
        int requested, slots;
    } cases[] = {{1000, 160}, {160, 160}, {10, 10}, {5, 5}};
    for (const auto &c : cases) {
        CFrameQueue q(c.requested);
        EXPECT_EQ(q.Slots(), c.slots);
        // Twice the slot count fills the queue and then overflows it, and each push still returns
        // 0.
        for (int i = 0; i < 2 * c.slots; ++i)
            ASSERT_EQ(0, PushByte(q, static_cast<BYTE>(i)));
        // For 10 slots, 20 pushes leave 9 frames.
        EXPECT_EQ(q.Count(), c.slots - 1) << c.requested;
    }
}

TEST(FrameQueue, FullQueueDropsTheOldest)
{
    CFrameQueue q(10);
    for (int i = 1; i <= 10; ++i)
        PushByte(q, static_cast<BYTE>(i), i == 2 ? "second" : "other");
    std::vector<BYTE> buf(CAMSTREAM_FRAME_SIZE);
    char date[64], ts[64];
    // Ten pushes into 10 slots hold 9 frames, so frame 1 was dropped. The 3 is the frame's length.
    ASSERT_EQ(3, q.Pop(buf.data(), date, sizeof date, ts, sizeof ts));
    EXPECT_EQ(buf[0], 2); // frame 1 was released for frame 10
    EXPECT_STREQ(date, "second");
    for (int i = 3; i <= 10; ++i) {
        ASSERT_EQ(3, q.Pop(buf.data(), date, sizeof date, ts, sizeof ts));
        EXPECT_EQ(buf[0], i);
    }
    EXPECT_EQ(-1, q.Pop(buf.data(), date, sizeof date, ts, sizeof ts));
}

TEST(FrameQueue, EmptyPopAndBadArguments)
{
    CFrameQueue q(5);
    std::vector<BYTE> buf(CAMSTREAM_FRAME_SIZE, 0xAB);
    char date[64] = "keep", ts[64] = "keep";
    EXPECT_EQ(-1, q.Pop(buf.data(), date, sizeof date, ts, sizeof ts));
    EXPECT_EQ(buf[0], 0xAB);
    EXPECT_STREQ(date, "keep");
    EXPECT_STREQ(ts, "keep");

    EXPECT_EQ(-1, q.Push(nullptr, 3, nullptr, 0, nullptr, 0));
    EXPECT_EQ(-1, q.Push(buf.data(), -1, nullptr, 0, nullptr, 0));
    EXPECT_EQ(-1, q.Push(buf.data(), CAMSTREAM_FRAME_SIZE + 1, nullptr, 0, nullptr, 0));
    ASSERT_EQ(0, PushByte(q, 1));
    // A null frame buffer fails without taking the frame off the queue.
    EXPECT_EQ(-1, q.Pop(nullptr, date, sizeof date, ts, sizeof ts));
    EXPECT_EQ(q.Count(), 1);
}

TEST(FrameQueue, TextsAreClearedOrCut)
{
    CFrameQueue q(5);
    std::vector<BYTE> buf(CAMSTREAM_FRAME_SIZE);
    std::string longText(100, 'x');
    BYTE f[1] = {7};
    q.Push(f, 1, nullptr, 5, "ts", 0);                                             // null and zero length
    q.Push(f, 1, longText.c_str(), 100, longText.c_str(), 100);                    // cut to 63
    q.Push(f, 0, "2026-12-14 10:11:12 extra", 19, "1.5", 3);                       // empty frame, short length
    char date[64], ts[64];
    std::strcpy(date, "old");
    std::strcpy(ts, "old");
    ASSERT_EQ(1, q.Pop(buf.data(), date, sizeof date, ts, sizeof ts));
    EXPECT_STREQ(date, "");
    EXPECT_STREQ(ts, "");
    ASSERT_EQ(1, q.Pop(buf.data(), date, sizeof date, ts, sizeof ts));
    EXPECT_EQ(std::strlen(date), 63u);
    EXPECT_EQ(std::strlen(ts), 63u);
    // The third push passed a text length of 19, so the trailing " extra" was never stored, and
    // the 8-byte buffer then leaves seven characters. Its frame length of 0 was accepted and pops
    // as 0.
    ASSERT_EQ(0, q.Pop(buf.data(), date, 8, ts, sizeof ts)); // a smaller text buffer cuts again
    EXPECT_STREQ(date, "2026-12");
    EXPECT_STREQ(ts, "1.5");
}

TEST(FrameQueue, ResetEmptiesAndKeepsWorking)
{
    CFrameQueue q(10);
    for (int i = 0; i < 5; ++i)
        PushByte(q, static_cast<BYTE>(i));
    q.Reset();
    EXPECT_EQ(q.Count(), 0);
    std::vector<BYTE> buf(CAMSTREAM_FRAME_SIZE);
    // Null text buffers with size 0 are accepted.
    EXPECT_EQ(-1, q.Pop(buf.data(), nullptr, 0, nullptr, 0));
    PushByte(q, 9);
    ASSERT_EQ(3, q.Pop(buf.data(), nullptr, 0, nullptr, 0));
    EXPECT_EQ(buf[0], 9);
}

} // namespace
