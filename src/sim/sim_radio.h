// SimRadio: a stand-in FTDX-10 that speaks the CAT commands Tidewell uses, keeps the
// radio's state, hears a few stations and can be told to misbehave or to show the real
// radio's habits. It knows nothing of ports: handle() turns incoming bytes into timed
// emissions, and the in-process port or the pseudo-terminal tool delivers them. Time
// reaches it only as the moments its callers give (seconds on whatever clock the port
// uses; only differences matter): what the radio does by itself, a band recall landing
// or an auto-information line going out, waits in it until a port collects it with
// take_due(). Every member is thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_faults.h"
#include "sim/sim_habits.h"
#include "sim/sim_receiver.h"

namespace tidewell {

// Index of a VFO in SimState's per-VFO arrays.
enum SimVfo { VFO_A = 0, VFO_B = 1 };

struct BandMemo {
    std::int64_t hz;
    char mode;
};

struct SimState {
    bool powered = true;
    std::int64_t hz[2] = {7'200'000, 14'230'000};
    char mode[2] = {'1', '2'};  // CAT mode codes: LSB on A, USB on B
    int active = VFO_A;         // "VS": the main side; the other VFO is the sub side
    bool split = false;
    int af_gain = 128;  // 0..255
    int squelch = 0;    // 0..100
    int rf_gain = 255;  // 0..255
    int power = 50;     // 5..100
    int mic_gain = 50;  // 0..100
    int keyer_wpm = 20;  // "KS": 4..60 words a minute
    bool fine_tune = false;
    bool mox = false;  // keyed by CAT "MX1"
    bool ptt = false;  // keyed by the microphone (tool and tests only): "TX2"
    bool nb = false;
    bool nr = false;
    bool contour = false;
    int preamp = 1;  // 0 IPO, 1 AMP1, 2 AMP2
    bool clarifier = false;
    int usb_af_level = 50;  // menu 010307, 0..100
    // The meter the bare "RM" reads: 0 COMP, 1 ALC, 2 PO, 3 SWR, and with the FTDX-10's
    // own selection also 4 ID and 5 VDD.
    int meter_select = 1;
    // "AI1": the radio reports frequency and mode changes by itself. Switching it off
    // stops new reports; those already on their way still go out.
    bool auto_information = false;
    // Where each VFO last was on each band, by band name; "BS" returns there.
    std::map<std::string, BandMemo, std::less<>> band_memory[2];

    bool transmitting() const { return mox || ptt; }
};

// One command the radio took and what it answered ("" for a set command), for logging.
struct Exchange {
    std::string command;
    std::string reply;
};

class SimRadio {
  public:
    static constexpr std::string_view RADIO_ID = "0761";
    static constexpr std::int64_t MIN_HZ = 30'000;  // the receiver's coverage
    static constexpr std::int64_t MAX_HZ = 75'000'000;
    // Input without a ";" longer than this is line noise: dropped and answered "?;".
    static constexpr std::size_t MAX_PENDING = 64;
    // How many of the latest commands received() keeps.
    static constexpr std::size_t MAX_RECEIVED = 10'000;
    // An auto-information line goes out up to this long after the change it reports.
    static constexpr double AI_DELAY_MAX_S = 0.08;
    // One byte on the CAT line at 38400 baud, 8N1: how long a reply takes to go out, and
    // so how long an auto-information line can run into it.
    static constexpr double CAT_BYTE_S = 10.0 / 38400.0;

    explicit SimRadio(std::uint64_t seed = 1);

    // Bytes from the controller, arriving at `now`. Commands end with ";"; an unfinished
    // one waits for the rest. Returns what the radio sends from then on, fault and habit
    // shaping included, with delays counted from `now`: first any unsolicited line already
    // due and not yet collected (delay <= 0), then the replies, with the unsolicited lines
    // they met on their way out inside them. When `served` is given, every command taken
    // is appended to it with its plain reply.
    std::vector<Emission> handle(std::string_view bytes, std::vector<Exchange>* served, double now);
    // The same at the latest moment the radio has been told of (0 at first).
    std::vector<Emission> handle(std::string_view bytes, std::vector<Exchange>* served = nullptr);
    // handle() with all emissions joined, whatever their delays.
    std::string reply_to(std::string_view bytes);

    // What the radio sends by itself up to `now`: band recalls due by then land, and the
    // unsolicited lines due by then are handed over (delay = due - now, so <= 0), oldest
    // first. A port calls it whenever it looks for input. Time never goes back: an earlier
    // `now` than one seen before counts as that one.
    std::vector<Emission> take_due(double now);
    // When the radio next does something by itself (a line due, a recall landing), on the
    // callers' clock; nothing when it has nothing waiting.
    std::optional<double> next_due() const;

