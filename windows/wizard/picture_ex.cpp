/*
 * Loads a picture from a resource or a global memory block and draws it into a memory bitmap that
 * the control paints. A GIF of one frame, and any other picture, is loaded as one OLE picture and
 * drawn once by Play. A GIF of several frames is cut into one-frame GIFs, each loaded as its own
 * picture, and a low-priority thread draws them in turn, applying each frame's disposal and
 * waiting its delay. The memory bitmap, the disposal copy and the background copy are shared by
 * that thread and the window's thread under one recursive mutex. The order of calls is a load,
 * then optionally CopyParentBackground, then Play; StopAnimation wakes the thread through the exit
 * event and waits for it to end.
 */
#include "windows/wizard/picture_ex.h"

#include <cstring>

#include "windows/platform/processthreadsapi.h"
#include "windows/platform/winbase.h"

namespace {

// A picture larger than this is refused (the memory bitmap would be huge).
constexpr int kMaxPictureSide = 4096;

// Wraps the block in a stream for OleLoadPicture. When bOwnBlock is set, the stream frees the
// block on release, and if the stream cannot be made the block is freed here, so the block is
// released either way. On success the caller holds the returned picture's reference.
IPicture *LoadPicture(HGLOBAL hGlobal, BOOL bOwnBlock, DWORD dwSize) {
    IStream *stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(hGlobal, bOwnBlock, &stream)) || !stream) {
        if (bOwnBlock) GlobalFree(hGlobal);
        return nullptr;
    }
    IPicture *picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(dwSize), FALSE, IID_IPicture, reinterpret_cast<LPVOID *>(&picture));
    stream->Release();
    return SUCCEEDED(hr) ? picture : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CPictureEx, CStatic)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CPictureEx::CPictureEx() { m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// ClearPicture stops the thread and frees the bitmaps first. The exit event is closed last because
// StopAnimation signals it.
CPictureEx::~CPictureEx() {
    ClearPicture();
    if (m_hExitEvent) CloseHandle(m_hExitEvent);
}

// Resource memory cannot be handed to a stream as an HGLOBAL, so the bytes are copied into a new
// movable block. That block is freed once LoadFromMemory returns, whatever the result. The
// resource id is cut to a WORD.
BOOL CPictureEx::LoadFromResource(UINT nResourceId) {
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(nResourceId)), L"QVGIF");
    if (!res) return FALSE;
    HGLOBAL loaded = LoadResource(module, res);
    DWORD size = SizeofResource(module, res);
    const void *bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || !size) return FALSE;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return FALSE;
    void *p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return FALSE;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(block);
    BOOL ok = LoadFromMemory(block, size);
    GlobalFree(block);
    return ok;
}

