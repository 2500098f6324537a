// One connected client of a sharing server: its socket, its protocol session, and the
// bookkeeping the server's limits need. Lives on the sharing thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "share/net/sharing_limits.h"
#include "share/session.h"
#include "share/shared_radio.h"

class QTcpSocket;

namespace tidewell {

class ClientConnection : public QObject, public SessionHost {
public:
    // `gone` runs once, on the sharing thread, when the connection has ended for any
    // reason; the server then deletes it.
    ClientConnection(QTcpSocket* socket, ClientRef ref, SharedRadio& radio, Clock& clock,
                     const SharingLimits& limits, std::function<void(ClientConnection&)> gone);
    ~ClientConnection() override;

    const ClientRef& ref() const { return _ref; }
    const ProtocolSession& session() const { return *_session; }
    // Clock time of the last complete request (or of connecting).
    double last_request_at() const { return _last_request_at; }
    // Closing, and for how long (clock time it began).
    std::optional<double> closing_since() const { return _closing_since; }

    // Ends the connection now, without waiting for unsent replies.
    void cut_off();

    // SessionHost
    std::optional<RadioView> view() override;
    void submit(const RadioWrite& write) override;
    void send(std::string_view bytes) override;
    void close() override;

private:
    struct Guard;

    void _read();
    void _finish_write(const WriteOutcome& outcome);
    void _note_requests();
    void _ended();

    QPointer<QTcpSocket> _socket;
    ClientRef _ref;
    SharedRadio& _radio;
    Clock& _clock;
    SharingLimits _limits;
    std::function<void(ClientConnection&)> _gone;
    std::unique_ptr<ProtocolSession> _session;
    double _last_request_at = 0.0;
    std::uint64_t _requests_seen = 0;
    std::optional<double> _closing_since;
    bool _ended_once = false;
    std::shared_ptr<Guard> _guard;
};

}  // namespace tidewell
