#include "share/net/radio_sharing.h"

#include <QMetaObject>
#include <QThread>

namespace tidewell {

RadioSharing::RadioSharing(SharedRadio::ReadRecord read_record, SharedRadio::RunWrite run_write,
                           Clock& clock, SharingCallbacks callbacks, SharingLimits limits)
    : _clock(clock),
      _callbacks(std::move(callbacks)),
      _limits(limits),
      _radio(clock, std::move(read_record), _callbacks.log, std::move(run_write)) {}

RadioSharing::~RadioSharing() { shutdown(); }

ShareServer* RadioSharing::_server(ShareProtocol protocol) {
    if (!_thread) {
        // Started only once a server is wanted: a window that shares nothing has no
        // sharing thread.
        _thread = std::make_unique<QThread>();
        _thread->setObjectName("radio sharing");
        _thread->start();
        const ShareServerCallbacks callbacks{_callbacks.log, _callbacks.status, _callbacks.clients};
        _rigctld = new ShareServer(ShareProtocol::Rigctld, _radio, _clock, _limits, callbacks);
        _xmlrpc = new ShareServer(ShareProtocol::XmlRpc, _radio, _clock, _limits, callbacks);
        _rigctld->moveToThread(_thread.get());
        _xmlrpc->moveToThread(_thread.get());
    }
    return protocol == ShareProtocol::Rigctld ? _rigctld : _xmlrpc;
}

void RadioSharing::configure(ShareProtocol protocol, bool enabled, int port) {
    if (_shut_down) return;
    if (!enabled && !_thread) {
        if (_callbacks.status) _callbacks.status(protocol, std::string(protocol_name(protocol)) + ": off");
        return;
    }
    ShareServer* server = _server(protocol);
    const std::string why = std::string("the ") + protocol_name(protocol) + " server was switched off";
    QMetaObject::invokeMethod(
        server,
        [server, enabled, port, why] {
            if (enabled) {
                server->start(port);
            } else {
                server->stop(why);
            }
        },
        Qt::QueuedConnection);
}

void RadioSharing::set_allow_ptt(bool allowed) { _radio.set_allow_ptt(allowed); }

void RadioSharing::on_snapshot(const Snapshot& snap) { _radio.snapshot_applied(snap); }

void RadioSharing::on_link_up() { _radio.link_up(); }

void RadioSharing::on_link_lost() { _radio.link_lost(); }

void RadioSharing::shutdown() {
    if (_shut_down) return;
    _shut_down = true;
    // Said here, on the window's thread, while its log still takes lines.
    _radio.release_any_ptt("Tidewell is closing");
    if (_thread) {
        for (ShareServer* server : {_rigctld, _xmlrpc}) {
            // The sharing thread never waits for the window, so this wait is short.
            QMetaObject::invokeMethod(
                server,
                [server] {
                    server->stop("Tidewell is closing");
                    delete server;
                },
                Qt::BlockingQueuedConnection);
        }
        _rigctld = _xmlrpc = nullptr;
        _thread->quit();
        _thread->wait();
    }
    // Sends the unkey (if one is owed) before the window closes the link.
    _radio.shutdown();
}

}  // namespace tidewell
