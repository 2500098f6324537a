// YaesuCAT: the one path to the radio. It owns the serial port, frames CAT commands and
// performs one command exchange at a time under one lock. The command set is built on
// the two primitives query() and write_only(); no operation holds the lock across two
// commands, so the UI thread and the workers interleave command by command (the station,
// src/station/, is to become the one thread that uses it).
//
// A real radio now and then answers late, answers "?;" to a read it would normally
// answer, refuses a level in its present mode, or slips lines of its own between the
// replies. The link takes only a command's own line as its reply, waits a little longer
// for a reply that is not complete yet, and tries a read again before it gives up, so
// one bad exchange never costs the operator the link.
#pragma once

#include <array>
#include <atomic>
#include <limits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cat/clock.h"
#include "cat/reply_scan.h"
#include "cat/serial_port.h"
#include "cat/snapshot.h"
#include "radio/errors.h"

namespace tidewell {

class YaesuCAT {
public:
    // Called once per exchange that reached the port with the command as sent (with its
    // ";") and the cleaned reply (empty for write_only). Runs on the thread that made the
    // exchange: it must return quickly, never call back into the link and never wait for
    // the UI thread.
    using TrafficHook = std::function<void(const std::string& sent, const std::string& reply)>;
    // Called by status_snapshot() (and status_snapshot_slow()) between two of its reads,
    // never while an exchange is under way or the link's lock is held, so the caller may
    // make exchanges of its own there (a due S-meter read, an urgent unkey) without waiting
    // for the whole reading.
    // What it sends lands between the snapshot's reads, so the snapshot is no longer one
    // instant of the radio (read_started_at still tells when it began). An exception it
    // throws abandons the snapshot and leaves status_snapshot() unchanged.
    // Called between two reads of a snapshot with what has been read so far.
    using ReadBoundary = std::function<void(const Snapshot& so_far)>;

    static constexpr double DEFAULT_DELAY = 0.06;
    // A reply not complete when its delay is over is awaited this much longer (the
    // port's read time-out), in steps of READ_POLL_S, before it counts as missing.
    static constexpr double READ_TIMEOUT_S = 0.25;
    static constexpr double READ_POLL_S = 0.01;
    // A read that is refused or not answered is tried this often in all, with a pause
    // between the tries, before the operation fails.
    static constexpr int READ_TRIES = 3;
    static constexpr double RETRY_PAUSE_S = 0.1;
    // After "BS" the radio recalls the band's stack entry; what is sent before that lands
    // is overwritten. The recall is awaited this long at most, counted from the "BS".
    static constexpr double BAND_RECALL_LIMIT_S = 0.6;
    static constexpr double BAND_RECALL_POLL_S = 0.1;
    // The CW keyer speed changes only when the operator turns its knob, while sharing
    // clients ask for it several times a second: it is read from the radio at most this
    // often, and clients are told the last reading.
    static constexpr double KEYER_READ_INTERVAL_S = 5.0;
    static constexpr int KEYER_MIN_WPM = 4;
    static constexpr int KEYER_MAX_WPM = 60;

    // How one exchange went.
    struct Reply {
        std::string text;     // the command's own line (see ReplyScan::text)
        std::string arrived;  // everything that came (see ReplyScan::arrived)
        ReplyScan::Status status = ReplyScan::Status::Pending;  // Pending: nothing usable in time
        bool late = false;  // complete only after the reply delay
    };

    // Counts since the link was made, for the operator's periodic summary and the soak.
    struct Stats {
        std::uint64_t exchanges = 0;      // commands that expected a reply
        std::uint64_t late = 0;           // replies complete only after their delay
        std::uint64_t refused = 0;        // exchanges answered "?;"
        std::uint64_t unanswered = 0;     // exchanges with no reply of their own in time
        std::uint64_t foreign_lines = 0;  // lines of other commands set aside
        std::uint64_t retries = 0;        // reads tried again
        std::uint64_t refused_sets = 0;   // settings the radio would not take

        bool operator==(const Stats&) const = default;
    };

