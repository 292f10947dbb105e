// What the camera socket's delivery threads need of the filters they feed.
// The receiver filters (live and recording) and the time overlay filters
// implement these; the socket links them without owning them.
#pragma once

#include "windows/platform/windef.h"

class IFrameReceiver {
public:
    // An empty buffer for the next frame: its size in bytes and its address
    // in *data, or 0 when none can be had (graph stopped): the frame is dropped.
    virtual int AcquireFrameBuffer(BYTE **data) = 0;
    // Hands the buffer from AcquireFrameBuffer downstream with `length` bytes.
    virtual HRESULT DeliverFrame(int length) = 0;

    virtual ~IFrameReceiver() = default;
};

class ITimeTextOverlay {
public:
    // The time text to draw on the following pictures.
    virtual void SetText(LPCWSTR text) = 0;

    virtual ~ITimeTextOverlay() = default;
};
