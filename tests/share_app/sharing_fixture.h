// Helpers for the sharing servers in a running window: a free loopback port, a plain
// socket client that never blocks the window's event loop, and waiting on the radio.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <cerrno>
#include <string>

#include "app/app_fixture.h"
#include "share/net/radio_sharing.h"

namespace tidewell::testing {

// A port nobody listens on right now.
inline int free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A TCP client on plain sockets, non-blocking, so the test thread can keep the window's
// event loop running while it waits.
class RawClient {
  public:
    RawClient(int port, bool ipv6 = false, int receive_buffer = 0) {
        _fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receive_buffer > 0)
            ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        int rc = -1;
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            a.sin6_addr = in6addr_loopback;
            rc = ::connect(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            rc = ::connect(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        _connected = rc == 0;
        ::fcntl(_fd, F_SETFL, ::fcntl(_fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return _connected; }
    void close() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

    // Sends what the socket takes now; returns how much.
    std::size_t send_some(const std::string& bytes) {
        const ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) _peer_closed = true;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    void send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size() && !_peer_closed) done += send_some(bytes.substr(done));
    }
    // Reads what has arrived; notes the peer's close.
    void drain() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n > 0) {
                _received.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) _peer_closed = true;
            return;
        }
    }
    // Sends `line` and pumps until `lines` more line breaks have arrived; returns them.
    std::string ask(AppHarness& h, const std::string& line, int lines = 1, int timeout_ms = 3000) {
        const std::size_t from = _received.size();
        send(line + "\n");
        h.pump_until(
            [&] {
                drain();
                return std::count(_received.begin() + static_cast<std::ptrdiff_t>(from),
                                  _received.end(), '\n') >= lines;
            },
            timeout_ms);
        return _received.substr(from);
    }
    bool wait_closed(AppHarness& h, int timeout_ms = 3000) {
        return h.pump_until(
            [&] {
                drain();
                return _peer_closed;
            },
            timeout_ms);
    }
    const std::string& received() const { return _received; }
    bool peer_closed() const { return _peer_closed; }

  private:
    int _fd = -1;
    bool _connected = false;
    bool _peer_closed = false;
    std::string _received;
};

}  // namespace tidewell::testing
