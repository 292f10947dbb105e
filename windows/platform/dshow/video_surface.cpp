// The renderer's window surface: the picture goes in through the layer's
// painting, scaled to the client area.
#include "windows/platform/dshow/video_surface.h"

#include <cstdlib>

#include "windows/platform/winuser.h"
#include "windows/platform/winuser_ui.h"

namespace corvex::dshow {

// Paints one frame inside WM_PAINT, pairing BeginPaint with EndPaint even when there is no device
// context or no bits, so the window is validated either way. The bytes needed are the
// DWORD-aligned row width times the absolute height. For example, 320 pixels at 24 bits give
// 960-byte rows, and 240 rows need 230400 bytes. A negative or shorter length draws nothing.
void PaintVideoFrame(HWND window, const BITMAPINFOHEADER &header, const BYTE *bits, LONG length)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    if (dc && bits) {
        const LONG height = std::labs(header.biHeight);
        const std::size_t need = static_cast<std::size_t>(DIBWIDTHBYTES(static_cast<DWORD>(header.biWidth),
                                                                        header.biBitCount)) *
                                 static_cast<std::size_t>(height);
        if (length >= 0 && static_cast<std::size_t>(length) >= need) {
            RECT client{};
            GetClientRect(window, &client);
            BITMAPINFO info{};
            info.bmiHeader = header;
            StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, 0, 0, header.biWidth,
                          height, bits, &info, DIB_RGB_COLORS, 0x00CC0020 /* SRCCOPY */);
        }
    }
    EndPaint(window, &ps);
}

} // namespace corvex::dshow
