/*
 * Two loopback listeners hand new sockets to _accept, which wraps each one in a ClientConnection
 * or turns it away, and a timer applies the time limits to those admitted. A connection leaves
 * _clients in one of two ways: it ends by itself and calls back into _gone, or stop() empties the
 * whole map. Both unkey the radio first if that client holds PTT. Status text and client rows are
 * rebuilt after such changes and passed on when they differ from the last ones sent. Members are
 * used without a lock, so start() and stop() must run on the thread the object lives on.
 */
#include "share/net/share_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <cstdio>
#include <utility>

#include "share/net/client_connection.h"

namespace tidewell {

namespace {

const std::string kLogPrefix = "Radio sharing: ";
// A limit is noticed at the first sweep after it passes, so a 2.0 s limit may take about 2.2 s to
// act.
constexpr int kSweepMs = 200;

// Client numbers are unique across both servers: the shared radio tells PTT holders
// apart by them.
std::atomic<std::uint64_t> next_client_id{1};

// The brackets keep the port apart from the colons of an IPv6 address: ::1 with port 50312 gives
// [::1]:50312.
std::string address_text(const QHostAddress& address, quint16 port) {
    const std::string host = address.toString().toStdString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        return "[" + host + "]:" + std::to_string(port);
    }
    return host + ":" + std::to_string(port);
}

// %g drops trailing zeros, so 15.0 reads "15" and 2.5 stays "2.5".
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

// Opens no socket and makes no timer, so the object can still be moved to another thread; start()
// creates them on the thread that runs it.
ShareServer::ShareServer(ShareProtocol protocol, SharedRadio& radio, Clock& clock,
                         SharingLimits limits, ShareServerCallbacks callbacks)
    : _protocol(protocol),
      _radio(radio),
      _clock(clock),
      _limits(limits),
      _callbacks(std::move(callbacks)) {}

// Neither unkeys the radio nor reports anything; RadioSharing calls stop() for that before
// deleting the server. The flag makes _gone return at once if a dying connection calls back.
ShareServer::~ShareServer() {
    _stopping = true;
    for (auto& [id, connection] : std::exchange(_clients, {})) delete connection;
}

// IPv4 alone decides, because a server without ::1 still counts as running.
bool ShareServer::listening() const { return _v4 && _v4->isListening(); }

// Asking again for the port in use keeps its clients connected. After a failed start listening()
// is false, so the same port is tried afresh.
void ShareServer::start(int port) {
    if (listening() && port == _port) return;
    if (listening()) stop("the " + _name() + " server moved to port " + std::to_string(port));
    _port = port;
    _failure.clear();
    const auto fail = [this](std::string why) {
        _failure = std::move(why);
        _v4.reset();
        _v6.reset();
        _log(_name() + " server not started — " + _failure);
        _publish_status();
    };
    // Checked before the cast to 16 bits, where 65537 would wrap to 1; port 0 would let the system
    // pick one.
    if (port < 1 || port > 65535) return fail("port " + std::to_string(port) + " is not a valid port");

    // Returns the server even when listen() failed, since the caller reads the reason from it.
    const auto open = [this, port](const QHostAddress& address) {
        auto server = std::make_unique<QTcpServer>();
        server->listen(address, static_cast<quint16>(port));
        QTcpServer* raw = server.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { _accept(*raw); });
        return server;
    };
    const auto in_use = "port " + std::to_string(port) + " is already in use";
    _v4 = open(QHostAddress(QHostAddress::LocalHost));
    if (!_v4->isListening()) {
        return fail(_v4->serverError() == QAbstractSocket::AddressInUseError
                        ? in_use
                        : "cannot listen on port " + std::to_string(port) + ": " +
                              _v4->errorString().toStdString());
    }
    _v6 = open(QHostAddress(QHostAddress::LocalHostIPv6));
    if (!_v6->isListening()) {
        // Another program on ::1 would take the clients that ask for "localhost"; a
        // system without IPv6 simply has no ::1.
        if (_v6->serverError() == QAbstractSocket::AddressInUseError) return fail(in_use);
        // From here on a non-null _v6 means that ::1 is listening, which the log line below relies
        // on.
        _v6.reset();
    }

    if (!_sweeper) {
        _sweeper = new QTimer(this);
        _sweeper->setInterval(kSweepMs);
        connect(_sweeper, &QTimer::timeout, this, [this] { _sweep(); });
    }
    _sweeper->start();
    _log(_name() + " server listening on 127.0.0.1:" + std::to_string(port) +
         (_v6 ? " and [::1]:" + std::to_string(port) : std::string()));
    _publish_status();
    _publish_clients();
}

void ShareServer::stop(const std::string& why) {
    // Read before the listeners go, so stopping a server that was not running logs nothing.
    const bool was_listening = listening();
    _stopping = true;
    const auto holder = _radio.ptt_holder();
    // The map is emptied first and _stopping is set, so a callback into _gone neither changes what
    // this loop walks nor deletes a connection twice. PTT is released while the connection's ref
    // still exists.
    for (auto& [id, connection] : std::exchange(_clients, {})) {
        if (holder == id) _radio.release_ptt(connection->ref(), "disconnected: " + why);
        connection->cut_off();
        delete connection;
    }
    // Lowered again because the server can be restarted; start() itself calls stop() when the port
    // changes.
    _stopping = false;
    _v4.reset();
    _v6.reset();
    if (_sweeper) _sweeper->stop();
    _failure.clear();
    _refused_since_sweep = 0;
    if (was_listening) _log(_name() + " server stopped");
    _publish_status();
    _publish_clients();
}