    // What a band select found: how long the radio took to move the VFO, if it did.
    struct BandRecall {
        std::optional<double> after_s;  // from the "BS"; nothing when the VFO did not move
        int reads = 0;                   // VFO reads after the first pause
    };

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
    // One exchange; the reply is the command's own line (see Reply for the rest).
    std::string query(std::string_view command, bool expect_reply = true,
                      double delay = DEFAULT_DELAY);
    void write_only(std::string_view command);
    // The clock time at which the last write (a setting, not a read) went out, from any
    // thread; -infinity before the first. A reading that began before it may be stale.
    double last_write_at() const { return _last_write_at.load(); }
    // One exchange that expects a reply. `reply_prefix` is what the reply begins with
    // (the command itself unless given).
    Reply exchange(std::string_view command, double delay = DEFAULT_DELAY,
                   std::string_view reply_prefix = {});
    // A setting the radio may refuse in its present mode: written, then a "?;" within the
    // reply delay fails it with RadioRefusedError.
    void write_checked(std::string_view command);
    // A read with the link's tolerance: a refusal, a missing reply or one that `take`
    // rejects (by throwing tidewell::Error) is tried again up to READ_TRIES times. The
    // last try's text goes to `take` whatever it is, so its error is the operation's;
    // when that try was refused, the error comes as RadioRefusedError. A command whose
    // last read was refused in the end gets one try only, until the radio answers it
    // again: it is refused in the radio's present mode, and trying again only costs time.
    void read_reply(std::string_view command, const std::function<void(const std::string&)>& take,
                    double delay = DEFAULT_DELAY, std::string_view reply_prefix = {});
    template <typename Parse>
    auto read_parsed(std::string_view command, Parse parse, double delay = DEFAULT_DELAY,
                     std::string_view reply_prefix = {}) {
        std::optional<decltype(parse(std::string()))> value;
        read_reply(command, [&](const std::string& text) { value = parse(text); }, delay,
                   reply_prefix);
        return std::move(*value);
    }
    Stats stats() const;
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
    // Selects the band, then waits (at least `min_wait`, at most BAND_RECALL_LIMIT_S from
    // the "BS") for the radio's band-stack recall to move the given VFO, so a frequency
    // or mode sent next is not overwritten by it.
    BandRecall set_band_and_await_recall(std::string_view band, std::string_view vfo,
                                         double min_wait);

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
    // "KS": the keyer speed in words a minute.
    int get_keyer_speed();
    // The keyer speed as last read on this link, read again first when this link has not
    // tried yet or its last try is KEYER_READ_INTERVAL_S old. Never throws: a failed read
    // keeps the last reading. Nothing until the radio has answered on this link.
    std::optional<int> paced_keyer_speed();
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
    Snapshot status_snapshot(const ReadBoundary& between_reads = {});
    Snapshot status_snapshot_slow(double delay = 0.12, const ReadBoundary& between_reads = {});
    TxMeters get_tx_meters(double delay = 0.08);
    std::pair<std::optional<int>, std::string> _read_rm_meter(std::string_view code,
                                                               double delay = 0.1);
    static std::optional<int> _parse_rm_value(std::string_view reply);
    static bool _safe_get_bool(const std::function<bool()>& reader);
    static int _safe_get_int(const std::function<int()>& reader, int fallback = 0);

private:
    std::string _framed(std::string_view command) const;
    // How an exchange treats the line: a setting awaits nothing beyond its delay, and a
    // read's second try keeps what arrived since the first.
    struct ExchangeWay {
        bool await_late = true;
        bool keep_pending = false;
    };

    void _send_locked(const std::string& sent, bool keep_pending = false);  // caller holds _lock
    void _write_with_recovery(std::string_view bytes);
    Reply _exchange(std::string_view command, double delay, std::string_view reply_prefix,
                    ExchangeWay way, std::size_t& foreign);
    // _exchange, counted in the statistics.
    Reply _counted_exchange(std::string_view command, double delay, std::string_view reply_prefix,
                            ExchangeWay way);
    bool _refusal_expected(std::string_view command) const;
    void _note_refusal(std::string_view command, bool refused);
    std::int64_t _read_level(RefusedLevels::Level level, const std::function<std::int64_t()>& read,
                             RefusedLevels& refused);
    void _read_receiver_functions(Snapshot& snap, const ReadBoundary& between_reads = {});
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
    std::atomic<double> _last_write_at{-std::numeric_limits<double>::infinity()};

    mutable std::mutex _hook_mutex;  // guards the hook alone; held only to copy it
    TrafficHook _cat_log_callback;

    // Read commands refused in the end on their last read, and the levels last read.
    mutable std::mutex _memory_mutex;
    std::vector<std::string> _refused_reads;
    std::array<std::optional<std::int64_t>, RefusedLevels::COUNT> _last_levels;
    std::optional<int> _keyer_wpm;         // the last keyer speed read on this link
    std::optional<double> _keyer_tried_at;  // when this link last asked for it

    mutable std::mutex _stats_mutex;
    Stats _stats;
};

}  // namespace tidewell
