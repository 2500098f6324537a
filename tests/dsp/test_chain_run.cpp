// A run of the chain as the stream drives it: start, callbacks, log lines, levels,
// restarts, odd callback shapes and the live recording tap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dsp_test_support.h"

namespace tidewell::testing {
namespace {

// Drives a NoiseReductionChain as an audio stream would and checks the samples, log lines, levels
// and recordings that come out. A run begins with start, which fixes rate, block and hum delay and
// clears what the previous run left; process is then called once per callback. Stage switches and
// gains are set after start and take effect in the calls that follow. Log lines wait in the
// chain's ring until a test drains them, so a test that looks at the first line of a run must
// empty the ring beforehand. Many checks compare floats exactly, which works because the signals
// are generated the same way each time.
constexpr int kRate = 48000;
constexpr std::size_t kBlock = 1408;

// The noise seed is fixed, so two calls with the same n give identical samples and two chains can
// be fed the same signal.
std::vector<float> carrier(std::size_t n) {
    return sine(n, 1000.0, kRate, 0.3) + noise(n, 0.05, 9);
}

// Takes the lines out of the ring, so a second call returns only what was logged since the first.
std::vector<std::string> drain(NoiseReductionChain& chain) {
    std::vector<std::string> lines;
    std::string line;
    while (chain.log().pop(line)) lines.push_back(line);
    return lines;
}

std::string silence_line(int count, std::size_t frames = kBlock) {
    return "DSP callback #" + std::to_string(count) + ": frames=" + std::to_string(frames) +
           " level=SILENCE — check Windows mixer level for Line (USB AUDIO CODEC)";
}

TEST(ChainRun, SilenceIsLoggedAtTheDiagnosticCallbacksAndStaysSilent) {
    NoiseReductionChain chain;  // every stage on, default settings
    chain.start(kRate, kBlock);
    const std::vector<float> in(kBlock, 0.0f);
    // Starts at 1 rather than 0, so a sample that process failed to write would show up.
    std::vector<float> out(kBlock, 1.0f);
    std::vector<std::string> lines;
    for (int count = 1; count <= 1000; ++count) {
        chain.process(in.data(), out.data(), kBlock);
        ASSERT_EQ(out, in) << "callback " << count;
        for (auto& line : drain(chain)) lines.push_back(line);  // the UI drains as it goes
    }
    EXPECT_EQ(lines, (std::vector<std::string>{silence_line(1), silence_line(10), silence_line(50),
                                               silence_line(500), silence_line(1000)}));
    // All calls are counted, not just the five that were logged.
    EXPECT_EQ(chain.levels().callbacks.load(), 1000u);
    EXPECT_EQ(chain.levels().input_peak.load(), 0.0f);
    EXPECT_EQ(chain.levels().output_peak.load(), 0.0f);
}

TEST(ChainRun, EveryStartIsAFreshRun) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    only_stages(chain, {&DspSettings::hum});
    // Two blocks are 2816 samples, well past the 800-sample hum delay, so the comb really works
    // from its history and a leftover from the first run would change the result.
    const auto in = noise(2 * kBlock, 0.1, 1);
    const auto first = run(chain, in, kBlock);
    // Throws away the first run's lines; otherwise the front line checked below would be from that
    // run.
    drain(chain);

    chain.start(kRate, kBlock);
    EXPECT_EQ(chain.levels().callbacks.load(), 0u);
    const auto again = run(chain, in, kBlock);
    EXPECT_EQ(again, first);  // the comb history started from zeros again
    const auto lines = drain(chain);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("DSP callback #1: ", 0), 0u) << lines.front();
}

TEST(ChainRun, HumFrequencyIsReadAtStartOnly) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    chain.settings().hum_hz.store(50.0);
    // Still 48000 / 60 = 800 samples: the stored 50 Hz waits for the next start, which gives 48000
    // / 50 = 960.
    EXPECT_EQ(chain.hum_delay(), 800u);
    chain.start(kRate, kBlock);
    EXPECT_EQ(chain.hum_delay(), 960u);
}

TEST(ChainRun, UnusableStartIsRefusedAndLeavesTheRunAsItWas) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    chain.settings().hum_hz.store(0.0);
    EXPECT_THROW(chain.start(kRate, kBlock), std::invalid_argument);
    // Back to a usable value, so that the next two refusals can only come from the block size and
    // the rate.
    chain.settings().hum_hz.store(60.0);
    EXPECT_THROW(chain.start(kRate, 1407), std::invalid_argument);
    EXPECT_THROW(chain.start(0, kBlock), std::invalid_argument);
    // A refused start must not have stored part of its arguments: block and delay are those of the
    // first start.
    EXPECT_EQ(chain.block(), kBlock);
    EXPECT_EQ(chain.hum_delay(), 800u);
}

