// One record of the radio's whole state, read in one pass of CAT exchanges. Created fresh
// for each read and handed over whole; nobody changes it afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

struct TxStateRaw {
    std::string TX;  // cleaned reply to "TX", unchanged
    std::string MX;  // cleaned reply to "MX", unchanged
};

// Levels the radio refused to read in its present mode (it has no mic gain in CW and
// RTTY). Each keeps the last value read before, and the window shows the control as not
// available until the radio answers again.
struct RefusedLevels {
    enum Level { Volume, Sql, RfGain, Power, MicGain, COUNT };
    bool volume = false;
    bool sql = false;
    bool rf_gain = false;
    bool power = false;
    bool mic_gain = false;

    bool& operator[](Level level) {
        bool* flags[COUNT] = {&volume, &sql, &rf_gain, &power, &mic_gain};
        return *flags[level];
    }
    bool any() const { return volume || sql || rf_gain || power || mic_gain; }
    bool operator==(const RefusedLevels&) const = default;
};

struct Snapshot {
    std::string radio_id;
    std::string active_vfo = "A";  // "A" or "B"
    std::int64_t vfo_a = 0;
    std::int64_t vfo_b = 0;
    std::string mode_a;
    std::string mode_b;
    bool split = false;
    std::int64_t volume_raw = 0;
    std::int64_t sql = 0;
    std::int64_t rf_gain = 0;
    std::int64_t power = 0;
    std::int64_t mic_gain = 0;
    RefusedLevels refused;
    bool fine_tune = false;
    bool busy = false;
    int s_meter = 0;
    bool mox = false;
    bool tx_active = false;
    int tx_comp = 0;
    int tx_alc = 0;
    int tx_power = 0;
    int tx_swr = 0;
    // Only the fast snapshot has this key; consumers treat a missing one as empty.
    std::optional<std::vector<std::string>> tx_debug_raw;
    TxStateRaw tx_state_raw;
    bool nb = false;
    bool dnr = false;
    bool contour_apf = false;
    int preamp = 0;
    // The CW keyer speed in words a minute. The poller adds it to its snapshots, reading
    // it from the radio only every few seconds (YaesuCAT::paced_keyer_speed); nothing
    // when that has no reading, and in snapshots read by anyone else.
    std::optional<int> keyer_wpm;
    // Clock time (the link's clock) just before the first exchange of this reading. Not
    // a key of the record: it lets a consumer tell whether a change it made at a known
    // time can already show here (a reading that began after the change was sent does).
    double read_started_at = 0.0;
};

struct TxMeters {
    int tx_comp = 0;
    int tx_alc = 0;
    int tx_power = 0;
    int tx_swr = 0;
    std::vector<std::string> raw_lines;  // "RM{code}={reply}" for codes 3, 4, 5, 6
};

}  // namespace tidewell
