// The camera socket's relay path (the relay connection's side of the camera
// socket). Until it is joined to the relay connection, a relay attempt fails
// like an unreachable camera and the direct/relay alternation goes on.
#include "windows/viewer/cam_sock.h"

SOCKET CQVCamSock::ConnectRelay() { return INVALID_SOCKET; }