void ShareServer::_accept(QTcpServer& server) {
    // Several clients may be waiting by the time the signal is handled, so the queue is drained.
    while (server.hasPendingConnections()) {
        QTcpSocket* socket = server.nextPendingConnection();
        if (!socket) break;
        const QHostAddress peer = socket->peerAddress();
        if (!peer.isLoopback()) {
            // Cannot happen on a loopback listener; refused all the same.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Connections that are still closing count too, as they stay in the map until _gone.
        if (static_cast<int>(_clients.size()) >= _limits.max_clients) {
            _refuse(socket);
            continue;
        }
        ClientRef ref{next_client_id++, _protocol, address_text(peer, socket->peerPort())};
        auto* connection = new ClientConnection(socket, ref, _radio, _clock, _limits,
                                                [this](ClientConnection& c) { _gone(c); });
        connection->setParent(this);
        _clients.emplace(ref.id, connection);
        _log(ref.label() + " connected");
        _publish_status();
        _publish_clients();
    }
}

// A refused socket gets no ClientConnection or client number and has to clean up after itself.
void ShareServer::_refuse(QTcpSocket* socket) {
    ++_refused_since_sweep;
    if (_protocol == ShareProtocol::Rigctld) {
        socket->write("RPRT -14\n");
    } else {
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n");
    }
    // disconnectFromHost() sends the pending refusal before closing. The timer below has the
    // socket as its context, so it lapses if the socket is deleted first.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // One that never reads its refusal is not waited for.
    QTimer::singleShot(static_cast<int>(_limits.closing_s * 1000), socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void ShareServer::_gone(ClientConnection& connection) {
    if (_stopping) return;
    const ClientRef ref = connection.ref();
    if (_radio.ptt_holder() == ref.id) _radio.release_ptt(ref, "disconnected while holding PTT");
    _clients.erase(ref.id);
    // The call comes from the connection's own code, so deleting it here would destroy it beneath
    // its caller.
    connection.deleteLater();
    _log(ref.label() + " disconnected");
    _publish_status();
    _publish_clients();
}

void ShareServer::_sweep() {
    const double now = _clock.now();
    const auto holder = _radio.ptt_holder();
    // Works on a copy, since cut_off() and close() may lead to _gone, which erases from the map.
    // The pointers stay valid because _gone defers deletion to the event loop.
    std::vector<ClientConnection*> connections;
    for (auto& [id, connection] : _clients) connections.push_back(connection);
    for (ClientConnection* connection : connections) {
        const auto closing = connection->closing_since();
        if (closing && now - *closing >= _limits.closing_s) {
            connection->cut_off();  // it does not read its last replies
            continue;
        }
        const double silent = now - connection->last_request_at();
        // Unkeying leaves the client connected. With the default limits, a holder silent since 100
        // s is unkeyed at the first sweep from 115 s and closed from 400 s.
        if (holder == connection->ref().id && silent >= _limits.ptt_silence_s) {
            _radio.release_ptt(connection->ref(),
                               "sent nothing for " + seconds_text(_limits.ptt_silence_s) +
                                   " s while holding PTT");
        }
        if (!closing && silent >= _limits.idle_s) {
            _log(connection->ref().label() + " sent nothing for " + seconds_text(_limits.idle_s) +
                 " s; closing it");
            // Unlike cut_off(), this lets unsent replies go out; the closing limit above bounds
            // the wait.
            connection->close();
        }
    }
    // Refusals are summed into one line per sweep, so a client that reconnects in a tight loop
    // cannot flood the log.
    if (_refused_since_sweep > 0) {
        _log("refused " + std::to_string(_refused_since_sweep) + " " + _name() +
             (_refused_since_sweep == 1 ? " client" : " clients") + " — " +
             std::to_string(_limits.max_clients) + " already connected");
        _refused_since_sweep = 0;
    }
    // A client's last command changes without any event reaching the server, so the rows are
    // checked on each sweep.
    _publish_clients();
}

void ShareServer::_publish_status() {
    std::string status = _name() + ": ";
    if (listening()) {
        const int n = client_count();
        status += "listening on 127.0.0.1:" + std::to_string(_port) + ", " + std::to_string(n) +
                  (n == 1 ? " client" : " clients");
    } else if (!_failure.empty()) {
        status += _failure;
    } else {
        status += "off";
    }
    // Callers may publish freely: an unchanged text goes no further.
    if (status == _last_status) return;
    _last_status = status;
    if (_callbacks.status) _callbacks.status(_protocol, status);
}

void ShareServer::_publish_clients() {
    std::vector<SharingClientRow> rows;
    const auto holder = _radio.ptt_holder();
    // The map is ordered by client number, so rows keep the order of connecting and an unchanged
    // set compares equal. A holder on the other server matches no row here.
    for (const auto& [id, connection] : _clients) {
        rows.push_back({_protocol, connection->ref().address, connection->session().last_command(),
                        holder == id});
    }
    if (rows == _last_rows) return;
    _last_rows = rows;
    if (_callbacks.clients) _callbacks.clients(_protocol, std::move(rows));
}

void ShareServer::_log(const std::string& line) const {
    if (_callbacks.log) _callbacks.log(kLogPrefix + line);
}

}  // namespace tidewell
