#include "share/net/client_connection.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <mutex>

#include "share/session_factory.h"

namespace tidewell {

namespace {

constexpr qint64 kReadChunk = 16 * 1024;

}  // namespace

// Lets the shared radio's worker hand a write's outcome to this connection's thread
// without ever touching a connection that is gone.
struct ClientConnection::Guard {
    std::mutex mutex;
    ClientConnection* connection = nullptr;
};

ClientConnection::ClientConnection(QTcpSocket* socket, ClientRef ref, SharedRadio& radio,
                                   Clock& clock, const SharingLimits& limits,
                                   std::function<void(ClientConnection&)> gone)
    : _socket(socket),
      _ref(std::move(ref)),
      _radio(radio),
      _clock(clock),
      _limits(limits),
      _gone(std::move(gone)),
      _guard(std::make_shared<Guard>()) {
    _guard->connection = this;
    socket->setParent(this);
    // Qt stops reading from the system once this much waits, so a fast sender is held
    // back by TCP instead of growing our memory.
    socket->setReadBufferSize(kReadChunk * 4);
    _session = make_session(_ref.protocol, *this);
    _last_request_at = _clock.now();
    connect(socket, &QTcpSocket::readyRead, this, [this] { _read(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { _ended(); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!_socket || _socket->state() != QAbstractSocket::ConnectedState) _ended();
    });
}

ClientConnection::~ClientConnection() {
    std::lock_guard<std::mutex> guard(_guard->mutex);
    _guard->connection = nullptr;
}

void ClientConnection::cut_off() {
    if (_socket) _socket->abort();
    _ended();
}

std::optional<RadioView> ClientConnection::view() { return _radio.view(); }

void ClientConnection::submit(const RadioWrite& write) {
    _radio.submit(_ref, write, [guard = _guard](const WriteOutcome& outcome) {
        std::lock_guard<std::mutex> lock(guard->mutex);
        ClientConnection* connection = guard->connection;
        if (!connection) return;
        // Queued even when called from within submit(): the session never sees its
        // outcome before submit() has returned. Qt drops it if the connection is deleted.
        QMetaObject::invokeMethod(
            connection, [connection, outcome] { connection->_finish_write(outcome); },
            Qt::QueuedConnection);
    });
}

void ClientConnection::send(std::string_view bytes) {
    if (!_socket || _ended_once) return;
    _socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (static_cast<std::size_t>(_socket->bytesToWrite()) > _limits.max_unread_bytes) {
        // It sends requests but does not read the answers.
        cut_off();
    }
}

void ClientConnection::close() {
    if (_closing_since || !_socket) return;
    _closing_since = _clock.now();
    _socket->disconnectFromHost();
}

void ClientConnection::_read() {
    while (_socket && !_ended_once && _socket->bytesAvailable() > 0) {
        const QByteArray data = _socket->read(kReadChunk);
        if (data.isEmpty()) break;
        if (_closing_since) continue;  // said goodbye: what it sends now is not read
        _session->receive(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        _note_requests();
    }
}

void ClientConnection::_finish_write(const WriteOutcome& outcome) {
    if (_ended_once) return;
    _session->write_finished(outcome);
    _note_requests();
}

void ClientConnection::_note_requests() {
    if (_session->requests() == _requests_seen) return;
    _requests_seen = _session->requests();
    _last_request_at = _clock.now();
}

void ClientConnection::_ended() {
    if (_ended_once) return;
    _ended_once = true;
    if (_gone) _gone(*this);
}

}  // namespace tidewell
