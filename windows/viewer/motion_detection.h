// The motion-region editor: while enabled and in edit mode it draws the 5 × 5
// grid and the selected cells over each decoded frame, in place. Its drawing
// surface is an OpenCV image header laid over the frame's own buffer.
#pragma once

#include <atomic>

#include <opencv2/core/core_c.h>

#include "windows/platform/dshow/streams.h"

DEFINE_GUID(CLSID_MotionDetection, 0x95621347, 0x4eff, 0x4e7c, 0x8d, 0x6d, 0x0f, 0xf0, 0xef, 0x96, 0xa2, 0x49);

class CMotionDetection : public CTransInPlaceFilter {
public:
    static constexpr int kGrid = 5;
    static constexpr int kCells = kGrid * kGrid;

    explicit CMotionDetection(HRESULT *phr);
    ~CMotionDetection() override;

    HRESULT CheckInputType(const CMediaType *) override { return S_OK; }
    HRESULT Transform(IMediaSample *pSample) override;

    void ResizeBuffers(int width, int height);
    int DrawGrid(IplImage *image);
    int DrawMarkedCells(IplImage *image);
    int DrawCellMark(IplImage *image, int x1, int y1, int x2, int y2);

    // Written by the viewer between frames (only 0 or 1).
    std::atomic<int> m_bEnabled{0};
    std::atomic<int> m_bEditMode{0};
    std::atomic<int> m_nRegion[kCells] = {};

    int m_nFirstSampleSize = 0;
    int m_nWidth = 640;
    int m_nHeight = 480;

private:
    void MakeBuffers();
    void ReleaseBuffers();

    IplImage *m_pDrawImage = nullptr;
    IplImage *m_pGray = nullptr;
    IplImage *m_pGrayPrev = nullptr;
    CvMat *m_pMat[3] = {};
    CvMemStorage *m_pStorage = nullptr;
    CvSeq *m_pPoints = nullptr;
};