BOOL CPictureEx::LoadFromMemory(HGLOBAL hGlobal, DWORD dwSize) {
    // Any earlier picture and thread are dropped first, so a failed load leaves the control empty
    // and unprepared.
    ClearPicture();
    if (!hGlobal || !dwSize) return FALSE;
    const auto *data = static_cast<const std::uint8_t *>(GlobalLock(hGlobal));
    if (!data) return FALSE;
    // Keeps the parser within the block. For example, a dwSize of 5000 with a 4096-byte block
    // reads 4096 bytes.
    m_nDataSize = std::min<std::size_t>(dwSize, GlobalSize(hGlobal));

    CGifBlocks gif(data, m_nDataSize);
    m_bIsGIF = gif.IsGif();
    if (m_bIsGIF) {
        if (!gif.ReadHeader()) {
            GlobalUnlock(hGlobal);
            ClearPicture();
            return FALSE;
        }
        m_pictureSize = {gif.ScreenWidth(), gif.ScreenHeight()};
        m_nGlobalCTSize = gif.GlobalColorTableSize();
        int nFrames = gif.CountFrames();
        if (nFrames <= 0) {
            GlobalUnlock(hGlobal);
            ClearPicture();
            return FALSE;
        }
        // A one-frame GIF is loaded whole as a still picture. The block is unlocked before a
        // stream is built on it.
        if (nFrames == 1) {
            GlobalUnlock(hGlobal);
            m_pPicture = LoadPicture(hGlobal, FALSE, static_cast<DWORD>(m_nDataSize));
            if (!m_pPicture) {
                ClearPicture();
                return FALSE;
            }
        } else {
            // Each cut is rebuilt as a standalone GIF in a fixed block owned by its stream. A
            // frame whose bytes are empty, or that cannot be allocated or loaded, is skipped, so
            // fewer frames than cuts can remain.
            for (const GifFrameCut &cut : gif.CutFrames()) {
                m_nCurrOffset = cut.nStart + cut.nLength;
                std::vector<std::uint8_t> bytes = gif.FrameGif(cut);
                if (bytes.empty()) continue;
                HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
                if (!block) continue;
                std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
                GlobalUnlock(block);
                IPicture *picture = LoadPicture(block, TRUE, static_cast<DWORD>(bytes.size()));
                if (!picture) continue;  // a frame the picture object cannot load is left out
                GifFrame frame;
                frame.m_pPicture = picture;
                frame.m_frameSize = {cut.nWidth, cut.nHeight};
                frame.m_frameOffset = {cut.nLeft, cut.nTop};
                frame.m_nDelay = cut.nDelay;
                frame.m_nDisposal = static_cast<UINT>(cut.nDisposal);
                m_frames.push_back(frame);
            }
            // The source stays locked through the loop because CGifBlocks reads from the locked
            // pointer.
            GlobalUnlock(hGlobal);
            if (m_frames.empty()) {
                ClearPicture();
                return FALSE;
            }
        }
    } else {
        GlobalUnlock(hGlobal);
        m_pPicture = LoadPicture(hGlobal, FALSE, static_cast<DWORD>(m_nDataSize));
        if (!m_pPicture) {
            ClearPicture();
            return FALSE;
        }
        OLE_XSIZE_HIMETRIC hmWidth = 0;
        OLE_YSIZE_HIMETRIC hmHeight = 0;
        m_pPicture->get_Width(&hmWidth);
        m_pPicture->get_Height(&hmHeight);
        HDC screen = ::GetDC(nullptr);
        // HIMETRIC is hundredths of a millimetre, 2540 to the inch. For example, 5080 at 96 DPI
        // gives 5080 * 96 / 2540 = 192 pixels. The product is taken in 64 bits so a large width
        // cannot overflow.
        m_pictureSize.cx = static_cast<LONG>(static_cast<long long>(hmWidth) * ::GetDeviceCaps(screen, LOGPIXELSX) / 2540);
        m_pictureSize.cy = static_cast<LONG>(static_cast<long long>(hmHeight) * ::GetDeviceCaps(screen, LOGPIXELSY) / 2540);
        ::ReleaseDC(nullptr, screen);
    }
    // A picture with a side of zero, or over 4096, fails here and is cleared.
    if (!PrepareDC(m_pictureSize.cx, m_pictureSize.cy)) {
        ClearPicture();
        return FALSE;
    }
    return TRUE;
}

// The window is resized to the picture, and the memory bitmap is made compatible with the window's
// DC. The bitmap is filled with the menu colour until a background is copied in. m_bIsInitialized
// is set only when everything succeeds; Play and CopyParentBackground require it.
BOOL CPictureEx::PrepareDC(int nWidth, int nHeight) {
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxPictureSide || nHeight > kMaxPictureSide) return FALSE;
    if (m_hWnd) SetWindowPos(nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER);
    std::lock_guard lock(m_bitmapLock);
    HDC wnd = ::GetDC(m_hWnd);
    if (!wnd) return FALSE;
    m_hMemDC = ::CreateCompatibleDC(wnd);
    m_hBitmap = m_hMemDC ? ::CreateCompatibleBitmap(wnd, nWidth, nHeight) : nullptr;
    ::ReleaseDC(m_hWnd, wnd);
    if (!m_hMemDC || !m_hBitmap) return FALSE;
    m_hOldBitmap = ::SelectObject(m_hMemDC, m_hBitmap);
    RECT rc{0, 0, nWidth, nHeight};
    ::FillRect(m_hMemDC, &rc, ::GetSysColorBrush(COLOR_MENU));
    m_bIsInitialized = TRUE;
    return TRUE;
}

