// Each stage of the chain on its own (the others off, gain and boost 1), on synthetic
// blocks whose right answer is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "dsp/real_fft.h"
#include "dsp_test_support.h"

namespace tidewell::testing {
namespace {

constexpr int kRate = 48000;
// Longer than the 800-sample comb delay at 60 Hz, so one block is enough to replace the whole comb
// history.
constexpr std::size_t kBlock = 1408;

class StageTest : public ::testing::Test {
  protected:
    // The hum frequency is stored before chain.start, so that the delay a test reads back
    // afterwards belongs to it. A test that wants another frequency sets the hum_hz member first
    // and then calls this again.
    void start(std::initializer_list<Stage> stages, int rate = kRate, std::size_t block = kBlock) {
        chain.settings().hum_hz.store(hum_hz);
        chain.start(rate, block);
        only_stages(chain, stages);
    }
    // Hands the whole vector over in one call, so tests use it for one block at a time and send
    // longer streams through run(). The chain is not restarted between calls, so whatever a stage
    // carries over shows in the next result.
    std::vector<float> process(const std::vector<float>& in) {
        std::vector<float> out(in.size());
        chain.process(in.data(), out.data(), in.size());
        return out;
    }

    double hum_hz = 60.0;
    NoiseReductionChain chain;
};

// --- noise blanker -----------------------------------------------------------------------

TEST_F(StageTest, BlankerZeroesASpikeAndKeepsEverythingUnderTheLimit) {
    start({&DspSettings::nb});
    auto in = noise(kBlock, 0.01, 1);
    in[300] = 0.5f;   // block RMS with the spike is about 0.017, the limit about 0.1
    // With the spike left out, the RMS would be about 0.0103 and the limit about 0.062, which is
    // below 0.09.
    in[900] = 0.09f;  // under that limit; it would be blanked if the spike were left out of the RMS
    const auto out = process(in);
    EXPECT_EQ(out[300], 0.0f);
    for (std::size_t i = 0; i < kBlock; ++i) {
        if (i != 300) {
            // Exact comparison: the blanker may not scale or smooth the samples it keeps, and the
            // stages that are off must not add even a rounding error.
            ASSERT_EQ(out[i], in[i]) << i;
        }
    }
}

TEST_F(StageTest, BlankerLeavesASteadySineUntouchedFromThreshold2) {
    start({&DspSettings::nb});
    const auto in = sine(kBlock, 1000.0, kRate, 0.8);  // peak is 1.41 × RMS
    for (const double threshold : {2.0, 6.0, 20.0}) {
        chain.settings().nb_threshold.store(threshold);
        EXPECT_EQ(process(in), in) << threshold;
    }
    chain.settings().nb_threshold.store(1.2);  // below the crest factor the peaks go
    const auto out = process(in);
    // The RMS is 0.8 ÷ √2 = 0.566, so the limit is 1.2 × 0.566 = 0.679. Samples above it become 0
    // and the rest stay below 0.7.
    EXPECT_LT(max_abs(out.data(), kBlock), 0.7);
}

// --- hum comb ----------------------------------------------------------------------------

TEST_F(StageTest, CombPassesTheFirstDSamplesThenNullsHumHarmonicsAndDc) {
    // The delay is one hum period in samples, rate ÷ hum: 48000 ÷ 60 = 800 and 44100 ÷ 50 = 882.
    // All four divide evenly, so the nulls fall exactly on the harmonics.
    const struct {
        int rate;
        double hum;
        std::size_t block, delay;
    } setups[] = {{48000, 60.0, 1408, 800},
                  {48000, 50.0, 1408, 960},
                  {44100, 60.0, 1280, 735},
                  {44100, 50.0, 1280, 882}};
    for (const auto& setup : setups) {
        for (const double harmonic : {0.0, 1.0, 2.0, 3.0}) {
            SCOPED_TRACE(::testing::Message() << setup.rate << " Hz stream, " << setup.hum
                                              << " Hz hum, harmonic " << harmonic);
            hum_hz = setup.hum;
            // Starting again must also empty the history, because the first delay samples of each
            // case are expected to come out unchanged.
            start({&DspSettings::hum}, setup.rate, setup.block);
            EXPECT_EQ(chain.hum_delay(), setup.delay);
            const std::size_t total = 4 * setup.block;
            const auto in = harmonic == 0.0
                                ? std::vector<float>(total, 0.3f)  // a DC offset
                                : sine(total, setup.hum * harmonic, setup.rate, 0.5, 0.3);
            const auto out = run(chain, in, setup.block);
            for (std::size_t i = 0; i < setup.delay; ++i) ASSERT_EQ(out[i], in[i]) << i;
            // Harmonic h makes h whole cycles within the delay, so each sample meets an equal one
            // and the subtraction leaves only float rounding. DC cancels for the same reason.
            EXPECT_LT(max_abs(out.data() + setup.delay, total - setup.delay), 1e-6);
        }
    }
}

TEST_F(StageTest, CombDoublesAToneHalfwayBetweenItsNulls) {
    start({&DspSettings::hum});
    // At 30 Hz, 800 samples are half a cycle, so the delayed sample is the current one negated and
    // subtracting it doubles the tone. The amplitude of 0.25 keeps the doubled peak at 0.5, clear
    // of the clipping at full scale.
    const auto in = sine(4 * kBlock, 30.0, kRate, 0.25);
    const auto out = run(chain, in, kBlock);
    double worst = 0.0;
    for (std::size_t i = 800; i < in.size(); ++i) {
        worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - 2.0 * in[i]));
    }
    EXPECT_LT(worst, 1e-6);
}

