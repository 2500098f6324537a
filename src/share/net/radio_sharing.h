// Radio sharing as the window owns it: the shared radio over the station's record, and the
// two servers on their own thread with its own event loop. The window tells it of the
// link coming and going and of snapshots (for the PTT hold), and switches the servers; the
// servers report back through callbacks that may run on any thread and must not block.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cat/clock.h"
#include "share/net/share_server.h"
#include "share/net/sharing_limits.h"
#include "share/shared_radio.h"

class QThread;

namespace tidewell {

struct SharingCallbacks {
    std::function<void(const std::string& line)> log;
    std::function<void(ShareProtocol, const std::string& status)> status;
    std::function<void(ShareProtocol, std::vector<SharingClientRow>)> clients;
};

class RadioSharing {
public:
    // `read_record` reads the station's record; `run_write` hands each client write to the
    // owner of the link (see SharedRadio).
    RadioSharing(SharedRadio::ReadRecord read_record, SharedRadio::RunWrite run_write, Clock& clock,
                 SharingCallbacks callbacks, SharingLimits limits = {});
    ~RadioSharing();

    RadioSharing(const RadioSharing&) = delete;
    RadioSharing& operator=(const RadioSharing&) = delete;

    // UI thread. Switches a server on (at `port`, moving it if it listens elsewhere) or
    // off (disconnecting its clients and unkeying the radio for one that holds PTT).
    void configure(ShareProtocol protocol, bool enabled, int port);
    void set_allow_ptt(bool allowed);

    // UI thread: what the window learns of the radio.
    void on_snapshot(const Snapshot& snap);
    void on_link_up();
    void on_link_lost();

    // UI thread. Unkeys the radio if a client holds PTT, disconnects every client, stops
    // both servers and the shared radio's worker. Later calls do nothing.
    void shutdown();

    SharedRadio& radio() { return _radio; }

private:
    ShareServer* _server(ShareProtocol protocol);

    Clock& _clock;
    SharingCallbacks _callbacks;
    SharingLimits _limits;
    SharedRadio _radio;
    std::unique_ptr<QThread> _thread;
    ShareServer* _rigctld = nullptr;
    ShareServer* _xmlrpc = nullptr;
    bool _shut_down = false;
};

}  // namespace tidewell