DWORD CPictureEx::FrameWaitMs(UINT nDelay) {
    // Delays are in hundredths of a second. Delay 8 gives 80 ms, while delay 3, or no delay, gives
    // 100 ms.
    if (nDelay == GIF_NO_DELAY || nDelay < 5) return 100;
    return nDelay * 10;
}

BOOL CPictureEx::Play() {
    if (!m_bIsInitialized) return FALSE;
    if (m_frames.size() > 1) {
        // A second Play while the thread runs does nothing.
        if (m_hThread) return TRUE;  // already playing
        m_bExitThread = FALSE;
        // The thread starts suspended so its priority is lowered before it runs any code.
        m_hThread = CreateThread(nullptr, 0, &CPictureEx::ThreadAnimation, this, CREATE_SUSPENDED, nullptr);
        if (!m_hThread) return FALSE;
        SetThreadPriority(m_hThread, THREAD_PRIORITY_LOWEST);
        ResumeThread(m_hThread);
        return TRUE;
    }
    if (m_pPicture) {
        {
            std::lock_guard lock(m_bitmapLock);
            OLE_XSIZE_HIMETRIC hmWidth = 0;
            OLE_YSIZE_HIMETRIC hmHeight = 0;
            m_pPicture->get_Width(&hmWidth);
            m_pPicture->get_Height(&hmHeight);
            // The source starts at hmHeight with a negative height because HIMETRIC runs
            // bottom-up; without the flip the picture would be drawn upside down.
            m_pPicture->Render(m_hMemDC, 0, 0, m_pictureSize.cx, m_pictureSize.cy, 0, hmHeight, hmWidth, -hmHeight, nullptr);
        }
        // FALSE repaints without erasing, so the background does not flash.
        if (m_hWnd) Invalidate(FALSE);
        return TRUE;
    }
    return FALSE;
}

DWORD CPictureEx::ThreadAnimation(LPVOID pParam) {
    auto *self = static_cast<CPictureEx *>(pParam);
    // m_bIsPlaying is true only while the loop runs on this thread.
    self->m_bIsPlaying = TRUE;
    self->ThreadAnimationLoop();
    self->m_bIsPlaying = FALSE;
    return 0;
}