TEST_F(StageTest, CombHistoryHoldsInputsAcrossAnySplitAndIsFedOnlyWhileOn) {
    start({&DspSettings::hum});
    const auto in = noise(3 * kBlock, 0.1, 2);
    // Calls of varying length, all within one block.
    std::vector<float> out(in.size());
    // The calls are 1000, 37, 1408, 1, 754 and 1024 samples long. Those shorter than the
    // 800-sample delay make the history join inputs from several calls.
    const std::size_t cuts[] = {0, 1000, 1037, 2445, 2446, 3200, in.size()};
    for (std::size_t c = 0; c + 1 < std::size(cuts); ++c) {
        chain.process(in.data() + cuts[c], out.data() + cuts[c], cuts[c + 1] - cuts[c]);
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Before the first 800 inputs have gone by, the history reads as zeros.
        const float before = i >= 800 ? in[i - 800] : 0.0f;
        ASSERT_EQ(out[i], in[i] - before) << i;
    }

    // Off for a block: the history still ends with the inputs seen while on.
    chain.settings().hum.store(false);
    process(noise(kBlock, 0.1, 3));
    chain.settings().hum.store(true);
    const auto next = noise(kBlock, 0.1, 4);
    const auto y = process(next);
    for (std::size_t i = 0; i < 800; ++i) {
        // The first sample after switching back on subtracts in[3424], 800 before the end of the
        // 4224 inputs. Had the block in between been recorded, its different noise would appear
        // here instead.
        ASSERT_EQ(y[i], next[i] - in[in.size() - 800 + i]) << i;
    }
}

// --- broadband noise reduction -----------------------------------------------------------

TEST_F(StageTest, NoiseReductionHalvesABlockOfConstantMagnitude) {
    start({&DspSettings::dnr});
    std::mt19937 rng(5);
    // The gain is r ÷ (r + 1) with r = |x| ÷ √e. When all samples share one magnitude, the mean
    // power that e starts from is already that magnitude squared, so r = 1 and the gain is 0.5
    // from the first sample on, whatever the signs or the level.
    for (const float magnitude : {0.5f, 0.3f, 0.001f}) {
        std::vector<float> in(kBlock);
        for (float& v : in) v = (rng() & 1) ? magnitude : -magnitude;
        const auto out = process(in);
        for (std::size_t i = 0; i < kBlock; ++i) {
            ASSERT_NEAR(out[i] / in[i], 0.5, 1e-6) << magnitude << " at " << i;
        }
    }
}

TEST_F(StageTest, NoiseReductionStartsEachBlockFromItsOwnMeanPower) {
    start({&DspSettings::dnr});
    process(std::vector<float>(kBlock, 0.9f));  // a loud block first; nothing of it carries
    const auto out = process(std::vector<float>(kBlock, 0.05f));
    // Had the envelope stayed at the loud block's 0.81, r would be 0.05 ÷ 0.9 = 0.056 and the
    // output about 0.0026 instead of 0.025.
    for (std::size_t i = 0; i < kBlock; ++i) ASSERT_NEAR(out[i], 0.025f, 1e-7) << i;
    // Silence makes the envelope 0 as well, so r would be 0 ÷ 0. A NaN from that would fail this
    // comparison.
    EXPECT_EQ(process(std::vector<float>(kBlock, 0.0f)), std::vector<float>(kBlock, 0.0f));
}

TEST_F(StageTest, NoiseReductionSoftensSamplesBelowTheEnvelopeMore) {
    start({&DspSettings::dnr});
    auto in = std::vector<float>(kBlock, 0.2f);
    in[700] = 0.02f;
    const auto out = process(in);
    // The envelope takes the sample in first: e = 0.92 × 0.04 + 0.08 × 0.0004, so
    // r = 0.02 ÷ √e = 0.10421 and the gain r ÷ (r + 1) = 0.094377.
    EXPECT_NEAR(out[700] / in[700], 0.094377, 1e-5);
    // By sample 699 the envelope has settled at 0.04, so the gain there is still about 0.5.
    EXPECT_LT(out[700] / in[700], out[699] / in[699]);
}

// --- loud-tone suppressor ----------------------------------------------------------------

TEST_F(StageTest, SuppressorRemovesABinCentredTone) {
    start({&DspSettings::tone});
    std::vector<float> in(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) {
        // Exactly 100 cycles fit in the block, so the tone sits in bin 100 without leaking. The
        // other bins hold only rounding, so the median is almost 0, and pulling the tone down to
        // it removes the tone.
        in[i] = static_cast<float>(0.5 * std::cos(2.0 * std::numbers::pi * 100.0 * i / kBlock));
    }
    EXPECT_LT(max_abs(process(in).data(), kBlock), 1e-5);
}

