// CPictureEx: the wizard's animated picture control (the busy spinner). Loads
// a GIF from the resources (type "QVGIF"), cuts it into one-frame GIFs that
// the OLE picture object loads, and plays them on a thread of its own into a
// memory bitmap that the window paints. Other pictures are shown still.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "windows/platform/afxwin.h"
#include "windows/platform/olectl.h"
#include "windows/wizard/gif_blocks.h"

struct GifFrame {
    IPicture *m_pPicture = nullptr;
    SIZE m_frameSize{};
    SIZE m_frameOffset{};
    UINT m_nDelay = GIF_NO_DELAY;  // hundredths of a second
    UINT m_nDisposal = 0;
};

class CPictureEx : public CStatic {
public:
    CPictureEx();
    ~CPictureEx() override;

    BOOL LoadFromResource(UINT nResourceId);
    BOOL LoadFromMemory(HGLOBAL hGlobal, DWORD dwSize);
    BOOL Play();
    void StopAnimation();
    void ClearPicture();
    BOOL CopyParentBackground(CDC *pParentDC);

    // How long the thread shows a frame of that delay, in milliseconds. A
    // frame without a graphic control extension shows 100 ms.
    static DWORD FrameWaitMs(UINT nDelay);

    // Read by tests (on the control's own thread).
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    const GifFrame &GetFrame(int i) const { return m_frames[static_cast<std::size_t>(i)]; }
    SIZE GetPictureSize() const { return m_pictureSize; }
    BOOL IsGIF() const { return m_bIsGIF; }
    BOOL IsPlaying() const { return m_bIsPlaying; }
    BOOL IsPrepared() const { return m_bIsInitialized; }
    bool HasStillPicture() const { return m_pPicture != nullptr; }
    HANDLE GetThreadHandle() const { return m_hThread; }
    // Runs fn with the memory bitmap's device context, under the bitmap's
    // lock (tests read the animation's state with it).
    void WithMemoryDC(const std::function<void(HDC)> &fn);

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    static DWORD ThreadAnimation(LPVOID pParam);
    void ThreadAnimationLoop();
    BOOL PrepareDC(int nWidth, int nHeight);
    void DisposeFrame(const GifFrame &frame);
    void FillBackground(const RECT &rc);
    void DeleteDisposalDC();
    void DeleteBackground();

    SIZE m_pictureSize{};
    // The background: the parent's pixels under the control, as large as the
    // picture. Filling a rectangle with it is what a pattern brush of those
    // pixels, aligned at the control's corner, would paint.
    HDC m_hBkDC = nullptr;
    HBITMAP m_hBkBitmap = nullptr;
    HGDIOBJ m_hBkOldBitmap = nullptr;
    std::size_t m_nCurrFrame = 0;
    std::size_t m_nDataSize = 0;
    std::size_t m_nCurrOffset = 0;
    std::size_t m_nGlobalCTSize = 0;
    BOOL m_bIsGIF = FALSE;
    std::atomic<BOOL> m_bIsPlaying{FALSE};
    std::atomic<BOOL> m_bExitThread{FALSE};
    BOOL m_bIsInitialized = FALSE;
    HDC m_hMemDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    HDC m_hDispMemDC = nullptr;
    HBITMAP m_hDispMemBM = nullptr;
    HGDIOBJ m_hDispOldBM = nullptr;
    HANDLE m_hThread = nullptr;
    HANDLE m_hExitEvent = nullptr;
    IPicture *m_pPicture = nullptr;
    std::vector<GifFrame> m_frames;
    // The memory bitmap, the disposal copy and the background brush are
    // shared by the animation thread and the window's thread: one at a time.
    std::recursive_mutex m_bitmapLock;
};