void CPictureEx::ThreadAnimationLoop() {
    // m_nCurrFrame survives a stop, so a restarted thread first disposes the frame it stopped on
    // and resumes there.
    DisposeFrame(m_frames[m_nCurrFrame]);
    while (!m_bExitThread) {
        const GifFrame &frame = m_frames[m_nCurrFrame];
        if (frame.m_pPicture) {
            bool rendered = false;
            {
                std::lock_guard lock(m_bitmapLock);
                // Disposal 3 restores the previous pixels, so the area under the frame is copied
                // before the frame is drawn. If the copy cannot be made, nothing is restored
                // later.
                if (frame.m_nDisposal == 3) {
                    // Keep what lies under the frame to restore it afterwards.
                    DeleteDisposalDC();
                    m_hDispMemDC = ::CreateCompatibleDC(m_hMemDC);
                    m_hDispMemBM = m_hDispMemDC ? ::CreateCompatibleBitmap(m_hMemDC, frame.m_frameSize.cx, frame.m_frameSize.cy) : nullptr;
                    if (m_hDispMemBM) {
                        m_hDispOldBM = ::SelectObject(m_hDispMemDC, m_hDispMemBM);
                        ::BitBlt(m_hDispMemDC, 0, 0, frame.m_frameSize.cx, frame.m_frameSize.cy, m_hMemDC,
                                 frame.m_frameOffset.cx, frame.m_frameOffset.cy, SRCCOPY);
                    } else {
                        DeleteDisposalDC();
                    }
                }
                OLE_XSIZE_HIMETRIC hmWidth = 0;
                OLE_YSIZE_HIMETRIC hmHeight = 0;
                frame.m_pPicture->get_Width(&hmWidth);
                frame.m_pPicture->get_Height(&hmHeight);
                rendered = SUCCEEDED(frame.m_pPicture->Render(m_hMemDC, frame.m_frameOffset.cx, frame.m_frameOffset.cy,
                                                              frame.m_frameSize.cx, frame.m_frameSize.cy, 0, hmHeight,
                                                              hmWidth, -hmHeight, nullptr));
            }
            // The lock is released before the wait, so painting is not blocked during a frame's
            // delay.
            if (rendered && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
            if (m_bExitThread) break;
            // Waiting on the exit event rather than sleeping lets StopAnimation end the wait at
            // once. The flag is checked before and after the wait, so a stopped thread neither
            // disposes nor advances.
            WaitForSingleObject(m_hExitEvent, FrameWaitMs(frame.m_nDelay));
            if (m_bExitThread) break;
            DisposeFrame(frame);
        }
        ++m_nCurrFrame;
        // After the last frame the whole bitmap is reset to the background, and the loop starts
        // again at frame 0.
        if (m_nCurrFrame >= m_frames.size()) {
            m_nCurrFrame = 0;
            FillBackground({0, 0, m_pictureSize.cx, m_pictureSize.cy});
        }
    }
}

void CPictureEx::FillBackground(const RECT &rc) {
    std::lock_guard lock(m_bitmapLock);
    // Until CopyParentBackground has succeeded, there is no background copy and nothing is filled,
    // so earlier pixels stay.
    if (m_hMemDC && m_hBkDC) ::BitBlt(m_hMemDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hBkDC, rc.left, rc.top, SRCCOPY);
}

void CPictureEx::DisposeFrame(const GifFrame &frame) {
    RECT rc{frame.m_frameOffset.cx, frame.m_frameOffset.cy, frame.m_frameOffset.cx + frame.m_frameSize.cx,
            frame.m_frameOffset.cy + frame.m_frameSize.cy};
    // GIF disposal codes: 2 restores the background and 3 restores the saved pixels. Others leave
    // the frame in place, so the next frame draws over it.
    switch (frame.m_nDisposal) {
    case 2: FillBackground(rc); break;
    case 3: {
        std::lock_guard lock(m_bitmapLock);
        if (m_hDispMemDC) {
            ::BitBlt(m_hMemDC, rc.left, rc.top, frame.m_frameSize.cx, frame.m_frameSize.cy, m_hDispMemDC, 0, 0, SRCCOPY);
            DeleteDisposalDC();
        }
        break;
    }
    default: break;
    }
}

void CPictureEx::DeleteDisposalDC() {
    if (m_hDispMemDC) {
        // The original bitmap is selected back before the DC is deleted so the saved bitmap can
        // then be deleted. Resetting the handles makes a repeat call do nothing.
        if (m_hDispOldBM) ::SelectObject(m_hDispMemDC, m_hDispOldBM);
        ::DeleteDC(m_hDispMemDC);
    }
    if (m_hDispMemBM) ::DeleteObject(m_hDispMemBM);
    m_hDispMemDC = nullptr;
    m_hDispMemBM = nullptr;
    m_hDispOldBM = nullptr;
}

void CPictureEx::StopAnimation() {
    m_bIsPlaying = FALSE;
    // The flag is set before the event so the woken thread sees it.
    m_bExitThread = TRUE;
    if (m_hExitEvent) SetEvent(m_hExitEvent);
    if (m_hThread) {
        // The thread only waits on the exit event, so it ends at once.
        WaitForSingleObject(m_hThread, 5000);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // The event and the flag are reset so a later Play can start a new thread. Calling this with
    // no thread only resets them.
    if (m_hExitEvent) ResetEvent(m_hExitEvent);
    m_bExitThread = FALSE;
}

void CPictureEx::ClearPicture() {
    // The thread is stopped first because it uses the frames and the DCs freed below.
    StopAnimation();
    if (m_pPicture) {
        m_pPicture->Release();
        m_pPicture = nullptr;
    }
    for (GifFrame &f : m_frames)
        if (f.m_pPicture) f.m_pPicture->Release();
    m_frames.clear();
    {
        std::lock_guard lock(m_bitmapLock);
        if (m_hMemDC) {
            if (m_hOldBitmap) ::SelectObject(m_hMemDC, m_hOldBitmap);
            ::DeleteDC(m_hMemDC);
        }
        if (m_hBitmap) ::DeleteObject(m_hBitmap);
        DeleteDisposalDC();
        DeleteBackground();
        m_hMemDC = nullptr;
        m_hBitmap = nullptr;
        m_hOldBitmap = nullptr;
    }
    m_pictureSize = {};
    m_nCurrFrame = m_nDataSize = m_nCurrOffset = m_nGlobalCTSize = 0;
    m_bIsGIF = FALSE;
    m_bIsInitialized = FALSE;
}

// Needs a prepared picture for its size. pParentDC should already hold the parent's drawing,
// because the pixels at the control's position are copied from it. The new copy replaces any old
// one under the lock and is painted into the memory bitmap at once.
BOOL CPictureEx::CopyParentBackground(CDC *pParentDC) {
    if (!m_bIsInitialized || !pParentDC || !pParentDC->m_hDC) return FALSE;
    CWnd *parent = GetParent();
    if (!parent) return FALSE;
    CRect rc;
    GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    // The parent's pixels under the control become the background.
    HDC copy = ::CreateCompatibleDC(pParentDC->m_hDC);
    HBITMAP bitmap = copy ? ::CreateCompatibleBitmap(pParentDC->m_hDC, m_pictureSize.cx, m_pictureSize.cy) : nullptr;
    if (!bitmap) {
        if (copy) ::DeleteDC(copy);
        return FALSE;
    }
    HGDIOBJ old = ::SelectObject(copy, bitmap);
    ::BitBlt(copy, 0, 0, m_pictureSize.cx, m_pictureSize.cy, pParentDC->m_hDC, rc.left, rc.top, SRCCOPY);
    std::lock_guard lock(m_bitmapLock);
    DeleteBackground();
    m_hBkDC = copy;
    m_hBkBitmap = bitmap;
    m_hBkOldBitmap = old;
    FillBackground({0, 0, m_pictureSize.cx, m_pictureSize.cy});
    return TRUE;
}

void CPictureEx::DeleteBackground() {
    if (m_hBkDC) {
        if (m_hBkOldBitmap) ::SelectObject(m_hBkDC, m_hBkOldBitmap);
        ::DeleteDC(m_hBkDC);
    }
    if (m_hBkBitmap) ::DeleteObject(m_hBkBitmap);
    m_hBkDC = nullptr;
    m_hBkBitmap = nullptr;
    m_hBkOldBitmap = nullptr;
}

void CPictureEx::WithMemoryDC(const std::function<void(HDC)> &fn) {
    std::lock_guard lock(m_bitmapLock);
    // The mutex is recursive, so fn may call members that take the lock again on this thread.
    fn(m_hMemDC);
}

void CPictureEx::OnPaint() {
    CPaintDC dc(this);
    // Holding the lock means a frame the thread is still drawing is never copied half-done.
    std::lock_guard lock(m_bitmapLock);
    if (m_hMemDC) ::BitBlt(dc.m_hDC, 0, 0, m_pictureSize.cx, m_pictureSize.cy, m_hMemDC, 0, 0, SRCCOPY);
}

void CPictureEx::OnDestroy() {
    // The thread invalidates m_hWnd, so it is stopped before the window goes.
    StopAnimation();
    CStatic::OnDestroy();
}

void CPictureEx::OnTimer(UINT_PTR nIDEvent) { CStatic::OnTimer(nIDEvent); }
