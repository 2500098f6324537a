#include "dsp/block_stages.h"

#include <cmath>

// The loops are written for the vectoriser: no early exits, no conditional stores (a select
// instead), and reductions kept in a small array of independent lanes.

namespace tidewell {

namespace {

constexpr std::size_t kLanes = 8;

}  // namespace

double mean_square(const float* x, std::size_t n) noexcept {
    if (n == 0) return 0.0;
    double acc[kLanes] = {};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            const double v = x[i + j];
            acc[j] += v * v;
        }
    }
    for (; i < n; ++i) acc[0] += static_cast<double>(x[i]) * x[i];
    const double sum =
        ((acc[0] + acc[4]) + (acc[2] + acc[6])) + ((acc[1] + acc[5]) + (acc[3] + acc[7]));
    return sum / static_cast<double>(n);
}

float peak_magnitude(const float* x, std::size_t n) noexcept {
    float lanes[kLanes] = {};
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            const float m = std::fabs(x[i + j]);
            lanes[j] = m > lanes[j] ? m : lanes[j];
        }
    }
    for (; i < n; ++i) {
        const float m = std::fabs(x[i]);
        lanes[0] = m > lanes[0] ? m : lanes[0];
    }
    float peak = 0.0f;
    for (const float m : lanes) peak = m > peak ? m : peak;
    return peak;
}

void noise_blank(float* x, std::size_t n, double threshold) noexcept {
    const double limit = threshold * (std::sqrt(mean_square(x, n)) + 1e-9);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(std::fabs(x[i])) > limit ? 0.0f : x[i];
    }
}

void broadband_nr(float* x, std::size_t n, double alpha, double* envelope) noexcept {
    // e[i] = α·e[i−1] + β·x[i]² is a chain of dependent multiply-adds. Taken four samples
    // at a time from the last e of the previous four, only one multiply-add per four
    // samples lies on the chain; the rest runs alongside. The grouping changes the double
    // rounding only, far below what the float output can show.
    const double beta = 1.0 - alpha;
    const double a2 = alpha * alpha, a3 = a2 * alpha, a4 = a3 * alpha;
    double e = mean_square(x, n);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double v0 = x[i], v1 = x[i + 1], v2 = x[i + 2], v3 = x[i + 3];
        const double t0 = beta * (v0 * v0);
        const double t1 = alpha * t0 + beta * (v1 * v1);
        const double t2 = alpha * t1 + beta * (v2 * v2);
        const double t3 = alpha * t2 + beta * (v3 * v3);
        envelope[i] = alpha * e + t0;
        envelope[i + 1] = a2 * e + t1;
        envelope[i + 2] = a3 * e + t2;
        e = a4 * e + t3;
        envelope[i + 3] = e;
    }
    for (; i < n; ++i) {
        const double v = x[i];
        e = alpha * e + beta * (v * v);
        envelope[i] = e;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const double env = std::sqrt(envelope[k] > 0.0 ? envelope[k] : 0.0);
        const double magnitude = std::fabs(static_cast<double>(x[k]));
        const double quotient = magnitude / (env + 1e-9);  // the divisor is never 0
        const double ratio = env > 1e-9 ? quotient : 0.0;
        x[k] = static_cast<float>(x[k] * (ratio / (ratio + 1.0)));
    }
}

float apply_output(float* x, std::size_t n, float gain) noexcept {
    float lanes[kLanes] = {};
    std::size_t i = 0;
    auto one = [gain](float v) {
        v *= gain;
        v = v > 1.0f ? 1.0f : v;
        v = v < -1.0f ? -1.0f : v;
        return v == v ? v : 0.0f;  // NaN fails every comparison above
    };
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t j = 0; j < kLanes; ++j) {
            const float v = one(x[i + j]);
            x[i + j] = v;
            const float m = std::fabs(v);
            lanes[j] = m > lanes[j] ? m : lanes[j];
        }
    }
    for (; i < n; ++i) {
        const float v = one(x[i]);
        x[i] = v;
        lanes[0] = std::fabs(v) > lanes[0] ? std::fabs(v) : lanes[0];
    }
    float peak = 0.0f;
    for (const float m : lanes) peak = m > peak ? m : peak;
    return peak;
}

}  // namespace tidewell
