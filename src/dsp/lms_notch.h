// The automatic notch: a 64-tap LMS one-step predictor. Each sample is predicted from the
// 64 stage inputs before it and replaced by the prediction error, so what the filter can
// predict (steady carriers, heterodyne whistles) is cancelled while speech and noise,
// which it cannot predict, pass. Weights and window carry across blocks.
//
// The window is fed the previous input sample, not the one being predicted: a window that
// already held x[i] would let the weights learn to copy it (first weight → 1), and the
// stage would converge towards silencing everything instead of towards a notch.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tidewell {

class LmsNotch {
  public:
    static constexpr std::size_t kTaps = 64;

    LmsNotch();

    // Zero weights and window; room for blocks of up to `max_block` samples.
    void reset(std::size_t max_block);

    // In place, n ≤ max_block; mu is the step size (the update is 2·mu·e·window).
    void process(float* x, std::size_t n, float mu) noexcept;

    // Newest first: weights()[k] multiplies window()[k], and window()[0] is the last input.
    std::array<float, kTaps> weights() const;
    std::array<float, kTaps> window() const;

    // The 8-lane kernel runs where the CPU has AVX2 (chosen at construction); both kernels
    // give identical bits. Tests and benchmarks may turn it off; returns whether it is used.
    bool use_wide_kernel(bool wanted) noexcept;

  private:
    // Weights are kept oldest first, like the input line, so that the window of sample i
    // is the contiguous run line[i .. i + 63].
    alignas(64) std::array<float, kTaps> _w{};
    // One spare input, then the 64 inputs before the block, then room for the block.
    std::vector<float> _line;
    bool _wide = false;
};

}  // namespace tidewell
