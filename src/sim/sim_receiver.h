// The simulated radio's receiver: a few steady stations over a low noise floor, so the
// S-meter moves with tuning and a scan finds something. Raw readings use the radio's
// scale (0..255, S9 = 124, 19 per 10 dB above S9).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tidewell {

struct Station {
    std::string name;       // for the tool's status line and test messages only
    std::int64_t hz;        // centre frequency
    int peak_raw;           // S-meter reading when tuned to the centre, before jitter
    std::int64_t width_hz;  // occupied bandwidth; the signal fades to nothing at its edges
};

// The stations every new simulated radio starts with.
std::vector<Station> default_stations();

// Not thread-safe by itself: SimRadio calls it under its own lock.
class Receiver {
  public:
    static constexpr int NOISE_FLOOR_RAW = 18;  // S1, wandering into S2 with jitter
    static constexpr int NOISE_JITTER = 4;      // floor reads NOISE_FLOOR_RAW ± this
    static constexpr int STATION_JITTER = 2;    // a station's reading ± this (QSB)
    // A station counts as "busy" once its own contribution reaches S3.
    static constexpr int BUSY_RAW = 35;

    explicit Receiver(std::uint64_t seed);

    void set_stations(std::vector<Station> stations) { _stations = std::move(stations); }
    const std::vector<Station>& stations() const { return _stations; }
    // Off: every reading is the exact model value (floor or station shape), for tests.
    void set_jitter(bool on) { _jitter = on; }
    bool jitter() const { return _jitter; }
    void reseed(std::uint64_t seed) { _rng.seed(seed); }

    // The strongest station's reading at hz, without jitter; 0 where no station is heard.
    int station_raw(std::int64_t hz) const;
    // What the S-meter shows at hz: the station or the noise floor, whichever is stronger,
    // with jitter when on; always within 0..255.
    int s_meter_raw(std::int64_t hz);
    bool busy(std::int64_t hz) const { return station_raw(hz) >= BUSY_RAW; }

    // A uniform integer in -spread..spread, or 0 with jitter off (the meters use it too).
    int wobble(int spread);

  private:
    std::vector<Station> _stations;
    std::mt19937_64 _rng;
    bool _jitter = true;
};

}  // namespace tidewell
