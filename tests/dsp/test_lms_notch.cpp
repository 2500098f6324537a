// The automatic notch: what it learns, what it keeps between blocks, and that the fast
// kernel computes the plain LMS recursion.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "dsp/lms_notch.h"
#include "dsp_test_support.h"

namespace tidewell::testing {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kBlock = 1408;
constexpr std::size_t kTaps = LmsNotch::kTaps;

// The LMS steps written out literally, in double precision: shift the previous input into
// the window, predict, take the error, update.
class LiteralLms {
  public:
    // The output is the prediction error, so a signal that can be predicted from its past fades
    // and the rest passes. Weights start at zero, so the first output equals the input.
    float step(float x, double mu) {
        // The window takes the previous input, never the current one: window[0] is x[n-1]. If x
        // itself were in the window, the filter could learn to copy and cancel everything.
        window.push_front(previous);
        window.pop_back();
        double p = 0.0;
        for (std::size_t k = 0; k < kTaps; ++k) p += w[k] * window[k];
        const double e = x - p;
        // The update uses the error made with the old weights, so it has to follow the whole
        // prediction loop.
        for (std::size_t k = 0; k < kTaps; ++k) w[k] += 2.0 * mu * e * window[k];
        previous = x;
        return static_cast<float>(e);
    }
    std::array<double, kTaps> w{};
    std::deque<double> window = std::deque<double>(kTaps, 0.0);
    double previous = 0.0;
};

std::vector<float> carrier_in_noise(std::size_t blocks, unsigned seed) {
    return sine(blocks * kBlock, 1000.0, kRate, 0.3) + noise(blocks * kBlock, 0.05, seed);
}

TEST(LmsNotch, FollowsTheLiteralRecursion) {
    const auto in = carrier_in_noise(4, 1);
    LmsNotch notch;
    notch.reset(kBlock);
    LiteralLms literal;
    std::vector<float> out = in;
    // process() works in place, so the notch gets a copy and the literal version reads the
    // untouched input. The notch runs block by block while the literal one goes sample by sample,
    // which also checks the state carried across block edges.
    for (std::size_t b = 0; b < 4; ++b) notch.process(out.data() + b * kBlock, kBlock, 0.005f);
    double worst = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        worst =
            std::max(worst, std::fabs(static_cast<double>(out[i]) - literal.step(in[i], 0.005)));
    }
    EXPECT_LT(worst, 1e-5);
    const auto w = notch.weights();
    for (std::size_t k = 0; k < kTaps; ++k) EXPECT_NEAR(w[k], literal.w[k], 1e-5) << k;
}

TEST(LmsNotch, CancelsASteadyCarrierAndLetsNoiseThrough) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    only_stages(chain, {&DspSettings::notch});
    // The weights need time to settle, so only the last of the 20 blocks is measured.
    const std::size_t blocks = 20;
    const auto in = carrier_in_noise(blocks, 2);
    const auto out = run(chain, in, kBlock);
    const std::size_t last = (blocks - 1) * kBlock;
    const double left = tone_amplitude(out.data() + last, kBlock, 1000.0, kRate, last);
    // 20 dB is a factor of ten, so less than 0.03 of the 0.3 carrier may remain.
    EXPECT_GT(20 * std::log10(0.3 / left), 20.0);  // the carrier is down by more than 20 dB
    // The noise is not predictable, so it passes at nearly its own level.
    EXPECT_NEAR(rms(out.data() + last, kBlock), 0.05, 0.01);
}

TEST(LmsNotch, WindowHoldsThePreviousInputsAndStaysPutWhileTheStageIsOff) {
    NoiseReductionChain chain;
    chain.start(kRate, kBlock);
    only_stages(chain, {&DspSettings::notch});
    const auto first = carrier_in_noise(1, 3);
    run(chain, first, kBlock);
    const auto window = chain.notch_window();
    // Newest first: window[0] is the block's last input, ready to predict the first sample of the
    // next block.
    for (std::size_t k = 0; k < kTaps; ++k) ASSERT_EQ(window[k], first[kBlock - 1 - k]) << k;
    const auto weights = chain.notch_weights();

    chain.settings().notch.store(false);
    // This input differs from the first block, so any shift of the window or step of the weights
    // would show in the exact comparisons below.
    run(chain, carrier_in_noise(2, 4), kBlock);
    EXPECT_EQ(chain.notch_window(), window);
    EXPECT_EQ(chain.notch_weights(), weights);

    chain.start(kRate, kBlock);  // every start begins from zeros
    EXPECT_EQ(chain.notch_window(), (std::array<float, kTaps>{}));
    EXPECT_EQ(chain.notch_weights(), (std::array<float, kTaps>{}));
}

TEST(LmsNotch, AnySplitOfTheStreamGivesTheSameOutput) {
    const auto in = carrier_in_noise(6, 5);
    LmsNotch whole, pieces;
    whole.reset(kBlock);
    pieces.reset(kBlock);
    std::vector<float> a = in, b = in;
    for (std::size_t at = 0; at < a.size(); at += kBlock) {
        whole.process(a.data() + at, kBlock, 0.005f);
    }
    // No piece is longer than the kBlock given to reset(), and the cuts fall away from the block
    // edges used by the other instance. Pieces of 37 samples and 1 sample are included.
    const std::size_t cuts[] = {0,    1000, 1037, 2445, 2446, 3200,
                                4608, 5000, 6408, 7000, 8000, b.size()};
    for (std::size_t c = 0; c + 1 < std::size(cuts); ++c) {
        pieces.process(b.data() + cuts[c], cuts[c + 1] - cuts[c], 0.005f);
    }
    // The kernel regroups the sums at block edges, so the split shows at rounding level only.
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

TEST(LmsNotch, WideAndNarrowKernelsGiveIdenticalBits) {
    LmsNotch wide, narrow;
    wide.reset(kBlock);
    narrow.reset(kBlock);
    // A false return means the wide kernel cannot run here, and then there is nothing to compare.
    if (!wide.use_wide_kernel(true)) GTEST_SKIP() << "no AVX2 on this CPU";
    narrow.use_wide_kernel(false);
    auto a = carrier_in_noise(3, 6);
    auto b = a;
    for (std::size_t at = 0; at < a.size(); at += kBlock) {
        wide.process(a.data() + at, kBlock, 0.005f);
        narrow.process(b.data() + at, kBlock, 0.005f);
    }
    // Each error feeds the next weights, so a single differing rounding would be carried on.
    // Identical bits require both kernels to round alike at every step.
    EXPECT_EQ(a, b);
    EXPECT_EQ(wide.weights(), narrow.weights());
}

TEST(LmsNotch, ADivergingStepSizeStartsOverInsteadOfPoisoningTheRun) {
    LmsNotch notch;
    notch.reset(kBlock);
    auto x = carrier_in_noise(1, 7);
    // Tripling the amplitude raises the power ninefold, to about 0.43, which lowers the largest
    // stable step by the same factor.
    for (float& v : x) v *= 3.0f;
    notch.process(x.data(), kBlock, 50.0f);  // far beyond 1 / (taps × power)
    for (const float w : notch.weights()) ASSERT_TRUE(std::isfinite(w));
    auto y = carrier_in_noise(1, 8);
    // There is no reset() in between, so the recovery has to come from process() itself.
    notch.process(y.data(), kBlock, 0.005f);
    for (const float v : y) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace tidewell::testing
