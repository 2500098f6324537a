// The stream's rate, block size, hum delay and recorder room, decided once per start.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "dsp/stream_rules.h"

namespace tidewell::testing {
namespace {

// Pins the arithmetic that turns two device rates into stream settings: first one rate for both
// sides, then from that rate a block size, a hum comb delay and a recorder capacity in whole
// blocks. The functions are called directly with plain values and no device. Unusable input has to
// give a defined result: the fallback rate, the 256 minimum, no delay, or a capacity of 0.
TEST(StreamSampleRate, CommonRateOrTheLowerOneOrTheFallback) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> in, out;
        int rate;
    } cases[] = {
        {48000.0, 48000.0, 48000},
        {48000.0, 44100.0, 44100},
        {44100.0, 48000.0, 44100},
        {44100.9, 44100.2, 44100},  // whole parts compared, not rounded
        {96000.0, 8000.0, 8000},
        {std::nullopt, 48000.0, kFallbackSampleRate},
        {48000.0, std::nullopt, kFallbackSampleRate},
        {nan, 48000.0, kFallbackSampleRate},
        {48000.0, inf, kFallbackSampleRate},
        {0.0, 48000.0, kFallbackSampleRate},
        {-48000.0, 48000.0, kFallbackSampleRate},
        {1e12, 48000.0, kFallbackSampleRate},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stream_sample_rate(c.in, c.out), c.rate)
            << c.in.value_or(-1) << " / " << c.out.value_or(-1);
    }
    EXPECT_EQ(kFallbackSampleRate, 44100);
}

// The multiple is rounded down: 48000 Hz gives 1440 samples in 30 ms, 11.25 blocks of 128, so
// 1408; 16000 Hz gives 3.75 and still 3 blocks. At 8000 Hz the 240 samples fall under the minimum,
// so 256 applies.
TEST(StreamBlockSize, ThirtyMillisecondsInWholeMultiplesOf128AtLeast256) {
    const struct {
        int rate;
        std::size_t block;
    } cases[] = {
        {48000, 11 * 128},  {44100, 10 * 128}, {8000, 256}, {16000, 3 * 128}, {96000, 22 * 128},
        {192000, 45 * 128}, {22050, 5 * 128},  {1, 256},    {0, 256},         {-5, 256},
    };
    for (const auto& c : cases) EXPECT_EQ(stream_block_size(c.rate), c.block) << c.rate;
}

// The two tie cases work as a pair: truncation would turn 3.5 into 3, and rounding halves up would
// turn 2.5 into 3. A delay beyond one second is refused, as 0.999 Hz would need about 48048
// samples.
TEST(HumDelay, RateOverHumFrequencyRoundedHalfToEven) {
    const struct {
        int rate;
        double hum;
        std::optional<std::size_t> delay;
    } cases[] = {
        {48000, 60.0, 800},
        {48000, 50.0, 960},
        {44100, 60.0, 735},
        {44100, 50.0, 882},
        {8000, 60.0, 133},        // 133.33
        {1000, 400.0, 2},         // 2.5 ties to even
        {1000, 2000.0 / 7.0, 4},  // 3.5 ties to even
        {48000, 1.0, 48000},      // the longest comb allowed
        {48000, 0.999, std::nullopt},
        {48000, 0.0, std::nullopt},
        {48000, -60.0, std::nullopt},
        {48000, std::nan(""), std::nullopt},
        {48000, std::numeric_limits<double>::infinity(), std::nullopt},
        {48000, 200000.0, std::nullopt},  // rounds to 0 samples
        {0, 60.0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hum_delay_samples(c.rate, c.hum), c.delay) << c.rate << " Hz / " << c.hum;
    }
}

TEST(LiveRecordingCapacity, WholeBlocksCoveringFourSeconds) {
    EXPECT_EQ(live_recording_capacity(48000, 1408), 137u * 1408);  // 136.4 blocks rounded up
    EXPECT_EQ(live_recording_capacity(44100, 1280), 138u * 1280);
    EXPECT_EQ(live_recording_capacity(0, 1408), 0u);
    EXPECT_EQ(live_recording_capacity(48000, 0), 0u);
}

}  // namespace
}  // namespace tidewell::testing
