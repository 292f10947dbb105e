// The camera socket's relay path. The relay connection (rendezvous service,
// hole punch, UDT and the local forwarder) is a component of its own; until
// it is part of the viewer a relay attempt fails like an unreachable camera,
// and the direct/relay alternation goes on.
#include "windows/viewer/cam_sock.h"

SOCKET CQVCamSock::ConnectRelay() { return INVALID_SOCKET; }
