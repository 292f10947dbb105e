// What the relay's files share: session flags, time limits, socket waits.
#pragma once

#include <chrono>

#include "windows/viewer/relay_connection.h"

namespace corvex::relay {

using Clock = std::chrono::steady_clock;

// The wait value in force: the given one when above 0, else relay.default_wait.
int EffectiveWait(int waitSeconds);
// The rendezvous port (relay.port, 443 by default).
u_short ServicePort();

// Every connect on a slot starts a new epoch; a forwarder or punch of an older
// epoch ends as if the slot were closing.
unsigned SessionEpoch(int slot);
// The slot is closing or has moved on past epoch (slot -1: never stops).
bool ShouldStop(int slot, unsigned epoch);
// The client port the slot's forwarder waits for (0: any loopback client).
u_short ExpectedClient(int slot);

// Waits until s is readable (or writable) or the deadline passes, looking at
// the slot's flags every 100 ms. 1 ready, 0 time-out or stop, -1 error.
int WaitSocket(SOCKET s, bool forWrite, Clock::time_point deadline, int slot, unsigned epoch);

// Makes s blocking (false) or not (true). 0 or -1.
int SetNonBlocking(SOCKET s, bool nonBlocking);

void CloseSocket(SOCKET &s);

} // namespace corvex::relay
