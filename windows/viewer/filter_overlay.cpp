// Text overlay filter and its controller.
#include "windows/viewer/filter_overlay.h"

#include <cstdlib>
#include <cwchar>
#include <new>

// ---------------------------------------------------------------- COverlayController

COverlayController::~COverlayController()
{
    // The mask is freed with delete[], so whatever fills m_pMask must allocate it with new[].
    delete m_pPixel;
    delete[] m_pText;
    delete[] m_pMask;
}

void COverlayController::SetVideoFormat(const VIDEOINFOHEADER &vih)
{
    m_nFrameWidth = vih.bmiHeader.biWidth;
    // A negative height marks a top-down picture, so only its magnitude counts rows; the sign sets
    // m_bBottomUp below.
    m_nFrameHeight = std::abs(vih.bmiHeader.biHeight);
    m_nBitsPerPixel = vih.bmiHeader.biBitCount;
    // AvgTimePerFrame counts 100 ns units, so 400000 gives 25 fps. Without a positive value the
    // old rate stays until Transform measures one from a sample.
    if (vih.AvgTimePerFrame > 0) {
        m_dFrameRate = 10000000.0 / static_cast<double>(vih.AvgTimePerFrame);
        UpdateFrameRange();
    }
    // Rows of whole-byte formats are padded to four bytes: 321 pixels at 24 bits take 963 bytes,
    // rounded up to 964.
    if (m_nBitsPerPixel != 0 && m_nBitsPerPixel % 8 == 0)
        m_nFrameStride = (m_nBitsPerPixel / 8 * m_nFrameWidth + 3) & ~3;
    else
        m_nFrameStride = m_nFrameWidth;
    m_bBottomUp = vih.bmiHeader.biHeight > 0;
}

void COverlayController::UpdateFrameRange()
{
    // Seconds become frame numbers at the current rate: a start of 2.0 s at 25 fps is frame 50,
    // and an end of zero or less gives -1.
    m_nFirstFrame = static_cast<int>(m_dStart * m_dFrameRate);
    m_nLastFrame = m_dEnd > 0 ? static_cast<int>(m_dEnd * m_dFrameRate) : -1;
}

void COverlayController::MakePixelWriter()
{
    delete m_pPixel;
    m_pPixel = nullptr;
    // Only RGB24 and RGB32 get a writer; for any other code m_pPixel stays null, so BeginStreaming
    // reports not ready and DrawMask draws nothing.
    if (m_nPixelFormat == 4)
        m_pPixel = new (std::nothrow) CPixelRGB24;
    else if (m_nPixelFormat == 5)
        m_pPixel = new (std::nothrow) CPixelRGB32;
    if (m_pPixel) {
        m_pPixel->m_red = m_red;
        m_pPixel->m_green = m_green;
        m_pPixel->m_blue = m_blue;
        m_pPixel->ColorChanged();
    }
}

void COverlayController::ResetFontAngle()
{
    m_fontEscapement = 0;
    m_fontOrientation = 0;
}

void COverlayController::SetText(LPCWSTR text, int length)
{
    delete[] m_pText;
    m_pText = nullptr;
    if (length < 0)
        length = 0;
    auto *copy = new (std::nothrow) WCHAR[static_cast<std::size_t>(length) + 1];
    // With a null text or a failed allocation the controller keeps no text; otherwise m_bStale
    // makes the next ApplyToFrame render the mask again.
    if (text && copy) {
        std::wmemcpy(copy, text, static_cast<std::size_t>(length));
        copy[length] = 0;
        m_pText = copy;
        m_bStale = 1;
    } else {
        delete[] copy;
    }
}

int COverlayController::BeginStreaming()
{
    if (!m_bOn)
        return 1;
    m_bReady = m_pPixel != nullptr;
    if (m_bReady)
        m_bReady = RenderMask() ? 1 : 0;
    return m_bReady;
}

int COverlayController::EndStreaming()
{
    m_bReady = 0;
    m_nFrames = 0;
    return 1;
}

void COverlayController::ApplyToFrame(BYTE *frame, std::size_t frameBytes)
{
    // A text set since the last frame is rendered here, on the streaming thread; a failed render
    // stops drawing until the next text change or BeginStreaming.
    if (m_bStale) {
        m_bReady = m_pPixel && RenderMask() ? 1 : 0;
        m_bStale = 0;
    }
    if (m_bReady && m_bOn && BeforeDraw() && DrawMask(frame, frameBytes))
        AfterDraw();
}

