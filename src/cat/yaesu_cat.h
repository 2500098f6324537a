// YaesuCAT: the one path to the radio. It owns the serial port, frames CAT commands and
// performs one command exchange at a time under one lock. The command set is built on
// the two primitives query() and write_only(); no operation holds the lock across two
// commands, so the UI thread and the workers interleave command by command.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cat/clock.h"
#include "cat/errors.h"
#include "cat/serial_port.h"
#include "cat/snapshot.h"

namespace tidewell {

class YaesuCAT {
public:
    // Called once per exchange that reached the port with the command as sent (with its
    // ";") and the cleaned reply (empty for write_only). Runs on the thread that made the
    // exchange: it must return quickly, never call back into the link and never wait for
    // the UI thread.
    using TrafficHook = std::function<void(const std::string& sent, const std::string& reply)>;

    static constexpr double DEFAULT_DELAY = 0.06;

    // A real link: termios ports and the steady clock.
    YaesuCAT();
    // A link over any port opener and clock (tests, the simulated radio).
    YaesuCAT(PortOpener opener, std::shared_ptr<Clock> clock);
    ~YaesuCAT();

    YaesuCAT(const YaesuCAT&) = delete;
    YaesuCAT& operator=(const YaesuCAT&) = delete;

    Clock& clock() const { return *_clock; }

    // --- transport -------------------------------------------------------------------
    bool is_connected() const;
    void connect(const std::string& port, int baud, bool rts = true);
    void disconnect();
    void flush_buffers();
    std::string query(std::string_view command, bool expect_reply = true,
                      double delay = DEFAULT_DELAY);
    void write_only(std::string_view command);
    static std::int64_t parse_int_suffix(std::string_view reply, std::string_view prefix);
    std::string get_id();
    void power_off();
    // Setting or clearing takes effect from the next exchange; safe from any thread.
    void set_cat_log_callback(TrafficHook hook);

    // --- tuning ----------------------------------------------------------------------
    std::int64_t get_vfo_a();
    std::int64_t get_vfo_b();
    void set_vfo_a(std::int64_t hz);
    void set_vfo_b(std::int64_t hz);
    std::string get_active_vfo();
    void set_active_vfo(std::string_view vfo);
    std::string get_mode(std::string_view vfo = "A");
    void set_mode(std::string_view mode, std::string_view vfo = "A");
    bool get_split();
    void set_split(bool on);
    std::pair<std::int64_t, std::int64_t> set_split_with_offset(std::int64_t offset_hz);
    void swap_vfos();
    void copy_a_to_b();
    void copy_b_to_a();
    void set_band(std::string_view band);

    // --- levels, meters, transmit, receiver functions --------------------------------
    std::int64_t get_volume();
    void set_volume(std::int64_t raw);
    std::int64_t get_sql();
    void set_sql(std::int64_t value);
    std::int64_t get_rf_gain();
    void set_rf_gain(std::int64_t value);
    std::int64_t get_power();
    void set_power(std::int64_t value);
    std::int64_t get_mic_gain();
    void set_mic_gain(std::int64_t value);
    bool get_fine_tune();
    void set_fine_tune(bool on);
    int get_s_meter();
    bool get_busy();
    void set_mox(bool on);
    bool get_mox();
    static std::optional<bool> _parse_state_reply(std::string_view reply, std::string_view prefix);
    bool get_tx();
    bool get_tx_active();
    bool get_nb();
    void set_nb(bool on);
    bool get_dnr();
    void set_dnr(bool on);
    bool get_contour_apf();
    void set_contour_apf(bool on);
    int get_preamp();
    void set_preamp(int mode);

    // --- snapshots and TX meters -----------------------------------------------------
    Snapshot status_snapshot();
    Snapshot status_snapshot_slow(double delay = 0.12);
    TxMeters get_tx_meters(double delay = 0.08);
    std::pair<std::optional<int>, std::string> _read_rm_meter(std::string_view code,
                                                               double delay = 0.1);
    static std::optional<int> _parse_rm_value(std::string_view reply);
    static bool _safe_get_bool(const std::function<bool()>& reader);
    static int _safe_get_int(const std::function<int()>& reader, int fallback = 0);

private:
    void _write_with_recovery(std::string_view bytes);
    void _close_locked() noexcept;
    void _flush_locked() noexcept;
    TrafficHook _current_hook() const;

    PortOpener _opener;
    std::shared_ptr<Clock> _clock;

    // Serialises every exchange, and connect/disconnect, so a port is never replaced or
    // closed in the middle of another thread's exchange. Not re-entrant.
    mutable std::mutex _lock;
    std::unique_ptr<SerialPort> _ser;  // written only under _lock
    // Mirrors "a port is held and open" for the unlocked is_connected().
    std::atomic<bool> _connected{false};

    mutable std::mutex _hook_mutex;  // guards the hook alone; held only to copy it
    TrafficHook _cat_log_callback;
};

}  // namespace tidewell
