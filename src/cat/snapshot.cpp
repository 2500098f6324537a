// The two status snapshots and the transmit meter reads.
//
// Each exchange takes the link's lock by itself, so a snapshot is a sequence of single
// reads that other threads' commands (or the caller's own, at its read boundary) may
// interleave, not one instant of the radio.
#include <algorithm>
#include <functional>

#include "cat/reply_forms.h"
#include "cat/yaesu_cat.h"

namespace tidewell {

namespace {

// "ID{id};" gives the text between; anything else is kept whole, so an empty reply
// tells the caller that the radio stayed silent.
std::string read_id(std::string_view reply) {
    if (reply_forms::has_form(reply, "ID")) return std::string(reply.substr(2, reply.size() - 3));
    return std::string(reply);
}

// The mode command addresses the main side (the active VFO) and the sub side (the
// other one); the record is keyed by VFO letter.
void assign_modes(Snapshot& snap, std::string main_mode, std::string sub_mode) {
    if (snap.active_vfo == "A") {
        snap.mode_a = std::move(main_mode);
        snap.mode_b = std::move(sub_mode);
    } else {
        snap.mode_a = std::move(sub_mode);
        snap.mode_b = std::move(main_mode);
    }
}

void take_meters(Snapshot& snap, const TxMeters& meters) {
    snap.tx_comp = meters.tx_comp;
    snap.tx_alc = meters.tx_alc;
    snap.tx_power = meters.tx_power;
    snap.tx_swr = meters.tx_swr;
}

// A state reply whose form only decides its meaning ("TX", "MX"): read with the link's
// tries, and kept as the last try left it when none gave a well-formed answer.
std::string read_state_reply(YaesuCAT& cat, std::string_view command, std::size_t min_size,
                             double delay) {
    std::string text;
    try {
        cat.read_reply(
            command,
            [&](const std::string& reply) {
                text = reply;
                if (!reply_forms::has_form(reply, command, min_size)) {
                    reply_forms::fail_unexpected(command, reply);
                }
            },
            delay);
    } catch (const UnexpectedReplyError&) {
        // Not transmitting, as far as this reply tells.
    }
    return text;
}

}  // namespace

// The receiver functions are the least important part of the record: whatever goes
// wrong with them (even a lost link) must not cost the operator the whole snapshot. The
// boundary is called outside the guards, so what it throws still abandons the reading.
void YaesuCAT::_read_receiver_functions(Snapshot& snap, const ReadBoundary& between_reads) {
    const auto boundary = [&] {
        if (between_reads) between_reads(snap);
    };
    snap.nb = _safe_get_bool([&] { return get_nb(); });
    boundary();
    snap.dnr = _safe_get_bool([&] { return get_dnr(); });
    boundary();
    snap.contour_apf = _safe_get_bool([&] { return get_contour_apf(); });
    boundary();
    snap.preamp = _safe_get_int([&] { return get_preamp(); }, 0);
}

// A level the radio refuses in its present mode does not cost the snapshot: the record
// keeps the last value read and marks the level refused. Any other failure fails it.
std::int64_t YaesuCAT::_read_level(RefusedLevels::Level level,
                                   const std::function<std::int64_t()>& read,
                                   RefusedLevels& refused) {
    try {
        const std::int64_t value = read();
        std::lock_guard<std::mutex> guard(_memory_mutex);
        _last_levels[level] = value;
        return value;
    } catch (const RadioRefusedError&) {
        refused[level] = true;
        std::lock_guard<std::mutex> guard(_memory_mutex);
        return _last_levels[level].value_or(0);
    }
}

Snapshot YaesuCAT::status_snapshot(const ReadBoundary& between_reads) {
    Snapshot snap;
    snap.read_started_at = _clock->now();
    std::string tx_reply;
    std::string mx_reply;
    std::string main_mode;
    std::string sub_mode;
    using Level = RefusedLevels::Level;

    // One read each (the transmit meters, which go together, aside), in the order the
    // radio is read; the boundary runs between two of them.
    const std::function<void()> reads[] = {
        // Transmit state first: the power and SWR meters drop soon after transmission ends.
        [&] { tx_reply = read_state_reply(*this, "TX", 3, DEFAULT_DELAY); },
        // The meters follow MX at once: they are read only while transmitting, and the
        // SWR meter's selection and read belong together.
        [&] {
            mx_reply = read_state_reply(*this, "MX", 3, DEFAULT_DELAY);
            snap.mox = _parse_state_reply(mx_reply, "MX").value_or(false);
            snap.tx_active = _parse_state_reply(tx_reply, "TX").value_or(false) || snap.mox;
            snap.tx_state_raw = {tx_reply, mx_reply};
            std::vector<std::string> meter_lines;
            if (snap.tx_active) {
                TxMeters meters = get_tx_meters();
                take_meters(snap, meters);
                meter_lines = std::move(meters.raw_lines);
            }
            snap.tx_debug_raw = std::move(meter_lines);
        },
        [&] { snap.active_vfo = get_active_vfo(); },
        [&] { snap.vfo_a = get_vfo_a(); },
        [&] { snap.vfo_b = get_vfo_b(); },
        [&] { main_mode = get_mode("A"); },
        [&] {
            sub_mode = get_mode("B");
            assign_modes(snap, std::move(main_mode), std::move(sub_mode));
        },
        [&] { snap.radio_id = get_id(); },
        [&] { snap.split = get_split(); },
        [&] {
            snap.volume_raw =
                _read_level(Level::Volume, [&] { return get_volume(); }, snap.refused);
        },
        [&] { snap.sql = _read_level(Level::Sql, [&] { return get_sql(); }, snap.refused); },
        [&] {
            snap.rf_gain = _read_level(Level::RfGain, [&] { return get_rf_gain(); }, snap.refused);
        },
        [&] { snap.power = _read_level(Level::Power, [&] { return get_power(); }, snap.refused); },
        [&] {
            snap.mic_gain =
                _read_level(Level::MicGain, [&] { return get_mic_gain(); }, snap.refused);
        },
        [&] { snap.fine_tune = get_fine_tune(); },
        [&] { snap.busy = get_busy(); },
        [&] { snap.s_meter = get_s_meter(); },
        [&] { _read_receiver_functions(snap, between_reads); },
    };
    bool first = true;
    for (const auto& read : reads) {
        if (!first && between_reads) between_reads(snap);
        first = false;
        read();
    }
    return snap;
}

Snapshot YaesuCAT::status_snapshot_slow(double delay, const ReadBoundary& between_reads) {
    using namespace reply_forms;
    const auto number = [&](std::string_view command) {
        return read_parsed(
            command, [&](const std::string& reply) { return parse_int_suffix(reply, command); },
            delay);
    };
    Snapshot snap;
    snap.read_started_at = _clock->now();
    // Before every read but the first, as in status_snapshot().
    const auto boundary = [&] {
        if (between_reads) between_reads(snap);
    };

    snap.active_vfo = read_parsed("VS", read_active_vfo, delay);
    boundary();
    snap.vfo_a = number("FA");
    boundary();
    snap.vfo_b = number("FB");
    boundary();
    std::string main_mode = read_parsed("MD0", read_mode, delay);
    boundary();
    std::string sub_mode = read_parsed("MD1", read_mode, delay);
    assign_modes(snap, std::move(main_mode), std::move(sub_mode));
    boundary();
    snap.split = read_parsed("ST", read_split, delay);
    using Level = RefusedLevels::Level;
    boundary();
    snap.volume_raw = _read_level(Level::Volume, [&] { return number("AG0"); }, snap.refused);
    boundary();
    snap.sql = _read_level(Level::Sql, [&] { return number("SQ0"); }, snap.refused);
    boundary();
    snap.rf_gain = _read_level(
        Level::RfGain, [&] { return read_parsed("RG0", read_rf_gain, delay, "RG"); }, snap.refused);
    boundary();
    snap.power = _read_level(Level::Power, [&] { return number("PC"); }, snap.refused);
    boundary();
    snap.mic_gain = _read_level(Level::MicGain, [&] { return number("MG"); }, snap.refused);
    boundary();
    snap.fine_tune = read_parsed("FN", read_fine_tune, delay);
    boundary();
    snap.busy = read_parsed("BY", read_busy, delay);
    boundary();
    snap.s_meter = read_parsed("SM0", read_s_meter, delay);
    boundary();

    // MX is held to get_mox's rule here: a malformed answer fails the attempt, and the
    // initial readout retries rather than show a doubtful transmit state.
    std::string mx_reply;
    snap.mox = read_parsed(
        "MX",
        [&](const std::string& reply) {
            mx_reply = reply;
            return read_mox(reply);
        },
        delay);
    boundary();
    // The meters follow TX at once: they are read only while transmitting.
    const std::string tx_reply = read_state_reply(*this, "TX", 4, delay);
    const bool tx_keyed = has_form(tx_reply, "TX", 4) && tx_reply[2] != '0';
    snap.tx_active = tx_keyed || snap.mox;
    snap.tx_state_raw = {tx_reply, mx_reply};

    if (snap.tx_active) take_meters(snap, get_tx_meters(delay));

    boundary();
    snap.radio_id = read_id(query("ID", true, delay));
    _read_receiver_functions(snap, between_reads);
    return snap;
}

TxMeters YaesuCAT::get_tx_meters(double delay) {
    struct Meter {
        std::string_view code;
        int TxMeters::*value;
    };
    // Compression and ALC hold their readings longest, so they go first.
    static constexpr Meter order[] = {
        {"3", &TxMeters::tx_comp},
        {"4", &TxMeters::tx_alc},
        {"5", &TxMeters::tx_power},
        {"6", &TxMeters::tx_swr},
    };

    TxMeters meters;
    for (const Meter& meter : order) {
        auto [value, raw] = _read_rm_meter(meter.code, delay);
        meters.*meter.value = value.value_or(0);
        meters.raw_lines.push_back("RM" + std::string(meter.code) + "=" + raw);
    }
    return meters;
}

std::pair<std::optional<int>, std::string> YaesuCAT::_read_rm_meter(std::string_view code,
                                                                    double delay) {
    if (code != "6") {
        std::string reply = query("RM" + std::string(code), true, delay);
        const auto value = _parse_rm_value(reply);
        return {value, std::move(reply)};
    }

    // SWR answers "RM6" only once the radio's meter is switched to it; the front-panel
    // selection stays on SWR afterwards. The FTDX-10 names the meter first: "MS30" is
    // SWR, while "MS03" (the two-receiver radios' form) selects compression or is refused.
    write_only("MS30");
    clock().sleep(std::max(0.08, delay));
    const double read_delay = std::max(0.1, delay);
    std::string swr_reply = query("RM6", true, read_delay);
    const auto swr = _parse_rm_value(swr_reply);
    if (swr.value_or(0) != 0) return {swr, std::move(swr_reply)};

    // If RM6 gives nothing, the meter now selected on the radio (SWR) may still answer.
    // Any meter's line answers the bare read.
    const std::string selected_reply = exchange("RM", read_delay, "RM").text;
    const auto selected = _parse_rm_value(selected_reply);
    if (selected.value_or(0) != 0) {
        return {selected, swr_reply + " | fallback=" + selected_reply};
    }
    return {swr, std::move(swr_reply)};
}

// "RM{code}{value:3}{000};": only the three digits after the meter code matter.
std::optional<int> YaesuCAT::_parse_rm_value(std::string_view reply) {
    if (!reply_forms::has_form(reply, "RM", 7)) return std::nullopt;
    int value = 0;
    for (char c : reply.substr(3, 3)) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool YaesuCAT::_safe_get_bool(const std::function<bool()>& reader) {
    try {
        return reader();
    } catch (const std::exception&) {
        return false;
    }
}

int YaesuCAT::_safe_get_int(const std::function<int()>& reader, int fallback) {
    try {
        return reader();
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace tidewell
