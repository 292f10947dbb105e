// The sample grabber: an in-place filter that keeps a copy of the last
// sample that passed, or calls back with each one.
#pragma once

#include "windows/platform/dshow/strmif.h"

struct ISampleGrabberCB : IUnknown {
    virtual HRESULT SampleCB(double SampleTime, IMediaSample *pSample) = 0;
    virtual HRESULT BufferCB(double SampleTime, BYTE *pBuffer, LONG BufferLen) = 0;
};

struct ISampleGrabber : IUnknown {
    virtual HRESULT SetOneShot(BOOL OneShot) = 0;
    // The type the input accepts: the major type, subtype and format type
    // that are not GUID_NULL must match.
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE *pType) = 0;
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE *pType) = 0;
    virtual HRESULT SetBufferSamples(BOOL BufferThem) = 0;
    // With a null buffer: the size of the buffered sample in *pBufferSize.
    virtual HRESULT GetCurrentBuffer(LONG *pBufferSize, LONG *pBuffer) = 0;
    virtual HRESULT GetCurrentSample(IMediaSample **ppSample) = 0;
    virtual HRESULT SetCallback(ISampleGrabberCB *pCallback, LONG WhichMethodToCallback) = 0;
};