int COverlayController::DrawMask(BYTE *frame, std::size_t frameBytes)
{
    // Nothing is drawn when the text starts at or past the picture's right or bottom edge, or has
    // no size.
    if (!(m_nFrameWidth > m_x && m_nFrameHeight > m_y && m_nTextWidth > 0 && m_nTextHeight > 0))
        return 0;
    if (!frame || !m_pMask || !m_pPixel || m_nBitsPerPixel < 8)
        return 0;
    const int bytesPerPixel = m_nBitsPerPixel / 8;
    // The frame must hold every row the format says it has.
    if (static_cast<std::size_t>(m_nFrameStride) * static_cast<std::size_t>(m_nFrameHeight) > frameBytes)
        return 0;
    // Drawing is cut at the right and bottom edges: text 200 wide at x 500 on a 640-wide picture
    // draws 140 columns.
    const int drawnWidth = std::min(m_nFrameWidth - m_x, m_nTextWidth);
    const int drawnHeight = std::min(m_nFrameHeight - m_y, m_nTextHeight);
    for (int r = 0; r < drawnHeight; ++r) {
        const int pictureRow = m_y + r;
        if (pictureRow < 0)
            continue; // text above the picture's top is cut there
        // A bottom-up frame stores the picture's top row last, so picture row 0 of a 480-row frame
        // is memory row 479.
        const int memoryRow = m_bBottomUp ? m_nFrameHeight - 1 - pictureRow : pictureRow;
        BYTE *row = frame + static_cast<std::size_t>(memoryRow) * m_nFrameStride;
        // The mask's rows run bottom-up as well: text row r reads mask row m_nTextHeight - 1 - r.
        const BYTE *maskRow = m_pMask + static_cast<std::size_t>(m_nTextHeight - 1 - r) * m_nMaskStride;
        for (int c = 0; c < drawnWidth; ++c) {
            const int column = m_x + c;
            if (column < 0)
                continue; // and text left of the picture at its left edge
            // One bit per pixel, leftmost in the high bit: column 10 tests 0x20 of byte 1. A clear
            // bit marks a glyph pixel and gets the text colour; a set bit leaves the picture as it
            // was.
            if (!(maskRow[c / 8] & (0x80 >> (c % 8))))
                m_pPixel->Write(row + static_cast<std::size_t>(column) * bytesPerPixel);
        }
    }
    return 1;
}

// ---------------------------------------------------------------- CFilterOverlay

CFilterOverlay::CFilterOverlay(HRESULT *phr) : CTransInPlaceFilter(nullptr, nullptr, CLSID_FilterOverlay, phr, true) {}

CFilterOverlay::~CFilterOverlay() { delete m_pController; }

HRESULT CFilterOverlay::CheckInputType(const CMediaType *pmt)
{
    if (!pmt)
        return E_POINTER;
    if (pmt->majortype != MEDIATYPE_Video)
        return E_INVALIDARG;
    // ApplyInputFormat gives a pixel writer only to RGB24 and RGB32, so RGB555 and RGB565 frames
    // pass through without text.
    if (pmt->subtype == MEDIASUBTYPE_RGB32 || pmt->subtype == MEDIASUBTYPE_RGB24 ||
        pmt->subtype == MEDIASUBTYPE_RGB555 || pmt->subtype == MEDIASUBTYPE_RGB565)
        return S_OK;
    return E_INVALIDARG;
}

HRESULT CFilterOverlay::CompleteConnect(PIN_DIRECTION dir, IPin *pReceivePin)
{
    HRESULT hr = CTransInPlaceFilter::CompleteConnect(dir, pReceivePin);
    if (FAILED(hr))
        return hr;
    // The format is read once the input is connected, so the controller knows the frame size and
    // stride before streaming starts.
    if (dir == PINDIR_INPUT)
        return ApplyInputFormat();
    return hr;
}

HRESULT CFilterOverlay::StartStreaming()
{
    CAutoLock lock(&m_csSettings);
    if (!m_pController)
        return S_OK;
    return m_pController->BeginStreaming() ? S_OK : E_FAIL;
}

