// tidewell-catcheck's logic: a short, reversible script of CAT reads and settings that
// settles the questions about the real FTDX-10 that Tidewell and its simulated radio could
// only assume, and a plain-text report of what the radio answered for the owner to send.
//
// It never keys the transmitter and refuses to run while the radio transmits; it writes
// down everything it will change before changing it and puts it all back at the end, also
// when the cable is pulled, the radio refuses a value or a stop is requested half-way.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cat/clock.h"
#include "cat/serial_port.h"

namespace tidewell::catcheck {

struct CheckOptions {
    std::string port;
    int baud = 38400;
    double poll_seconds = 20.0;  // how long the poll like Tidewell's runs (0: not at all)
    std::string started;         // local date and time for the report's head
};

// One question and what the radio said to it.
struct Answer {
    int number = 0;  // 1..8; 0 for the note on auto information
    std::string topic;
    std::string verdict;
};

// How the replies of the poll like Tidewell's came.
struct PollCounts {
    int reads = 0;
    int on_time = 0;      // its reply complete within its own 60 ms
    int refused = 0;      // answered "?;"
    int late = 0;         // its reply complete only after its 60 ms
    int missing = 0;      // no reply within a second
    int foreign = 0;      // lines that answer none of the reads in flight
    double latest = 0.0;  // the longest time a late reply took
    int cycles = 0;
};

// One setting the check may have touched, at the end.
struct RestoreLine {
    enum class State {
        AsFound,     // read back as it was found
        PutBack,     // it had changed; set back and read back as found
        NotPutBack,  // could not be set back or confirmed: `by_hand` says what to do
    };
    std::string setting;   // "VFO A", "Meter selection"...
    std::string original;  // as found: "7.200000 MHz LSB"
    State state = State::AsFound;
    std::string detail;   // what was read back, or why it failed
    std::string by_hand;  // "VFO A: 7.200000 MHz LSB — tune it back at the radio"
};

enum class Ending {
    Completed,  // every step ran
    NotOpened,  // the port could not be opened: nothing reached the radio
    Refused,    // not an FTDX-10, or it transmits: nothing was changed
    Stopped,    // ended early (stop request, lost link, transmitting, refused values)
};

struct CheckResult {
    Ending ending = Ending::Completed;
    bool stop_requested = false;
    std::string reason;  // why it refused or stopped
    std::vector<Answer> answers;
    PollCounts poll;  // all zero when the poll did not run
    std::vector<RestoreLine> restore;
    std::string report;  // the whole report text

    bool everything_restored() const;
    // 0 ran and restored everything; 1 stopped early, everything restored; 2 the port
    // could not be opened; 3 refused to start; 4 something could not be put back.
    int exit_status() const;
};

// Runs the whole check on the port `options.port`, opened with `opener` as Tidewell opens
// it. `stop` is looked at between steps; `progress` gets one line at a time for the
// operator (stderr in the tool).
CheckResult run_check(const CheckOptions& options, const PortOpener& opener, Clock& clock,
                      const std::atomic<bool>& stop,
                      const std::function<void(std::string_view)>& progress);

}  // namespace tidewell::catcheck
