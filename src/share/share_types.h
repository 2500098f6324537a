// Small types shared by the radio-sharing servers, the station and the shared radio: who
// a client is, what a client may change, and how a change turns out.
#pragma once

#include <cstdint>
#include <string>

#include "radio/radio_tables.h"

namespace tidewell {

enum class ShareProtocol { Rigctld, XmlRpc };

// The name operators know each protocol by, as it appears in the log and the window.
const char* protocol_name(ShareProtocol protocol);

// One connected client, as the shared radio and the log name it.
struct ClientRef {
    std::uint64_t id = 0;
    ShareProtocol protocol = ShareProtocol::Rigctld;
    std::string address;  // "127.0.0.1:50312" or "[::1]:50312"

    // "rigctld client 127.0.0.1:50312"
    std::string label() const;
};

// Why a client's request was not done. Each protocol turns these into its own error
// form (rigctld's RPRT codes, XML-RPC faults).
enum class ShareError {
    None,
    BadArgument,     // the request itself is wrong: unknown name, missing or bad value
    NotSupported,    // a real request this radio or program does not offer
    RadioAway,       // the radio link is down or not yet read since it came up
    PttNotAllowed,   // the operator has not allowed PTT from clients
    PttHeld,         // another client holds PTT
    Busy,            // too many writes waiting for the radio
    RadioFailed,     // the radio link failed while doing it
    ShuttingDown,    // the window is closing
};

struct WriteOutcome {
    ShareError error = ShareError::None;
    std::string message;  // for the client; empty when done

    bool ok() const { return error == ShareError::None; }
    static WriteOutcome done() { return {}; }
    static WriteOutcome failed(ShareError error, std::string message) {
        return {error, std::move(message)};
    }
};

// One line of the window's client list.
struct SharingClientRow {
    ShareProtocol protocol = ShareProtocol::Rigctld;
    std::string address;
    std::string last_command;
    bool holds_ptt = false;

    bool operator==(const SharingClientRow&) const = default;
};

// What a client may change on the radio. Each becomes one operation of the CAT command
// set on the shared radio's worker.
struct RadioWrite {
    enum class Kind { Frequency, Mode, ActiveVfo, Split, Power, Ptt };

    Kind kind = Kind::Frequency;
    char vfo = 'A';         // Frequency, Mode, ActiveVfo: 'A' or 'B'
    std::int64_t hz = 0;    // Frequency
    std::string mode;       // Mode: the radio's own mode name ("USB", "DATA-U")
    bool on = false;        // Split, Ptt
    int power = 0;          // Power: percent of full power, 5..100

    static RadioWrite frequency(char vfo, std::int64_t hz);
    static RadioWrite set_mode(char vfo, std::string mode);
    static RadioWrite active_vfo(char vfo);
    static RadioWrite split(bool on);
    static RadioWrite set_power(int percent);
    static RadioWrite ptt(bool on);
};

// The sharing code's names for the radio's receive range (radio/radio_tables.h).
inline constexpr std::int64_t kRadioMinHz = RADIO_MIN_HZ;
inline constexpr std::int64_t kRadioMaxHz = RADIO_MAX_HZ;

}  // namespace tidewell