TEST(ChainRun, StatusFlagsAreLoggedAndProcessingGoesOn) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    only_stages(chain, {});
    const std::vector<float> in(kBlock, 0.25f);
    std::vector<float> out(kBlock);
    // The status line is logged ahead of the callback line, and the flagged block is still
    // processed like any other.
    chain.process(in.data(), out.data(), kBlock, kInputOverflow | kOutputUnderflow);
    EXPECT_EQ(out, in);
    EXPECT_EQ(drain(chain),
              (std::vector<std::string>{"DSP stream status: input overflow, output underflow",
                                        "DSP callback #1: frames=1408 level=OK (0.2500)"}));
}

TEST(ChainRun, LevelsShowTheInputBeforeAndTheOutputAfterTheStages) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    only_stages(chain, {&DspSettings::nb});
    auto in = noise(kBlock, 0.01, 2);
    in[100] = -0.95f;  // blanked, but it is the input level
    std::vector<float> out(kBlock);
    chain.process(in.data(), out.data(), kBlock);
    // The peak is a magnitude, so the negative spike of -0.95 reads as 0.95.
    EXPECT_EQ(chain.levels().input_peak.load(), 0.95f);
    EXPECT_EQ(chain.levels().output_peak.load(), static_cast<float>(max_abs(out.data(), kBlock)));
    EXPECT_LT(chain.levels().output_peak.load(), 0.1f);
}

TEST(ChainRun, BeforeStartTheOutputIsSilence) {
    NoiseReductionChain chain;
    const std::vector<float> in(256, 0.5f);
    std::vector<float> out(256, 1.0f);
    // Input, prefilled output and expected result are 0.5, 1 and 0, so neither a pass-through nor
    // an untouched buffer can pass for silence. The call is not counted as a callback either.
    chain.process(in.data(), out.data(), 256);
    EXPECT_EQ(out, std::vector<float>(256, 0.0f));
    EXPECT_EQ(chain.levels().callbacks.load(), 0u);
}

TEST(ChainRun, LongCallbackIsWorkedThroughInBlocks) {
    // 5 * 1408 / 2 = 3520 samples: two whole blocks and a half block of 704.
    const auto in = carrier(5 * kBlock / 2);
    NoiseReductionChain a, b;
    a.start(kRate, kBlock);
    b.start(kRate, kBlock);
    std::vector<float> out_a(in.size()), out_b(in.size());
    a.process(in.data(), out_a.data(), in.size());
    // The same signal cut by hand where the chain has to cut it itself; exact equality means that
    // stage state carries across the inner blocks just as it does across calls.
    b.process(in.data(), out_b.data(), kBlock);
    b.process(in.data() + kBlock, out_b.data() + kBlock, kBlock);
    b.process(in.data() + 2 * kBlock, out_b.data() + 2 * kBlock, kBlock / 2);
    EXPECT_EQ(out_a, out_b);
    // The count and the logged frames follow the calls, not the inner blocks: one callback of 3520
    // frames.
    EXPECT_EQ(a.levels().callbacks.load(), 1u);
    EXPECT_EQ(drain(a).front().rfind("DSP callback #1: frames=3520 ", 0), 0u);
}

TEST(ChainRun, ShortBlockSkipsOnlyTheToneSuppressor) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    only_stages(chain, {&DspSettings::tone});
    std::vector<float> in(kBlock / 2);
    // A square wave with a period of 8 samples, 6 kHz at this rate: a strong steady tone for the
    // suppressor. With that stage alone switched on, unchanged output means it was skipped.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = (i % 8 < 4) ? 0.5f : -0.5f;
    std::vector<float> out(in.size());
    chain.process(in.data(), out.data(), in.size());
    EXPECT_EQ(out, in);
}

