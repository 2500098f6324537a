// The two status snapshots and the transmit meter reads.
//
// Each exchange takes the link's lock by itself, so a snapshot is a sequence of single
// reads that other threads' commands may interleave, not one instant of the radio.
#include <algorithm>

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

// The receiver functions are the least important part of the record: whatever goes
// wrong with them (even a lost link) must not cost the operator the whole snapshot.
void read_receiver_functions(YaesuCAT& cat, Snapshot& snap) {
    snap.nb = YaesuCAT::_safe_get_bool([&] { return cat.get_nb(); });
    snap.dnr = YaesuCAT::_safe_get_bool([&] { return cat.get_dnr(); });
    snap.contour_apf = YaesuCAT::_safe_get_bool([&] { return cat.get_contour_apf(); });
    snap.preamp = YaesuCAT::_safe_get_int([&] { return cat.get_preamp(); }, 0);
}

}  // namespace

Snapshot YaesuCAT::status_snapshot() {
    Snapshot snap;
    snap.read_started_at = _clock->now();

    // Transmit state first: the power and SWR meters drop soon after transmission ends.
    const std::string tx_reply = query("TX");
    const std::string mx_reply = query("MX");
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

    snap.active_vfo = get_active_vfo();
    snap.vfo_a = get_vfo_a();
    snap.vfo_b = get_vfo_b();
    std::string main_mode = get_mode("A");
    std::string sub_mode = get_mode("B");
    assign_modes(snap, std::move(main_mode), std::move(sub_mode));

    snap.radio_id = get_id();
    snap.split = get_split();
    snap.volume_raw = get_volume();
    snap.sql = get_sql();
    snap.rf_gain = get_rf_gain();
    snap.power = get_power();
    snap.mic_gain = get_mic_gain();
    snap.fine_tune = get_fine_tune();
    snap.busy = get_busy();
    snap.s_meter = get_s_meter();

    read_receiver_functions(*this, snap);
    return snap;
}

Snapshot YaesuCAT::status_snapshot_slow(double delay) {
    using namespace reply_forms;
    const auto read = [&](std::string_view command) { return query(command, true, delay); };
    Snapshot snap;
    snap.read_started_at = _clock->now();

    snap.active_vfo = read_active_vfo(read("VS"));
    snap.vfo_a = parse_int_suffix(read("FA"), "FA");
    snap.vfo_b = parse_int_suffix(read("FB"), "FB");
    std::string main_mode = read_mode(read("MD0"));
    std::string sub_mode = read_mode(read("MD1"));
    assign_modes(snap, std::move(main_mode), std::move(sub_mode));
    snap.split = read_split(read("ST"));
    snap.volume_raw = parse_int_suffix(read("AG0"), "AG0");
    snap.sql = parse_int_suffix(read("SQ0"), "SQ0");
    snap.rf_gain = read_rf_gain(read("RG0"));
    snap.power = parse_int_suffix(read("PC"), "PC");
    snap.mic_gain = parse_int_suffix(read("MG"), "MG");
    snap.fine_tune = read_fine_tune(read("FN"));
    snap.busy = read_busy(read("BY"));
    snap.s_meter = read_s_meter(read("SM0"));

    // MX is held to get_mox's rule here: a malformed answer fails the attempt, and the
    // initial readout retries rather than show a doubtful transmit state.
    const std::string mx_reply = read("MX");
    snap.mox = read_mox(mx_reply);
    const std::string tx_reply = read("TX");
    const bool tx_keyed = has_form(tx_reply, "TX", 4) && tx_reply[2] != '0';
    snap.tx_active = tx_keyed || snap.mox;
    snap.tx_state_raw = {tx_reply, mx_reply};

    if (snap.tx_active) take_meters(snap, get_tx_meters(delay));

    snap.radio_id = read_id(read("ID"));
    read_receiver_functions(*this, snap);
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
    // selection stays on SWR afterwards.
    write_only("MS03");
    clock().sleep(std::max(0.08, delay));
    const double read_delay = std::max(0.1, delay);
    std::string swr_reply = query("RM6", true, read_delay);
    const auto swr = _parse_rm_value(swr_reply);
    if (swr.value_or(0) != 0) return {swr, std::move(swr_reply)};

    // If RM6 gives nothing, the meter now selected on the radio (SWR) may still answer.
    const std::string selected_reply = query("RM", true, read_delay);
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
