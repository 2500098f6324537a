// SimRadio: a stand-in FTDX-10 that speaks the CAT commands Tidewell uses, keeps the
// radio's state, hears a few stations and can be told to misbehave. It knows nothing of
// ports or time: handle() turns incoming bytes into timed emissions, and the in-process
// port or the pseudo-terminal tool delivers them. Every member is thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_faults.h"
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
    bool fine_tune = false;
    bool mox = false;  // keyed by CAT "MX1"
    bool ptt = false;  // keyed by the microphone (tool and tests only): "TX2"
    bool nb = false;
    bool nr = false;
    bool contour = false;
    int preamp = 1;  // 0 IPO, 1 AMP1, 2 AMP2
    bool clarifier = false;
    int usb_af_level = 50;  // menu 010307, 0..100
    int meter_select = 1;   // "MS0{n}": 0 COMP, 1 ALC, 2 PO, 3 SWR; bare "RM" reads it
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

    explicit SimRadio(std::uint64_t seed = 1);

    // Bytes from the controller. Commands end with ";"; an unfinished one waits for the
    // rest. Returns what the radio sends back, fault shaping included. When `served` is
    // given, every command taken is appended to it with its plain reply.
    std::vector<Emission> handle(std::string_view bytes, std::vector<Exchange>* served = nullptr);
    // handle() with all emissions joined, whatever their delays.
    std::string reply_to(std::string_view bytes);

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
    std::string _execute(std::string_view command);  // caller holds _mutex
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
};

}  // namespace tidewell
