// The text overlay: an in-place filter that writes one line of text into
// every frame. The text is rendered once into a one-bit mask; each frame
// only the glyph pixels under the mask are set to the text colour, by a
// pixel writer that suits the frame's pixel format.
#pragma once

#include <string>

#include "windows/platform/dshow/streams.h"
#include "windows/viewer/frame_receiver.h"

DEFINE_GUID(CLSID_FilterOverlay, 0xa2a2c624, 0x2b95, 0x4fae, 0x80, 0xbc, 0xd1, 0x08, 0x39, 0xfc, 0x14, 0xf1);

class CBasePixel {
public:
    CBasePixel() = default;
    virtual ~CBasePixel() = default;
    virtual void Write(BYTE *) {}
    virtual void Invert(BYTE *pixel)
    {
        for (BYTE i = 0; i < m_nBytesPerPixel; ++i)
            pixel[i] = static_cast<BYTE>(~pixel[i]);
    }
    virtual void ColorChanged() {}

    BYTE m_red = 0, m_green = 0, m_blue = 0;
    BYTE m_nBytesPerPixel = 1;
};

class CPixelRGB24 : public CBasePixel {
public:
    CPixelRGB24() { m_nBytesPerPixel = 3; }
    void Write(BYTE *pixel) override
    {
        pixel[0] = m_blue;
        pixel[1] = m_green;
        pixel[2] = m_red;
    }
};

class CPixelRGB32 : public CBasePixel {
public:
    CPixelRGB32() { m_nBytesPerPixel = 4; }
    void Write(BYTE *pixel) override
    {
        pixel[0] = m_blue;
        pixel[1] = m_green;
        pixel[2] = m_red;
        pixel[3] = 0;
    }
};

class COverlayController {
public:
    COverlayController() = default;
    virtual ~COverlayController();
    COverlayController(const COverlayController &) = delete;
    COverlayController &operator=(const COverlayController &) = delete;

    virtual int BeginStreaming();
    virtual int EndStreaming();
    virtual BOOL CheckText() { return TRUE; }
    virtual void UpdateFrameRange();
    virtual void MakePixelWriter();
    virtual void ResetFontAngle();
    virtual BOOL BeforeDraw() { return TRUE; }
    virtual BOOL AfterDraw() { return TRUE; }
    // Draws the mask into the frame; `frameBytes` bounds every write.
    virtual int DrawMask(BYTE *frame, std::size_t frameBytes);

    void SetVideoFormat(const VIDEOINFOHEADER &vih);
    void SetText(LPCWSTR text, int length);
    void ApplyToFrame(BYTE *frame, std::size_t frameBytes);
    // Renders the text into the mask on a device context; the mask's bitmap,
    // or null when nothing could be rendered.
    HBITMAP RenderTextMask(HDC hdc);
    // The mask rendered on a new memory device context: true on success.
    bool RenderMask();

    CBasePixel *m_pPixel = nullptr;
    int m_bReady = 0;
    int m_bOn = 0;
    int m_nFrames = 0;
    int m_nFirstFrame = 0;
    int m_nLastFrame = -1;
    double m_dStart = 0.0;
    double m_dEnd = -1.0;
    WCHAR *m_pText = nullptr;
    BYTE *m_pMask = nullptr;
    BYTE m_red = 255, m_green = 0, m_blue = 0;
    int m_nTextWidth = 0;
    int m_nTextHeight = 0;
    int m_x = 0;
    int m_y = 0;
    int m_nFontSize = 0;
    int m_bScaleFont = 1;
    int m_bStale = 0;
    int m_nMaskStride = 0;
    int m_nPixelFormat = 0; // 5 RGB32, 4 RGB24, 3 RGB565, 2 RGB555, 1 RGB8, 0 other
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    int m_nFrameStride = 0;
    WORD m_nBitsPerPixel = 0;
    int m_bBottomUp = 0;
    double m_dFrameRate = 20.0;

private:
    // A font record of the controller's own that nothing else uses.
    LONG m_fontEscapement = 0;
    LONG m_fontOrientation = 0;
};

class CFilterOverlay : public CTransInPlaceFilter, public ITimeTextOverlay {
public:
    explicit CFilterOverlay(HRESULT *phr);
    ~CFilterOverlay() override;

    HRESULT CheckInputType(const CMediaType *pmt) override;
    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin *pReceivePin) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample *pSample) override;
    // Only a frame that gets text drawn on it is written to: Transform
    // makes that one writable itself.
    bool WritesTo(IMediaSample *) override { return false; }

    int Show();
    HRESULT ResetController();
    HRESULT ApplyInputFormat();
    int SetText(LPCWSTR text, int length);
    int SetColor(BYTE red, BYTE green, BYTE blue);
    // The socket's time text (ITimeTextOverlay).
    void SetText(LPCWSTR text) override;

    // The viewer writes the controller's on flag, position and size under
    // this lock.
    CCritSec m_csSettings;
    int m_bShow = 0;
    COverlayController *m_pController = nullptr;
    int m_bFrameRateUnknown = 0;
};
