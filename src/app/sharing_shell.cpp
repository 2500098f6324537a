// The window's side of radio sharing: it owns the servers, feeds them what it learns of
// the radio (snapshots, S-meter readings, the link coming and going) and takes their
// reports onto the UI thread.
#include <QThread>

#include "app/tidewell_app.h"
#include "share/net/radio_sharing.h"

namespace tidewell {

namespace {

int index_of(ShareProtocol protocol) { return protocol == ShareProtocol::Rigctld ? 0 : 1; }

// What a client's write changes on the radio, for the record until the radio is read again.
RecordPatch record_patch_for(const RadioWrite& write) {
    RecordPatch patch;
    const Vfo vfo = write.vfo == 'B' ? Vfo::B : Vfo::A;
    switch (write.kind) {
        case RadioWrite::Kind::Frequency:
            patch.hz(vfo) = write.hz;
            break;
        case RadioWrite::Kind::Mode:
            (vfo == Vfo::B ? patch.mode_b : patch.mode_a) = write.mode;
            break;
        case RadioWrite::Kind::ActiveVfo:
            patch.active_vfo = vfo;
            break;
        case RadioWrite::Kind::Split:
            patch.split = write.on;
            break;
        case RadioWrite::Kind::Power:
            patch.power = write.power;
            break;
        case RadioWrite::Kind::Ptt:
            patch.mox = write.on;
            break;
    }
    return patch;
}

}  // namespace

void TidewellApp::_build_sharing() {
    SharingCallbacks callbacks;
    callbacks.log = [this](const std::string& line) { _log_from_any_thread(line); };
    callbacks.status = [this](ShareProtocol protocol, const std::string& status) {
        post([this, protocol, status] {
            _sharing_status[index_of(protocol)] = status;
            for (auto& panel : _panels) panel->_show_sharing_status(protocol, status);
        });
    };
    callbacks.clients = [this](ShareProtocol protocol, std::vector<SharingClientRow> rows) {
        post([this, protocol, rows = std::move(rows)] {
            _sharing_clients[index_of(protocol)] = rows;
            for (auto& panel : _panels) panel->_show_sharing_clients(protocol, rows);
        });
    };
    _sharing_status[0] = "rigctld: off";
    _sharing_status[1] = "XML-RPC: off";
    // Clients' writes are station units of their own class, laid over the record once
    // the radio took them; unkeying is urgent, as the window's own.
    auto run_write = [station = _station.get()](const RadioWrite& write,
                                               const std::function<void(YaesuCAT&)>& exchange) {
        const bool unkey = write.kind == RadioWrite::Kind::Ptt && !write.on;
        station->run_and_wait(unkey ? WorkClass::Urgent : WorkClass::Client, exchange,
                              record_patch_for(write));
    };
    _sharing = std::make_unique<RadioSharing>(*_cat, std::move(run_write), *_env.clock,
                                              std::move(callbacks), _env.sharing_limits);
}

const std::string& TidewellApp::sharing_status(ShareProtocol protocol) const {
    return _sharing_status[index_of(protocol)];
}

const std::vector<SharingClientRow>& TidewellApp::sharing_clients(ShareProtocol protocol) const {
    return _sharing_clients[index_of(protocol)];
}

void TidewellApp::_log_from_any_thread(const std::string& line) {
    if (QThread::currentThread() == thread()) {
        _log(line);
    } else {
        post([this, line] { _log(line); });
    }
}

}  // namespace tidewell
