// The whole chain against the numpy reference's output for the same input (every stage on,
// default settings, 48 kHz): the two must agree to float32 rounding. The fixture is made
// by fixtures/make_reference_fixture.py; the reference works in float64 throughout, so
// the only differences are our float32 stage boundaries and summation orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "dsp/noise_reduction_chain.h"

namespace tidewell::testing {
namespace {

constexpr std::size_t kBlocks = 6;
constexpr std::size_t kBlock = 1408;

std::vector<float> read_floats(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values(bytes.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits = 0;
        for (int b = 3; b >= 0; --b)
            bits = (bits << 8) | static_cast<unsigned char>(bytes[4 * i + b]);
        std::memcpy(&values[i], &bits, 4);
    }
    return values;
}

TEST(ReferenceAgreement, EveryStageOnMatchesTheNumpyChainToFloatRounding) {
    const auto data = read_floats(DSP_FIXTURE_DIR "/reference_chain_48000_1408x6.f32");
    ASSERT_EQ(data.size(), 2 * kBlocks * kBlock);
    NoiseReductionChain chain;
    chain.start(48000, kBlock);
    std::vector<float> out(kBlock);
    for (std::size_t b = 0; b < kBlocks; ++b) {
        chain.process(data.data() + b * kBlock, out.data(), kBlock);
        const float* expected = data.data() + (kBlocks + b) * kBlock;
        double worst = 0.0;
        for (std::size_t i = 0; i < kBlock; ++i) {
            worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - expected[i]));
        }
        // Samples peak near 0.25, where one float32 step is 3e-8: a few steps of rounding.
        EXPECT_LT(worst, 4e-7) << "block " << b;
    }
}

}  // namespace
}  // namespace tidewell::testing
