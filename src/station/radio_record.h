// The radio's state as the station last knew it: one plain value that every reader copies
// whole, so the window, the sharing servers and later views never keep copies of their own
// or read a value back out of display text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cat/snapshot.h"

namespace tidewell {

enum class Vfo { A, B };

enum class LinkState {
    Down,  // no link open (never connected, disconnected, or the connect failed)
    Up,    // open; the radio's fields are valid once has_reading is set
    Lost,  // polling found the link gone; link_error says why
};

struct RadioRecord {
    // Raised by every publication; a reader that saw N has seen everything up to N.
    std::uint64_t sequence = 0;
    // Raised by each kind of reading, so a reader that sees only the latest record (it
    // may skip publications) can still tell which kinds came in since it last looked.
    std::uint64_t snapshots = 0;
    std::uint64_t s_meter_reads = 0;
    std::uint64_t frequency_reads = 0;
    // The link's clock just before the last snapshot's and the last fast frequency read's
    // first exchange went out: a change made before it can show in what was read.
    double snapshot_started_at = 0.0;
    double frequency_read_started_at = 0.0;
    LinkState link = LinkState::Down;
    std::string link_error;
    // A snapshot of this link has arrived: until then the radio's fields are defaults.
    bool has_reading = false;

    std::string radio_id;
    Vfo active_vfo = Vfo::A;
    std::int64_t hz_a = 0;
    std::int64_t hz_b = 0;
    std::string mode_a;  // the radio's own names ("USB", "DATA-U", "Unknown(x)")
    std::string mode_b;
    bool split = false;
    std::int64_t volume_raw = 0;  // 0..255
    std::int64_t sql = 0;         // 0..100
    std::int64_t rf_gain = 0;     // 0..255
    std::int64_t power = 0;       // percent
    std::int64_t mic_gain = 0;    // 0..100
    RefusedLevels refused;
    bool fine_tune = false;
    bool busy = false;
    int s_meter = 0;  // raw, 0..255
    bool mox = false;        // keyed by CAT
    bool tx_active = false;  // transmitting, as the radio reports it (an accepted MOX too)
    int tx_comp = 0;  // raw meters; 0 in receive
    int tx_alc = 0;
    int tx_power = 0;
    int tx_swr = 0;
    // The last snapshot's raw transmit replies, for the diagnostic log.
    TxStateRaw tx_state_raw;
    std::optional<std::vector<std::string>> tx_debug_raw;
    bool nb = false;
    bool dnr = false;
    bool contour_apf = false;
    int preamp = 0;
    std::optional<int> keyer_wpm;  // nothing until read on this link

    std::int64_t hz(Vfo vfo) const { return vfo == Vfo::B ? hz_b : hz_a; }
};

// The fields an accepted write changed, laid over the record until the radio is read
// again after the write (see RecordBoard).
struct RecordPatch {
    std::optional<Vfo> active_vfo;
    std::optional<std::int64_t> hz_a;
    std::optional<std::int64_t> hz_b;
    std::optional<std::string> mode_a;
    std::optional<std::string> mode_b;
    std::optional<bool> split;
    std::optional<std::int64_t> volume_raw;
    std::optional<std::int64_t> sql;
    std::optional<std::int64_t> rf_gain;
    std::optional<std::int64_t> power;
    std::optional<std::int64_t> mic_gain;
    std::optional<bool> fine_tune;
    std::optional<bool> mox;  // also shows as transmitting, as the radio will
    std::optional<bool> nb;
    std::optional<bool> dnr;
    std::optional<bool> contour_apf;
    std::optional<int> preamp;

    bool empty() const;
    void apply_to(RadioRecord& record) const;
    std::optional<std::int64_t>& hz(Vfo vfo) { return vfo == Vfo::B ? hz_b : hz_a; }
};

// The radio's fields of a snapshot; the link fields and the sequence are left as they are.
void take_snapshot_fields(RadioRecord& record, const Snapshot& snap);
// The record's radio fields as a snapshot, for code that still takes snapshots.
Snapshot snapshot_of(const RadioRecord& record);

}  // namespace tidewell