TEST(ChainRun, InPlaceAndNullInputWork) {
    const auto in = carrier(kBlock);
    NoiseReductionChain a, b;
    a.start(kRate, kBlock);
    b.start(kRate, kBlock);
    std::vector<float> out(kBlock), buffer = in;
    a.process(in.data(), out.data(), kBlock);
    // Input and output are the same memory, so the chain must not read an input sample after
    // writing over it.
    b.process(buffer.data(), buffer.data(), kBlock);
    EXPECT_EQ(buffer, out);

    NoiseReductionChain fresh;
    fresh.start(kRate, kBlock);
    std::vector<float> from_null(kBlock, 1.0f);
    // A null input counts as a block of zeros, and the output is still written in full.
    fresh.process(nullptr, from_null.data(), kBlock);
    EXPECT_EQ(from_null, std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(fresh.levels().input_peak.load(), 0.0f);
}

TEST(ChainRun, ABrokenInputBlockNeverReachesTheDeviceAndTheChainRecovers) {
    NoiseReductionChain chain;  // every stage on
    chain.start(kRate, kBlock);
    auto bad = carrier(kBlock);
    bad[10] = std::numeric_limits<float>::quiet_NaN();
    bad[20] = std::numeric_limits<float>::infinity();
    std::vector<float> out(kBlock);
    chain.process(bad.data(), out.data(), kBlock);
    for (const float v : out) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
    // The comb history and the notch window hold the bad samples for a while; after that
    // the chain works normally again.
    for (int b = 0; b < 3; ++b) {
        const auto clean = carrier(kBlock);
        chain.process(clean.data(), out.data(), kBlock);
        for (const float v : out) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
    }
    // Guards against a chain that stays finite only by falling silent after the bad block.
    EXPECT_GT(rms(out.data(), kBlock), 0.01);
    // A NaN in an adaptive weight would survive each later update, so the weights are checked as
    // well as the output.
    for (const float w : chain.notch_weights()) ASSERT_TRUE(std::isfinite(w));
}

TEST(ChainRun, RecorderGetsEveryClippedBlockWhileActiveAndNothingElse) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    only_stages(chain, {});
    // Gain and boost multiply to 12, so a sine of 0.5 would reach 6 and is clipped to 1. The
    // recording must hold the clipped samples.
    chain.settings().output_gain.store(3.0);
    chain.settings().pc_boost.store(4.0);
    std::vector<float> expected;
    std::vector<float> out(kBlock);
    for (int b = 0; b < 8; ++b) {
        // Begin and end come before the block is processed, so blocks 2 to 5 are recorded. Each
        // block has its own frequency, which exposes a missing or misplaced one.
        if (b == 2) chain.recording().begin();
        if (b == 6) chain.recording().end();
        const auto in = sine(kBlock, 300.0 + 100 * b, kRate, 0.5);
        chain.process(in.data(), out.data(), kBlock);
        if (b >= 2 && b < 6) expected.insert(expected.end(), out.begin(), out.end());
    }
    const auto recorded = chain.recording().samples();
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(max_abs(recorded.data(), recorded.size()), 1.0);
}

TEST(ChainRun, UiThreadWorksTheSharedStateWhileTheAudioThreadRuns) {
    // What the panel does during a run, against a callback that never stops: settings
    // moved, levels read, log drained, recordings started and finished. Under
    // ThreadSanitizer this shows the two threads share nothing but atomics.
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    std::atomic<bool> running{true};
    std::atomic<int> callbacks{0};
    std::thread audio([&] {
        const auto in = carrier(kBlock);
        std::vector<float> out(kBlock);
        while (running.load()) {
            chain.process(in.data(), out.data(), kBlock);
            callbacks.fetch_add(1);
        }
    });
    std::vector<std::string> lines;
    std::string line;
    for (int round = 0; callbacks.load() < 200 || round < 50; ++round) {
        chain.settings().notch.store(round % 3 != 0);
        chain.settings().tone_threshold_db.store(10.0 + round % 20);
        chain.settings().pc_boost.store(0.5 + (round % 8) * 0.5);
        // Holds even with the boost at its highest, 4.0, because the output is clipped before its
        // peak is published.
        EXPECT_LE(chain.levels().output_peak.load(), 1.0f);
        while (chain.log().pop(line)) lines.push_back(line);
        if (round % 10 == 0) chain.recording().begin();
        if (round % 10 == 5) {
            chain.recording().end();
            // Ending may fall in the middle of a callback; a block is then kept whole or not at
            // all.
            EXPECT_EQ(chain.recording().samples().size() % kBlock, 0u);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    running.store(false);
    // The thread uses chain, running and callbacks by reference, so it must be finished before
    // they go out of scope.
    audio.join();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("DSP callback #1: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("DSP callback #10: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("DSP callback #50: ", 0), 0u);
}

TEST(ChainRun, RecordingCutShortByAStopSurvivesTheNextStart) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    chain.recording().begin();
    const auto in = carrier(kBlock);
    std::vector<float> out(kBlock);
    chain.process(in.data(), out.data(), kBlock);
    chain.recording().end();   // the stream stops one block in
    // Another rate and block size, so the chain has to set itself up anew while the finished
    // recording stays readable.
    chain.start(44100, 1280);  // and is started again before the recorder's timer fires
    EXPECT_EQ(chain.recording().samples(), out);
}

}  // namespace
}  // namespace tidewell::testing