TEST_F(StageTest, SuppressorLeavesWhiteNoiseUnchangedAtTheDefault20Db) {
    start({&DspSettings::tone});
    for (unsigned seed = 10; seed < 30; ++seed) {
        const auto in = noise(kBlock, 0.1, seed);
        // 20 dB is ten times the median, far above what a noise bin reaches. Exact equality also
        // demands that a block with no loud bin shows no rounding from a transform and back.
        ASSERT_EQ(process(in), in) << seed;
    }
}

TEST_F(StageTest, SuppressorBringsOnlyTheLoudBinDownToTheMedian) {
    start({&DspSettings::tone});
    std::vector<float> in = noise(kBlock, 0.01, 7);
    for (std::size_t i = 0; i < kBlock; ++i) {
        // A sine of amplitude 0.3 gives bin 200 a magnitude of about 0.3 × 1408 ÷ 2 = 211, against
        // a noise median near 0.3.
        in[i] += static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 200.0 * i / kBlock));
    }
    const auto out = process(in);

    RealFft fft(kBlock);
    // Each call overwrites the buffers of the shared fft, so the magnitudes are returned in a
    // vector of their own.
    auto magnitudes = [&](const std::vector<float>& x) {
        std::copy(x.begin(), x.end(), fft.samples());
        fft.forward();
        std::vector<double> m(fft.bins());
        for (std::size_t k = 0; k < m.size(); ++k) m[k] = std::abs(fft.spectrum()[k]);
        return m;
    };
    const auto before = magnitudes(in);
    const auto after = magnitudes(out);
    // nth_element reorders its input, so it works on a copy and before stays indexed by bin.
    auto sorted = before;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_GT(before[200], 100 * median);
    EXPECT_NEAR(after[200], median, 1e-2 * median);
    for (std::size_t k = 0; k < after.size(); ++k) {
        if (k != 200) {
            // The tolerance follows the tone, not the noise, because float rounding of the large
            // tone spreads over all bins.
            ASSERT_NEAR(after[k], before[k], 1e-5 * before[200]) << k;
        }
    }

    // A tone 30 dB up passes a 40 dB threshold untouched.
    chain.settings().tone_threshold_db.store(40.0);
    std::vector<float> quiet = noise(kBlock, 0.01, 8);
    for (std::size_t i = 0; i < kBlock; ++i) {
        // Turns a bin magnitude back into an amplitude: magnitude × 2 ÷ kBlock. The factor 31.6 is
        // 30 dB, while 40 dB would need 100.
        quiet[i] += static_cast<float>(median / kBlock * 2 * 31.6 *
                                       std::sin(2.0 * std::numbers::pi * 200.0 * i / kBlock));
    }
    EXPECT_EQ(process(quiet), quiet);
}

// --- output ------------------------------------------------------------------------------

TEST_F(StageTest, GainAndBoostClipAtFullScale) {
    start({});
    chain.settings().output_gain.store(3.0);
    chain.settings().pc_boost.store(4.0);
    auto in = sine(kBlock, 440.0, kRate, 0.5);
    // The sampled sine need not land exactly on its peak, so both extremes are planted. Multiplied
    // by 3 × 4 = 12 they would reach ±6.
    in[17] = 0.5f;
    in[18] = -0.5f;
    const auto out = process(in);
    EXPECT_EQ(out[17], 1.0f);
    EXPECT_EQ(out[18], -1.0f);
    for (std::size_t i = 0; i < kBlock; ++i) {
        const float expected = std::clamp(in[i] * 12.0f, -1.0f, 1.0f);
        ASSERT_FLOAT_EQ(out[i], expected) << i;
    }
    // The output peak is taken after clipping, otherwise it would read 6.
    EXPECT_EQ(chain.levels().output_peak.load(), 1.0f);
    EXPECT_EQ(chain.levels().input_peak.load(), 0.5f);
}

TEST_F(StageTest, WithEveryStageOffOnlyGainAndBoostApply) {
    start({});
    chain.settings().pc_boost.store(1.25);
    const auto in = noise(kBlock, 0.1, 9);
    const auto out = process(in);
    // No clamp is needed in the expected value, since noise at this level stays below full scale
    // even after the boost.
    for (std::size_t i = 0; i < kBlock; ++i) ASSERT_EQ(out[i], in[i] * 1.25f) << i;
}

TEST_F(StageTest, SamplesThatAreNotNumbersNeverReachTheDevice) {
    start({});
    std::vector<float> in(kBlock, 0.1f);
    in[5] = std::numeric_limits<float>::quiet_NaN();
    in[6] = std::numeric_limits<float>::infinity();
    in[7] = -std::numeric_limits<float>::infinity();
    const auto out = process(in);
    // Clipping alone would not catch a NaN, as every comparison with it is false, so it has to
    // become 0 separately. The infinities clip like any other large sample.
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_EQ(out[6], 1.0f);
    EXPECT_EQ(out[7], -1.0f);
    EXPECT_EQ(out[8], 0.1f);
}

}  // namespace
}  // namespace tidewell::testing
