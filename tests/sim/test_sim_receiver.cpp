// The simulated receiver: stations where the S-meter and the scanner can find them, a
// quiet noise floor elsewhere, and jitter that is repeatable by seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"
#include "sim/sim_radio.h"

namespace tidewell::testing {
namespace {

// Zero-pads the frequency to the nine digits FA carries, so 7'150'000 becomes "FA007150000;".
std::string tune_a(std::int64_t hz) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "FA%09lld;", static_cast<long long>(hz));
    return buf;
}

// Tunes and reads the meter in one string. The FA set answers nothing, so the whole reply is seven
// characters such as "SM0018;", and the value is the three digits from index 3. VFO A stays on hz
// afterwards, which the callers' BY checks rely on.
int s_meter_at(SimRadio& radio, std::int64_t hz) {
    const std::string reply = radio.reply_to(tune_a(hz) + "SM0;");
    EXPECT_EQ(reply.size(), 7u) << reply;
    return std::stoi(reply.substr(3, 3));
}

TEST(SimReceiver, StationsReadTheirStrengthAtTheirCentre) {
    SimRadio radio;
    radio.set_jitter(false);
    int strongest = 0;
    for (const auto& station : radio.stations()) {
        EXPECT_EQ(s_meter_at(radio, station.hz), station.peak_raw) << station.name;
        EXPECT_EQ(radio.reply_to("BY;"), "BY1;") << station.name;
        strongest = std::max(strongest, station.peak_raw);
    }
    EXPECT_GE(strongest, S9_RAW);
    EXPECT_GE(radio.stations().size(), 5u);
}

TEST(SimReceiver, DefaultStationsCoverTheBandsAndStrengths) {
    std::set<std::string_view> bands;
    bool weak = false;
    for (const auto& station : default_stations()) {
        bands.insert(infer_band(station.hz));
        if (station.peak_raw >= 63 && station.peak_raw <= 103) weak = true;  // S5..S7
        EXPECT_GE(station.width_hz, 500) << station.name;
        EXPECT_LE(station.width_hz, 6000) << station.name;
    }
    EXPECT_TRUE(bands.count("80m") && bands.count("40m") && bands.count("20m"));
    EXPECT_TRUE(weak);
}

// The width is the full span, so a 3000 Hz station reaches 1500 Hz to each side. The expected
// values fit peak * (1 - (offset / 1500)^2): 500 Hz off gives 150 * 8/9 = 133, and 1000 Hz off
// gives 150 * 5/9 = 83. At 1450 Hz the curve is down to about 10, below the floor of 18, so the
// floor is read instead.
TEST(SimReceiver, SignalFadesAcrossTheStationsBandwidth) {
    SimRadio radio;
    radio.set_jitter(false);
    radio.set_stations({{"test", 7'150'000, 150, 3000}});
    EXPECT_EQ(s_meter_at(radio, 7'150'000), 150);
    EXPECT_EQ(s_meter_at(radio, 7'150'500), 133);  // a third of the way out
    EXPECT_EQ(s_meter_at(radio, 7'149'500), 133);
    EXPECT_EQ(s_meter_at(radio, 7'151'000), 83);
    EXPECT_EQ(radio.reply_to("BY;"), "BY1;");
    EXPECT_EQ(s_meter_at(radio, 7'151'450), Receiver::NOISE_FLOOR_RAW);  // faded into the noise
    EXPECT_EQ(radio.reply_to("BY;"), "BY0;");
    EXPECT_EQ(s_meter_at(radio, 7'151'500), Receiver::NOISE_FLOOR_RAW);
    EXPECT_EQ(s_meter_at(radio, 7'200'000), Receiver::NOISE_FLOOR_RAW);
}

// VFO B sits on a signal from the start, yet the meter stays at the floor until VS1 makes B
// active.
TEST(SimReceiver, OnlyTheActiveVfoIsHeard) {
    SimRadio radio;
    radio.set_jitter(false);
    radio.reply_to("FA007200000;FB014200000;");
    EXPECT_EQ(radio.reply_to("SM0;BY;"), "SM0018;BY0;");
    radio.reply_to("VS1;");
    EXPECT_EQ(radio.reply_to("SM0;BY;"), "SM0124;BY1;");
}

TEST(SimReceiver, ScanAcross40mStopsOnTheStations) {
    // What the band scanner does: 1 kHz steps over the 40 m scan range, stop at S5 (69).
    SimRadio radio;
    std::vector<std::int64_t> found;
    for (std::int64_t hz = 7'000'000; hz <= 7'300'000; hz += 1000) {
        if (s_meter_at(radio, hz) >= 69) found.push_back(hz);
    }
    // The last three hits are one station, still above 69 at 1 kHz to either side of its centre.
    // Jitter stays on here, so the result must hold in spite of it.
    EXPECT_EQ(found, (std::vector<std::int64_t>{7'074'000, 7'149'000, 7'150'000, 7'151'000}));
}

TEST(SimReceiver, NoiseFloorWandersBetweenS1AndS2) {
    SimRadio radio(3);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        const int raw = radio.s_meter();
        EXPECT_GE(raw, 14);  // S1 from 1
        EXPECT_LE(raw, 22);  // S2 up to 34
        seen.insert(raw);
    }
    // The bounds above allow nine values; more than three distinct ones rule out a stuck reading.
    EXPECT_GT(seen.size(), 3u);  // it does move
}

TEST(SimReceiver, JitterRepeatsBySeed) {
    auto readings = [](std::uint64_t seed) {
        SimRadio radio(seed);
        std::string all;
        // Each round reads once on the empty 7'200'000 and once on the 7'150'000 station, so both
        // noise and signal jitter are compared.
        for (int i = 0; i < 30; ++i) all += radio.reply_to("SM0;FA007150000;SM0;FA007200000;");
        return all;
    };
    EXPECT_EQ(readings(5), readings(5));
    EXPECT_NE(readings(5), readings(6));

    SimRadio radio(5);
    const std::string first = radio.reply_to("SM0;SM0;SM0;");
    // Reseeding restarts the sequence in place, without a new radio.
    radio.reseed(5);
    EXPECT_EQ(radio.reply_to("SM0;SM0;SM0;"), first);
}

TEST(SimReceiver, StrongStationStaysAboveS9WithJitter) {
    SimRadio radio(11);
    radio.reply_to("FA007150000;");
    for (int i = 0; i < 200; ++i) {
        const int raw = radio.s_meter();
        EXPECT_GE(raw, 148);
        EXPECT_LE(raw, 152);
    }
}

}  // namespace
}  // namespace tidewell::testing
