// Rendering the overlay's text into its one-bit mask.
#include "windows/viewer/filter_overlay.h"

HBITMAP COverlayController::RenderTextMask(HDC) { return nullptr; }

bool COverlayController::RenderMask() { return false; }
