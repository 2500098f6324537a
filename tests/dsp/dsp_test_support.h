// Synthetic signals and a chain set up with chosen stages, shared by the chain tests.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/noise_reduction_chain.h"

namespace tidewell::testing {

using Stage = std::atomic<bool> DspSettings::*;

inline constexpr Stage kAllStages[] = {&DspSettings::nb, &DspSettings::hum, &DspSettings::dnr,
                                       &DspSettings::notch, &DspSettings::tone};

// Only the given stages on, output gain and boost 1 so the output is the stages' result.
inline void only_stages(NoiseReductionChain& chain, std::initializer_list<Stage> stages) {
    DspSettings& s = chain.settings();
    for (const Stage stage : kAllStages) (s.*stage).store(false);
    for (const Stage stage : stages) (s.*stage).store(true);
    s.output_gain.store(1.0);
    s.pc_boost.store(1.0);
}

inline std::vector<float> sine(std::size_t n, double hz, int rate, double amplitude,
                               double phase = 0.0, std::size_t start = 0) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(start + i) / rate;
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * t + phase));
    }
    return x;
}

inline std::vector<float> noise(std::size_t n, double sigma, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    std::vector<float> x(n);
    for (float& v : x) v = static_cast<float>(normal(rng));
    return x;
}

inline std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    return a;
}

// Runs a whole signal through the chain in calls of `block` samples (the last may be
// shorter) and returns the joined output.
inline std::vector<float> run(NoiseReductionChain& chain, const std::vector<float>& input,
                              std::size_t block) {
    std::vector<float> out(input.size());
    for (std::size_t at = 0; at < input.size(); at += block) {
        const std::size_t n = std::min(block, input.size() - at);
        chain.process(input.data() + at, out.data() + at, n);
    }
    return out;
}

inline double max_abs(const float* x, std::size_t n) {
    double m = 0.0;
    for (std::size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(static_cast<double>(x[i])));
    return m;
}

inline double rms(const float* x, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(n));
}

// Amplitude of the hz component of x (least-squares fit of a sine and a cosine).
inline double tone_amplitude(const float* x, std::size_t n, double hz, int rate,
                             std::size_t start) {
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(start + i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    return std::hypot(a, b);
}

}  // namespace tidewell::testing
