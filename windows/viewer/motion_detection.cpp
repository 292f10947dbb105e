// Motion-region filter. Drawing uses OpenCV's C interface (cvLine,
// cvRectangle), which Debian's OpenCV 4 still ships in core_c.h and
// imgproc_c.h, together with the image, matrix and storage calls.
#include "windows/viewer/motion_detection.h"

#include <opencv2/imgproc/imgproc_c.h>

namespace {
// Byte sizes of one frame at four bytes per pixel for the two supported resolutions: 320 × 240 × 4
// is 307200 and 640 × 480 × 4 is 1228800. Transform chooses the buffer size by matching a sample's
// size against these.
constexpr int kSize320x240 = 320 * 240 * 4;
constexpr int kSize640x480 = 640 * 480 * 4;
} // namespace

// The buffers are first made for the header's default of 640 × 480. The first sample Transform
// sees may remake them at another size.
CMotionDetection::CMotionDetection(HRESULT *phr)
    : CTransInPlaceFilter(nullptr, nullptr, CLSID_MotionDetection, phr, true)
{
    MakeBuffers();
    // The point sequence lives in this storage, so releasing the storage in the destructor frees
    // the sequence with it.
    m_pStorage = cvCreateMemStorage(0);
    m_pPoints = cvCreateSeq(CV_32SC2, sizeof(CvSeq), sizeof(CvPoint), m_pStorage);
}

CMotionDetection::~CMotionDetection()
{
    ReleaseBuffers();
    cvReleaseMemStorage(&m_pStorage);
}

void CMotionDetection::MakeBuffers()
{
    const CvSize size = cvSize(m_nWidth, m_nHeight);
    // A header only: its data pointer is set to each frame's buffer.
    m_pDrawImage = cvCreateImageHeader(size, IPL_DEPTH_8U, 3);
    m_pDrawImage->origin = IPL_ORIGIN_BL;
    m_pGray = cvCreateImage(size, IPL_DEPTH_8U, 1);
    m_pGrayPrev = cvCreateImage(size, IPL_DEPTH_8U, 1);
    for (CvMat *&m : m_pMat)
        m = cvCreateMat(m_nHeight, m_nWidth, CV_32FC1);
}

// Each pointer is checked so that a release also works on buffers MakeBuffers never made. The
// OpenCV release calls set the pointers to null, so a second call does nothing.
void CMotionDetection::ReleaseBuffers()
{
    if (m_pDrawImage)
        cvReleaseImageHeader(&m_pDrawImage);
    if (m_pGray)
        cvReleaseImage(&m_pGray);
    if (m_pGrayPrev)
        cvReleaseImage(&m_pGrayPrev);
    for (CvMat *&m : m_pMat)
        if (m)
            cvReleaseMat(&m);
}

// Both fields must be set before MakeBuffers runs, because it sizes every buffer from m_nWidth and
// m_nHeight.
void CMotionDetection::ResizeBuffers(int width, int height)
{
    ReleaseBuffers();
    m_nWidth = width;
    m_nHeight = height;
    MakeBuffers();
}

