// The renderer's window surface. Windows of this layer get their pixels from
// the painting layer; until a window has a surface there is nothing to draw
// into, and the renderer's latest picture stays readable through
// IBasicVideo::GetCurrentImage.
#include "windows/platform/dshow/video_surface.h"

namespace corvex::dshow {

void PresentVideoFrame(HWND, const BITMAPINFOHEADER &, const BYTE *, LONG) {}

} // namespace corvex::dshow
