/*
 * Keeps a ring of heap copies of camera frames with their date and time texts. Push copies a frame
 * into the write slot, dropping the oldest frame when the ring is full, and Pop copies the oldest
 * frame out and frees its slot.
 */
#include "windows/viewer/frame_queue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

void CopyText(char *out, int size, const char *text, int length)
{
    if (!out || size <= 0)
        return;
    // At most size - 1 characters are copied, stopping at an earlier NUL: a 100-character text
    // into 64 bytes keeps 63.
    int n = (text && length > 0) ? std::min(length, size - 1) : 0;
    if (n > 0)
        n = static_cast<int>(strnlen(text, static_cast<std::size_t>(n)));
    if (n > 0)
        std::memcpy(out, text, static_cast<std::size_t>(n));
    out[n] = '\0';
}

} // namespace

// A capacity of 1 gives 2 slots and 500 gives 160.
CFrameQueue::CFrameQueue(int capacity)
    : m_nSlots(std::clamp(capacity, 2, MAX_SLOTS))
{
    m_pItems = new FrameItem[m_nSlots]();
}

CFrameQueue::~CFrameQueue()
{
    Reset();
    delete[] m_pItems;
}

void CFrameQueue::Release(FrameItem &item)
{
    delete[] item.pData;
    item.pData = nullptr;
    item.nLength = 0;
}

int CFrameQueue::Push(const BYTE *frame, int length, const char *date, int dateLength, const char *timestamp,
                      int timestampLength)
{
    if (!frame || length < 0 || length > CAMSTREAM_FRAME_SIZE)
        return -1;
    // Allocating before touching the ring leaves it unchanged when the copy fails.
    BYTE *copy = new (std::nothrow) BYTE[static_cast<std::size_t>(length) + 1];
    if (!copy)
        return 0;
    const int next = (m_nWrite + 1) % m_nSlots;
    if (next == m_nRead) { // full: the oldest frame makes room
        Release(m_pItems[m_nRead]);
        m_nRead = (m_nRead + 1) % m_nSlots;
    }
    FrameItem &item = m_pItems[m_nWrite];
    Release(item);
    std::memcpy(copy, frame, static_cast<std::size_t>(length));
    // The extra byte holds a terminating zero after the frame data.
    copy[length] = 0;
    item.pData = copy;
    item.nLength = length;
    CopyText(item.Date, sizeof item.Date, date, dateLength);
    CopyText(item.Timestamp, sizeof item.Timestamp, timestamp, timestampLength);
    m_nWrite = next;
    return 0;
}

int CFrameQueue::Pop(BYTE *frame, char *date, int dateSize, char *timestamp, int timestampSize)
{
    if (!frame || m_nRead == m_nWrite)
        return -1;
    FrameItem &item = m_pItems[m_nRead];
    const int length = item.nLength;
    if (length > 0)
        std::memcpy(frame, item.pData, static_cast<std::size_t>(length));
    CopyText(date, dateSize, item.Date, sizeof item.Date);
    CopyText(timestamp, timestampSize, item.Timestamp, sizeof item.Timestamp);
    Release(item);
    m_nRead = (m_nRead + 1) % m_nSlots;
    // The frame's length is returned, which is 0 for a frame pushed empty.
    return length;
}

void CFrameQueue::Reset()
{
    for (int i = 0; i < m_nSlots; ++i)
        Release(m_pItems[i]);
    m_nRead = m_nWrite = 0;
}