    // Every command that reached the radio, with its ";", oldest first (including those
    // it ignored while silent or switched off, and those it refused).
    std::vector<std::string> received() const;
    void clear_received();

    SimState state() const;
    // What the S-meter reads on the active VFO right now (consumes jitter like "SM0").
    int s_meter();

    // The radio's own controls, as an operator would use them.
    void power_on();
    void power_off();
    void set_mox(bool on);
    void set_ptt(bool on);
    // The main dial: moves the active VFO by hz, kept within MIN_HZ..MAX_HZ. Like a CAT
    // tune it updates the band memory and is reported while auto information is on. The
    // form without `now` acts at the latest moment the radio has been told of. Nothing
    // happens while the radio is switched off.
    void turn_dial(std::int64_t hz);
    void turn_dial(std::int64_t hz, double now);
    // The mode keys: sets the active VFO's mode by its CAT code ('1' LSB ... 'F'); an
    // unknown code changes nothing.
    void set_mode_at_radio(char code);
    void set_mode_at_radio(char code, double now);
    // Auto information switched on or off as another program (or the menu) would leave it.
    void set_auto_information(bool on);

    // The real radio's habits; set_habits() also restarts their random choices from the
    // habits' seed.
    Habits habits() const;
    void set_habits(Habits habits);

    // The receiver.
    void set_jitter(bool on);
    void reseed(std::uint64_t seed);
    void set_stations(std::vector<Station> stations);
    std::vector<Station> stations() const;

    // Faults, settable at any time from any thread.
    Faults faults() const;
    void set_faults(Faults faults);
    void clear_faults() { set_faults(Faults{}); }
    void set_silent(bool on);
    void set_error_all(bool on);
    void add_error_command(std::string prefix);
    void clear_error_commands();
    void set_stray(std::string before, std::string after);
    void set_split_ms(int ms);
    void set_doubled(bool on);
    void set_late_ms(int ms);
    void refuse_writes(int count = 1);
    void set_rm6_zero(bool on);
    // The in-process port asks this before each write: true (once per refusal) when the
    // write is to fail with permission denied.
    bool take_refused_write();

    // USB cable: hang_up() pulls it (open ports die, nothing reaches the radio);
    // come_back() plugs it in again as a new device, so ports opened before stay dead.
    void hang_up();
    void come_back();
    bool plugged() const;
    std::uint64_t plug_generation() const;

  private:
    // An auto-information line waiting for its moment.
    struct Unsolicited {
        double due;
        std::uint64_t order;  // keeps lines due at the same moment in the order made
        std::string bytes;
    };
    // A band-stack recall on its way ("BS" with the slow recall habit).
    struct Recall {
        double due;
        int vfo;
        BandMemo target;
    };
    // The two VFOs' frequencies and modes, to see what a command or control changed.
    struct Tuning {
        std::int64_t hz[2];
        char mode[2];
    };

    // Everything below: caller holds _mutex.
    std::vector<Emission> _handle(std::string_view bytes, std::vector<Exchange>* served);
    void _advance(double now);
    Tuning _tuning() const;
    void _report_changes(const Tuning& before, double at);
    void _queue_line(std::string bytes, double at);
    std::vector<Emission> _take_lines_due(double now);
    void _meet(std::vector<Emission>& reply);
    double _unit();
    bool _chance(double percent);
    std::string _habit_refusal(std::string_view name, std::string_view params) const;
    void _dial(std::int64_t hz);
    void _mode_key(char code);
    std::string _band_select(std::string_view params);
    std::string _meter_select(std::string_view params);

    std::string _execute(std::string_view command);
    std::string _execute_tuning(std::string_view name, std::string_view params, bool& handled);
    std::string _execute_levels(std::string_view name, std::string_view params, bool& handled);
    std::string _execute_meters(std::string_view name, std::string_view params, bool& handled);
    int _meter_raw(int code);
    void _tune(int vfo, std::int64_t hz);
    void _set_mode(int vfo, char code);
    void _remember_band(int vfo);

    mutable std::mutex _mutex;
    SimState _state;
    Receiver _receiver;
    Faults _faults;
    std::string _pending;  // an unfinished command
    std::deque<std::string> _received;
    bool _plugged = true;
    std::uint64_t _generation = 0;
    Habits _habits;
    std::mt19937_64 _habit_rng;
    double _now = 0.0;                      // the latest moment the radio was told of
    std::vector<Unsolicited> _unsolicited;  // by due moment, then by order
    std::uint64_t _next_order = 0;
    std::optional<Recall> _recall;
};

}  // namespace tidewell