HRESULT CFilterOverlay::StopStreaming()
{
    CAutoLock lock(&m_csSettings);
    if (m_pController)
        m_pController->EndStreaming();
    return S_OK;
}

HRESULT CFilterOverlay::Transform(IMediaSample *pSample)
{
    // The settings lock keeps a change from the viewer's thread from
    // overlapping this frame's use of the text, mask and settings.
    CAutoLock lock(&m_csSettings);
    // Without a rate in the format, the first sample's duration supplies it once: a sample from 0
    // to 400000 gives 25 fps, and a sample without times gives 20.
    if (m_bFrameRateUnknown) {
        m_bFrameRateUnknown = 0;
        double rate = 20.0;
        REFERENCE_TIME start = 0, stop = 0;
        if (pSample->GetTime(&start, &stop) == S_OK && stop > start)
            rate = 10000000.0 / static_cast<double>(stop - start);
        if (m_pController) {
            m_pController->m_dFrameRate = rate;
            m_pController->UpdateFrameRange();
        }
    }
    if (m_bShow && m_pController) {
        BYTE *data = nullptr;
        if (SUCCEEDED(pSample->GetPointer(&data)) && data) {
            // Only a sample that may get text is made writable, matching WritesTo returning false.
            if (m_pController->m_bOn)
                MakeSampleWritable(pSample);
            m_pController->ApplyToFrame(data, static_cast<std::size_t>(pSample->GetSize()));
        }
    }
    return S_OK;
}

int CFilterOverlay::Show()
{
    CAutoLock lock(&m_csSettings);
    // The controller is remade only on the change from hidden to shown, so repeated calls keep its
    // text and settings.
    if (m_bShow != 1) {
        m_bShow = 1;
        ResetController();
    }
    return 0;
}

HRESULT CFilterOverlay::ResetController()
{
    // CCritSec wraps a Windows critical section, which its owning thread may enter again, so Show
    // can call this while holding the same lock.
    CAutoLock lock(&m_csSettings);
    delete m_pController;
    m_pController = nullptr;
    if (m_bShow != 1)
        return S_OK;
    m_pController = new (std::nothrow) COverlayController;
    return ApplyInputFormat();
}

HRESULT CFilterOverlay::ApplyInputFormat()
{
    CAutoLock lock(&m_csSettings);
    if (!m_pController || !InputPin()->IsConnected())
        return E_FAIL;
    CMediaType mt = InputPin()->CurrentMediaType();
    if (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat)
        return E_FAIL;
    int code = 0;
    if (mt.subtype == MEDIASUBTYPE_RGB32)
        code = 5;
    else if (mt.subtype == MEDIASUBTYPE_RGB24)
        code = 4;
    else if (mt.subtype == MEDIASUBTYPE_RGB565)
        code = 3;
    else if (mt.subtype == MEDIASUBTYPE_RGB555)
        code = 2;
    else if (mt.subtype == MEDIASUBTYPE_RGB8)
        code = 1;
    if (code != m_pController->m_nPixelFormat) {
        m_pController->m_nPixelFormat = code;
        m_pController->MakePixelWriter();
    }
    const auto *vih = reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat);
    // Tells Transform to measure the rate from the first sample.
    m_bFrameRateUnknown = vih->AvgTimePerFrame <= 0 ? 1 : 0;
    m_pController->SetVideoFormat(*vih);
    return S_OK;
}

int CFilterOverlay::SetText(LPCWSTR text, int length)
{
    CAutoLock lock(&m_csSettings);
    if (m_pController)
        m_pController->SetText(text, length);
    return 1;
}

void CFilterOverlay::SetText(LPCWSTR text) { SetText(text, text ? static_cast<int>(std::wcslen(text)) : 0); }

int CFilterOverlay::SetColor(BYTE red, BYTE green, BYTE blue)
{
    CAutoLock lock(&m_csSettings);
    if (m_pController) {
        m_pController->m_red = red;
        m_pController->m_green = green;
        m_pController->m_blue = blue;
        // The live writer takes the colour too, so the next frame uses it without the writer being
        // remade.
        if (CBasePixel *p = m_pController->m_pPixel) {
            p->m_red = red;
            p->m_green = green;
            p->m_blue = blue;
            p->ColorChanged();
        }
    }
    return 1;
}
