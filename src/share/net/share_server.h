// One sharing server (rigctld or XML-RPC): listens on the loopback addresses only
// (127.0.0.1 and ::1), accepts up to the client limit, and keeps every connection within
// the limits. Lives on the sharing thread; it tells the window what it is doing through
// callbacks that must not block (they post to the UI thread).
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "share/net/sharing_limits.h"
#include "share/shared_radio.h"

class QTcpServer;
class QTcpSocket;

namespace tidewell {

class ClientConnection;

struct ShareServerCallbacks {
    std::function<void(const std::string& line)> log;
    std::function<void(ShareProtocol, const std::string& status)> status;
    std::function<void(ShareProtocol, std::vector<SharingClientRow>)> clients;
};

class ShareServer : public QObject {
public:
    ShareServer(ShareProtocol protocol, SharedRadio& radio, Clock& clock, SharingLimits limits,
                ShareServerCallbacks callbacks);
    ~ShareServer() override;

    // Sharing thread. Listens on `port` (stopping first if it listens elsewhere); a port
    // that cannot be had is reported in the status and the log.
    void start(int port);
    // Sharing thread. Disconnects every client (unkeying the radio for one holding PTT)
    // and stops listening. `why` ends the unkey's log line.
    void stop(const std::string& why);

    bool listening() const;
    int client_count() const { return static_cast<int>(_clients.size()); }

private:
    void _accept(QTcpServer& server);
    void _refuse(QTcpSocket* socket);
    void _gone(ClientConnection& connection);
    void _sweep();
    void _publish_status();
    void _publish_clients();
    void _log(const std::string& line) const;
    std::string _name() const { return protocol_name(_protocol); }

    ShareProtocol _protocol;
    SharedRadio& _radio;
    Clock& _clock;
    SharingLimits _limits;
    ShareServerCallbacks _callbacks;
    std::unique_ptr<QTcpServer> _v4;
    std::unique_ptr<QTcpServer> _v6;
    std::map<std::uint64_t, ClientConnection*> _clients;
    int _port = 0;
    bool _stopping = false;  // connections ending now need no bookkeeping
    int _refused_since_sweep = 0;
    std::string _failure;  // why the last start failed; empty when it did not
    std::string _last_status;
    std::vector<SharingClientRow> _last_rows;
    QTimer* _sweeper = nullptr;
};

}  // namespace tidewell
