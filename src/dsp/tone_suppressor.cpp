#include "dsp/tone_suppressor.h"

#include <algorithm>
#include <cmath>

namespace tidewell {

namespace {

// The k-th smallest of a[0 .. n), by quickselect with a branch-free partition: every value
// is written to both scratch arrays and only the counts move, so the unpredictable
// comparisons cost no mispredicted branches (several times faster than std::nth_element
// here). `a` is overwritten. NaNs end the search harmlessly instead of breaking the
// ordering a sort relies on.
float select_kth(float* a, float* below, float* above, std::size_t n, std::size_t k) noexcept {
    while (n > 1) {
        const float x = a[0], y = a[n / 2], z = a[n - 1];
        const float pivot = std::max(std::min(x, y), std::min(std::max(x, y), z));
        std::size_t n_below = 0, n_above = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float v = a[i];
            below[n_below] = v;
            above[n_above] = v;
            n_below += v < pivot ? 1 : 0;
            n_above += v > pivot ? 1 : 0;
        }
        // The pivot itself is in neither part, so n shrinks every round.
        if (k < n_below) {
            std::copy_n(below, n_below, a);
            n = n_below;
        } else if (k >= n - n_above) {
            k -= n - n_above;
            std::copy_n(above, n_above, a);
            n = n_above;
        } else {
            return pivot;
        }
    }
    return a[0];
}

}  // namespace

ToneSuppressor::ToneSuppressor(std::size_t length)
    : _fft(length), _magnitude(_fft.bins()), _factor(_fft.bins()) {
    for (auto& scratch : _scratch) scratch.resize(_fft.bins());
}

void ToneSuppressor::process(float* x, double threshold_db) noexcept {
    const std::size_t n = _fft.length();
    const std::size_t bins = _fft.bins();
    std::copy_n(x, n, _fft.samples());
    _fft.forward();
    std::complex<float>* spectrum = _fft.spectrum();
    for (std::size_t k = 0; k < bins; ++k) {
        const float re = reinterpret_cast<const float*>(spectrum)[2 * k];
        const float im = reinterpret_cast<const float*>(spectrum)[2 * k + 1];
        _magnitude[k] = std::sqrt(re * re + im * im);
    }
    // An even length gives an odd number of bins, so the median is the middle value.
    std::copy(_magnitude.begin(), _magnitude.end(), _scratch[0].begin());
    const double median =
        select_kth(_scratch[0].data(), _scratch[1].data(), _scratch[2].data(), bins, bins / 2);
    const double limit = median * std::pow(10.0, threshold_db / 20.0);

    // Without a loud bin the inverse would only give the block back with rounding noise.
    // The factor of a quiet bin is exactly 1, so scaling every bin leaves those untouched.
    const float median_f = static_cast<float>(median);
    for (std::size_t k = 0; k < bins; ++k) {
        const float m = _magnitude[k];
        const float down = median_f / (m + 1e-9f);
        _factor[k] = static_cast<double>(m) > limit ? down : 1.0f;
    }
    int loud = 0;
    for (std::size_t k = 0; k < bins; ++k) loud |= _factor[k] != 1.0f ? 1 : 0;
    if (loud == 0) return;
    float* parts = reinterpret_cast<float*>(spectrum);  // re, im, re, im, ...
    for (std::size_t k = 0; k < bins; ++k) {
        parts[2 * k] *= _factor[k];
        parts[2 * k + 1] *= _factor[k];
    }
    _fft.inverse();
    const float scale = 1.0f / static_cast<float>(n);
    const float* y = _fft.samples();
    for (std::size_t i = 0; i < n; ++i) x[i] = y[i] * scale;
}

}  // namespace tidewell
