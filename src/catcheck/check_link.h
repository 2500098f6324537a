// The radio check's own exchanges with the radio. Unlike Tidewell's link, which reads once
// after a fixed delay and cleans what it got, the check keeps listening until a reply of
// the command's own is complete (or about 0.3 s have passed; half a second for a setting's
// possible refusal) and keeps every byte as it arrived, since the raw bytes are what the
// report is for. Everything goes through the
// SerialPort seam and a Clock, so the same code runs against the simulated radio in no
// real time.
#pragma once

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cat/clock.h"
#include "cat/serial_port.h"

namespace tidewell::catcheck {

// Reasons the check stops before its end. Each carries the sentence the report shows.
class CheckStopped : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The port failed (a pulled cable shows as write or read errors).
class LinkLost : public CheckStopped {
  public:
    using CheckStopped::CheckStopped;
};
// Ctrl+C, SIGTERM or a caller's stop request.
class StopRequested : public CheckStopped {
  public:
    StopRequested() : CheckStopped("the check was asked to stop") {}
};
// The radio transmits (keyed by its microphone or another program).
class TransmitSeen : public CheckStopped {
  public:
    using CheckStopped::CheckStopped;
};
// A value the check needs (to put things back) could not be read.
class ValueMissing : public CheckStopped {
  public:
    using CheckStopped::CheckStopped;
};

// Splits arriving bytes into the radio's ";"-ended lines. Line noise, blanks and bytes
// that are not ASCII are dropped from the lines (the raw bytes are kept elsewhere); what
// follows the last ";" waits for the rest.
class LineBuffer {
  public:
    std::vector<std::string> feed(std::string_view bytes);
    bool has_partial() const { return !_partial.empty(); }

  private:
    std::string _partial;
};

// True for a command that would key the transmitter ("MX1;", "TX1;", "TX2;"...). The
// check never sends one; the link refuses to.
bool keys_transmitter(std::string_view command);

enum class Outcome {
    Answered,  // a line of the command's own came back
    Refused,   // "?;" came back
    Quiet,     // nothing of the command's came back in time (the usual end of a setting)
};

struct Exchange {
    std::string sent;                  // as written, with its ";"
    bool setting = false;              // a setting (its reply can only be "?;"), not a read
    double at = 0.0;                   // seconds since the check began, when written
    std::string earlier;               // bytes that had arrived before it was written
    std::string raw;                   // bytes that arrived after, up to its reply
    std::string reply;                 // its own line ("?;" included), "" when none came
    std::vector<std::string> foreign;  // complete lines of other commands among `raw`
    double seconds = 0.0;              // from writing to its reply, or the whole wait
    Outcome outcome = Outcome::Quiet;
};

class CheckLink {
  public:
    // How long a read listens for its reply; the radio answers within tens of ms. A read
    // that got nothing is simply tried again, and its late reply is kept when it comes.
    static constexpr double REPLY_WAIT = 0.3;
    // How long a setting listens for a refusal. Its only answer is "?;", and a refusal
    // that came late would otherwise pass for a setting taken, so it waits longer.
    static constexpr double SETTING_WAIT = 0.5;
    // How often it looks at the port meanwhile.
    static constexpr double READ_STEP = 0.005;

    // `stop` (may be null) is looked at before every exchange while stops are allowed.
    CheckLink(SerialPort& port, Clock& clock, const std::atomic<bool>* stop);

    Clock& clock() const { return _clock; }
    // Seconds since the link was made.
    double elapsed() const;

    // A read: its reply is the line that starts with the command's letters and digits
    // ("MD0;" is answered by "MD0…;") or "?;".
    Exchange read(std::string_view command, double wait = REPLY_WAIT);
    // A setting: its only possible reply is "?;"; silence means the radio took it.
    Exchange set(std::string_view command, double wait = SETTING_WAIT);

    // The bare tools for paced reading (the poll and the recall timing): write one
    // command, and take whatever has arrived. Both throw LinkLost when the port fails.
    void write(std::string_view command);
    std::string take();

    // Once restoring begins, a stop request must not interrupt it.
    void allow_stop(bool allowed) { _stop_allowed = allowed; }
    void check_stop() const;
    // False once the port has failed: nothing more can reach the radio.
    bool alive() const { return _alive; }

  private:
    // `reply_head` is what the reply of a read starts with; none for a setting.
    Exchange exchange(std::string_view command, std::optional<std::string_view> reply_head,
                      double wait);

    SerialPort& _port;
    Clock& _clock;
    const std::atomic<bool>* _stop;
    bool _stop_allowed = true;
    bool _alive = true;
    double _start;
};

// The command with its ";" (added when missing).
std::string with_semicolon(std::string_view command);

}  // namespace tidewell::catcheck
