// The camera socket's bounded frame rings. A ring of n slots holds at most
// n - 1 frames (read index == write index means empty); pushing into a full
// ring releases the oldest frame, so a slow consumer sees the newest frames.
// The queue has no lock of its own: its owner serialises every call.
#pragma once

#include "windows/platform/windef.h"
#include "windows/viewer/cam_stream_format.h"

struct FrameItem {
    char Date[CAMSTREAM_TEXT_SIZE];
    char Timestamp[CAMSTREAM_TEXT_SIZE];
    BYTE *pData; // heap copy of length + 1 bytes; null when the slot is empty
    int nLength;
};

class CFrameQueue {
public:
    static constexpr int MAX_SLOTS = 160;

    // min(capacity, 160) slots (at least 2, so that the ring can hold a frame).
    explicit CFrameQueue(int capacity);
    ~CFrameQueue();
    CFrameQueue(const CFrameQueue &) = delete;
    CFrameQueue &operator=(const CFrameQueue &) = delete;

    // -1 for a null frame or a length outside 0..CAMSTREAM_FRAME_SIZE. A copy
    // that cannot be allocated drops the frame (result 0). A null text or a
    // length of 0 clears the slot's text; texts are cut to 63 characters.
    int Push(const BYTE *frame, int length, const char *date, int dateLength, const char *timestamp,
             int timestampLength);
    // Copies the oldest frame into `frame` (CAMSTREAM_FRAME_SIZE bytes) and its
    // texts into the text buffers (each NUL-terminated within its size; null
    // buffers are skipped). -1 when `frame` is null or the queue is empty, and
    // then nothing is written.
    int Pop(BYTE *frame, char *date, int dateSize, char *timestamp, int timestampSize);
    void Reset();

    int Slots() const { return m_nSlots; }
    int Count() const { return (m_nWrite - m_nRead + m_nSlots) % m_nSlots; }

private:
    void Release(FrameItem &item);

    FrameItem *m_pItems;
    int m_nSlots;
    int m_nRead = 0;
    int m_nWrite = 0;
};
