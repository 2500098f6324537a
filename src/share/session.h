// One client's conversation with a sharing server, without sockets: bytes come in,
// replies go out through the host, and radio writes start through the host and finish
// later on the same thread. The servers wire a session to its socket; tests and the fuzz
// targets wire it to plain buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "share/radio_view.h"
#include "share/share_types.h"

namespace tidewell {

class SessionHost {
public:
    virtual ~SessionHost() = default;
    // The radio as it is now; nothing while it is away.
    virtual std::optional<RadioView> view() = 0;
    // Starts a radio write. The host calls the session's write_finished() with its outcome
    // later, on the session's thread, never from within this call.
    virtual void submit(const RadioWrite& write) = 0;
    virtual void send(std::string_view bytes) = 0;
    // Closes the connection once what was sent has gone out.
    virtual void close() = 0;
};

class ProtocolSession {
public:
    virtual ~ProtocolSession() = default;

    virtual void receive(std::string_view bytes) = 0;
    virtual void write_finished(const WriteOutcome& outcome) = 0;

    // The last complete request, short and printable, for the window's client list.
    const std::string& last_command() const { return _last_command; }
    // Complete requests so far: a client that sends nothing complete is idle.
    std::uint64_t requests() const { return _requests; }

protected:
    void note_request(std::string_view text);

private:
    std::string _last_command;
    std::uint64_t _requests = 0;
};

}  // namespace tidewell
