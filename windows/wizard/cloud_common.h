// Small routines that the wizard's pages share.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/wizard/qv_button.h"

// Gives a page's push button its pictures (normal, hover, pressed, disabled),
// the picture-only kind, the hand cursor (resource 134), and places it at its
// layout rectangle with each dimension one pixel larger.
void SetupPageButton(CWnd *pPage, CQvButton &button, UINT nLayoutId, UINT nNormal, UINT nHover, UINT nPressed, UINT nDisabled);
// The hand cursor of resource 134.
HCURSOR HandCursor();
// Places a button at a layout string's rectangle, each dimension one pixel
// larger.
void PlaceButton(CWnd *pPage, CWnd &button, UINT nLayoutId);
