// The bounds every sharing server keeps, so no client can hold the radio, the window or
// the other clients: how many may connect, how long one may stay silent, how much may
// wait unread for it.
#pragma once

#include <cstddef>

namespace tidewell {

struct SharingLimits {
    // Clients per server; more are answered "busy" and closed.
    int max_clients = 16;
    // A client holding PTT that sends no complete request for this long is unkeyed.
    // Clients poll about once a second.
    double ptt_silence_s = 15.0;
    // A client that sends no complete request for this long is disconnected.
    double idle_s = 300.0;
    // Replies a client has not read: beyond this it is cut off.
    std::size_t max_unread_bytes = 256 * 1024;
    // A connection being closed whose last replies still have not gone out after this long
    // is cut off.
    double closing_s = 2.0;
};

}  // namespace tidewell
