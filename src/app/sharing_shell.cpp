// The window's side of radio sharing: it owns the servers, which read the station's record
// and hand their writes to the station, tells them of the link coming and going, and
// takes their reports onto the UI thread.
#include <QThread>

#include "app/tidewell_app.h"
#include "share/net/radio_sharing.h"
#include "share/radio_view.h"

namespace tidewell {

void TidewellApp::_build_sharing() {
    SharingCallbacks callbacks;
    callbacks.log = [this](const std::string& line) { _log_from_any_thread(line); };
    callbacks.status = [this](ShareProtocol protocol, const std::string& status) {
        post([this, protocol, status] { _sharing_board.set_status(protocol, status); });
    };
    callbacks.clients = [this](ShareProtocol protocol, std::vector<SharingClientRow> rows) {
        post([this, protocol, rows = std::move(rows)]() mutable {
            _sharing_board.set_clients(protocol, std::move(rows));
        });
    };
    // Clients' writes are station units of their own class, laid over the record once
    // the radio took them; unkeying is urgent, as the window's own.
    auto run_write = [station = _station.get()](const RadioWrite& write,
                                               const std::function<void(YaesuCAT&)>& exchange) {
        const bool unkey = write.kind == RadioWrite::Kind::Ptt && !write.on;
        station->run_and_wait(unkey ? WorkClass::Urgent : WorkClass::Client, exchange,
                              record_patch_for(write));
    };
    auto read_record = [station = _station.get()] { return station->record(); };
    _sharing = std::make_unique<RadioSharing>(std::move(read_record), std::move(run_write),
                                              *_env.clock, std::move(callbacks),
                                              _env.sharing_limits);
}

void TidewellApp::_log_from_any_thread(const std::string& line) {
    if (QThread::currentThread() == thread()) {
        _log(line);
    } else {
        post([this, line] { _log(line); });
    }
}

}  // namespace tidewell