HRESULT CMotionDetection::Transform(IMediaSample *pSample)
{
    // While disabled, frames pass unchanged and no sample size is measured.
    if (!m_bEnabled)
        return S_OK;
    const int size = pSample->GetSize();
    // This is the first sample after start or after a size change. Its size is recorded, and the
    // buffers are remade only when it matches one of the two known sizes. The sample itself is not
    // drawn on.
    if (m_nFirstSampleSize == 0) {
        m_nFirstSampleSize = size;
        if (size == kSize320x240)
            ResizeBuffers(320, 240);
        else if (size == kSize640x480)
            ResizeBuffers(640, 480);
        return S_OK;
    }
    if (m_bEditMode != 1)
        return S_OK;
    if (size != m_nFirstSampleSize) {
        // This lets the stream change resolution: the next sample is measured again and the
        // buffers are remade to fit it.
        m_nFirstSampleSize = 0; // measure the next sample again
        return S_OK;
    }
    // Only the two sizes the buffers are made for are drawn on: any other
    // frame would be smaller than the image laid over it.
    if (size != kSize320x240 && size != kSize640x480)
        return S_OK;
    // The public ResizeBuffers can set other dimensions. Drawing goes ahead only when the current
    // buffers give exactly this sample's size.
    if (size != m_nWidth * m_nHeight * 4)
        return S_OK;
    BYTE *data = nullptr;
    if (FAILED(pSample->GetPointer(&data)) || !data)
        return S_OK;
    // The header now points into the sample's own memory, with the row step it was made with.
    cvSetData(m_pDrawImage, data, m_pDrawImage->widthStep);
    DrawMarkedCells(m_pDrawImage);
    DrawGrid(m_pDrawImage);
    // The pointers are cleared so the header never keeps a reference to a sample after it has been
    // handed on.
    m_pDrawImage->imageData = nullptr;
    m_pDrawImage->imageDataOrigin = nullptr;
    return S_OK;
}

int CMotionDetection::DrawGrid(IplImage *image)
{
    if (!image)
        return 0;
    const int w = m_nWidth, h = m_nHeight;
    // Integer division gives the cell size. For 640 × 480 the cells are 128 × 96, so the inner
    // lines for k = 1..4 fall at y 96, 192, 288, 384 and x 128, 256, 384, 512.
    const int cw = w / kGrid, ch = h / kGrid;
    const CvScalar white = cvScalar(255, 255, 255);
    for (int k = 1; k < kGrid; ++k) {
        cvLine(image, cvPoint(0, k * ch), cvPoint(w, k * ch), white, 1, 8, 0);
        cvLine(image, cvPoint(k * cw, 1), cvPoint(k * cw, h), white, 1, 8, 0);
    }
    return 1;
}

int CMotionDetection::DrawMarkedCells(IplImage *image)
{
    if (!image)
        return 0;
    const int w = m_nWidth, h = m_nHeight;
    const int cw = w / kGrid, ch = h / kGrid;
    const CvScalar blue = cvScalar(255, 0, 0);
    for (int i = 0; i < kCells; ++i) {
        if (m_nRegion[i] != 1)
            continue;
        // Cells are numbered row by row. For example, i = 7 gives row 1, column 2.
        const int row = i / kGrid, column = i % kGrid;
        const int x1 = column * cw + 1, x2 = (column + 1) * cw - 1;
        // Rows are counted up from y = h. For cell 7 at 640 × 480: x1 = 257, x2 = 383, y1 = 480 −
        // 96 − 1 = 383, y2 = 480 − 192 + 1 = 289. The one-pixel inset keeps the box off the grid
        // lines.
        const int y1 = h - row * ch - 1, y2 = h - (row + 1) * ch + 1;
        cvRectangle(image, cvPoint(x1, y1), cvPoint(x2, y2), blue, 1, 8, 0);
        DrawCellMark(image, x1, y1, x2, y2);
    }
    return 1;
}

int CMotionDetection::DrawCellMark(IplImage *image, int x1, int y1, int x2, int y2)
{
    if (!image)
        return 0;
    const CvScalar blue = cvScalar(255, 0, 0);
    // Two diagonals plus a horizontal and a vertical line through the centre draw a star in the
    // cell.
    const int xm = (x1 + x2) / 2, ym = (y1 + y2) / 2;
    cvLine(image, cvPoint(x1, y1), cvPoint(x2, y2), blue, 1, 8, 0);
    cvLine(image, cvPoint(x1, y2), cvPoint(x2, y1), blue, 1, 8, 0);
    cvLine(image, cvPoint(x1, ym), cvPoint(x2, ym), blue, 1, 8, 0);
    cvLine(image, cvPoint(xm, y1), cvPoint(xm, y2), blue, 1, 8, 0);
    return 1;
}
