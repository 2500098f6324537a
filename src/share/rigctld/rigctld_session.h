// A client of the rigctld-compatible server: reads lines, answers reads from the radio
// as the station knows it and turns sets into radio writes, replying once each is done.
// One request at a time: while a write is on its way, later lines wait in the buffer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "share/rigctld/rigctld_command.h"
#include "share/session.h"

namespace tidewell {

// Hamlib's error numbers as rigctld reports them ("RPRT -9").
enum RigctldCode {
    kRigOk = 0,
    kRigInvalid = -1,        // invalid parameter
    kRigNotImplemented = -4, // no such command
    kRigIo = -6,             // I/O error: the radio is away or its link failed
    kRigRejected = -9,       // command rejected (PTT refused)
    kRigNotAvailable = -11,  // feature not available
    kRigBusy = -14,          // too much waiting for the radio
};

int rigctld_code(ShareError error);

class RigctldSession : public ProtocolSession {
public:
    // A line longer than this is answered with an error and skipped to its end.
    static constexpr std::size_t kMaxLine = 1024;
    // Input waiting behind a write; a client that sends more meanwhile is cut off.
    static constexpr std::size_t kMaxWaiting = 64 * 1024;

    explicit RigctldSession(SessionHost& host);

    void receive(std::string_view bytes) override;
    void write_finished(const WriteOutcome& outcome) override;

private:
    void _pump();
    void _handle(std::string_view line);
    void _answer(const RigctldRequest& request);
    void _write(const RigctldRequest& request, const RadioWrite& write);
    void _reply_code(const RigctldRequest& request, int code);
    void _reply_values(const RigctldRequest& request,
                       std::initializer_list<std::pair<std::string_view, std::string>> values);

    SessionHost& _host;
    std::string _buffer;
    bool _skipping = false;  // inside an over-long line
    bool _waiting = false;   // a write is on its way
    bool _closed = false;
    RigctldRequest _waiting_for;  // the request whose write is on its way
};

}  // namespace tidewell
