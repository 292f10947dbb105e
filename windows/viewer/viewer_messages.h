// Messages the camera sockets and the viewer's threads post to the viewer's
// preview window.
#pragma once

#include "windows/platform/winuser.h"

inline constexpr UINT WM_VIEWER_VIDEO_FORMAT = WM_USER + 1;    // first frame's size known
inline constexpr UINT WM_VIEWER_AUDIO_FORMAT = WM_USER + 2;    // WAVE format read
inline constexpr UINT WM_VIEWER_RESTART_VIDEO = WM_USER + 3;   // video socket stopped with its restart flag
inline constexpr UINT WM_VIEWER_RESTART_AUDIO = WM_USER + 4;   // audio socket likewise
inline constexpr UINT WM_VIEWER_RECORD_RESULT = WM_USER + 5;   // wParam: 0 started, 1 failed, 2 stream ended, 3 disk full
inline constexpr UINT WM_VIEWER_SNAPSHOT_RESULT = WM_USER + 6;
inline constexpr UINT WM_VIEWER_DEVCTRL_RESULT = WM_USER + 7;
inline constexpr UINT WM_VIEWER_UPDATE_RESULT = WM_USER + 8;
inline constexpr UINT WM_VIEWER_GRAPH_EVENT = WM_USER + 100;
