#include "dsp/lms_notch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The LMS loop is a chain of dependent steps: the error of sample i needs the weights
// updated with the error of sample i − 1. Written directly (dot product, then update), each
// sample waits for a full update and a full 64-term sum. The kernel below breaks that
// chain with an algebraically exact rearrangement (only the rounding of p differs):
//
//   p[i] = w[i]·u[i] = (w[i−1] + g[i−1]·u[i−1])·u[i] = a[i] + g[i−1]·c[i]
//
// where u[i] is the window of sample i, g the update step 2μe, a[i] = w[i−1]·u[i] is
// computed in the same pass that applies the update of sample i − 1, and c[i] = u[i−1]·u[i]
// depends on the input only and slides along the block in double precision. So the error of
// sample i needs only one multiply-add after g[i−1], and the 64-wide pass runs alongside.
// The weights go through the same updates, in the same float operations, as the direct form.
//
// Vectors are GCC/Clang vector extensions, so the same code serves SSE, NEON and AVX2.
// The 64 products are summed as 16 partial sums (tap mod 16), in a fixed order whatever
// the vector width, so the 4-lane and 8-lane kernels give identical bits.

namespace tidewell {

namespace {

constexpr std::size_t kTaps = LmsNotch::kTaps;

typedef float F32x4 __attribute__((vector_size(16)));
typedef float F32x8 __attribute__((vector_size(32)));

// No vector is passed or returned by value, so no function's ABI depends on AVX.
template <class Vec, int Lanes>
struct Kernel {
    static constexpr int kVectors = static_cast<int>(kTaps) / Lanes;
    static constexpr int kSums = 16 / Lanes;  // accumulators: 16 partial sums in all

    [[gnu::always_inline]] static inline void load(Vec& v, const float* p) {
        std::memcpy(&v, p, sizeof v);
    }

    // The 16 partial sums, one per tap mod 16, added in one fixed tree.
    [[gnu::always_inline]] static inline float total(const Vec* s) {
        float q[4];
        if constexpr (Lanes == 4) {
            const Vec t = (s[0] + s[2]) + (s[1] + s[3]);
            for (int l = 0; l < 4; ++l) q[l] = t[l];
        } else {
            const Vec t = s[0] + s[1];
            for (int l = 0; l < 4; ++l) q[l] = t[l] + t[l + 4];
        }
        return (q[0] + q[2]) + (q[1] + q[3]);
    }

    // w·u over the 64 taps.
    [[gnu::always_inline]] static inline float dot(const Vec* w, const float* u) {
        Vec s[kSums];
        Vec v;
        for (int j = 0; j < kSums; ++j) {
            load(v, u + Lanes * j);
            s[j] = w[j] * v;
        }
        for (int k = kSums; k < kVectors; k += kSums) {
            for (int j = 0; j < kSums; ++j) {
                load(v, u + Lanes * (k + j));
                s[j] += w[k + j] * v;
            }
        }
        return total(s);
    }

    // line[-1] must exist; line[0 .. 63] is the window of x[0].
    [[gnu::always_inline]] static inline void run(float* weights, const float* line, float* x,
                                                  std::size_t n, float two_mu) {
        Vec w[kVectors];
        std::memcpy(w, weights, sizeof w);
        double c = 0.0;  // u[i−1]·u[i]; products of floats are exact in double
        for (std::size_t k = 0; k < kTaps; ++k) c += static_cast<double>(line[k - 1]) * line[k];
        float a = dot(w, line);
        float g = 0.0f;  // the step of the previous sample, not yet in w
        for (std::size_t i = 0; i < n; ++i) {
            const float* u = line + i;
            const float e = u[kTaps] - (a + g * static_cast<float>(c));
            x[i] = e;
            // Apply the previous sample's step and form a for the next sample.
            Vec s[kSums];
            for (int k = 0; k < kVectors; k += kSums) {
                for (int j = 0; j < kSums; ++j) {
                    Vec before, next;
                    load(before, u - 1 + Lanes * (k + j));
                    load(next, u + 1 + Lanes * (k + j));
                    w[k + j] += g * before;
                    s[j] = k == 0 ? w[k + j] * next : s[j] + w[k + j] * next;
                }
            }
            a = total(s);
            c += static_cast<double>(u[kTaps - 1]) * u[kTaps] - static_cast<double>(u[-1]) * u[0];
            g = two_mu * e;
        }
        for (int k = 0; k < kVectors; ++k) {
            Vec last;
            load(last, line + n - 1 + Lanes * k);
            w[k] += g * last;
        }
        std::memcpy(weights, w, sizeof w);
    }
};

void run_narrow(float* w, const float* line, float* x, std::size_t n, float two_mu) {
    Kernel<F32x4, 4>::run(w, line, x, n, two_mu);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TIDEWELL_LMS_WIDE 1
[[gnu::target("avx2")]] void run_wide(float* w, const float* line, float* x, std::size_t n,
                                      float two_mu) {
    Kernel<F32x8, 8>::run(w, line, x, n, two_mu);
}

bool cpu_has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();  // in case a chain is built by a static constructor
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

LmsNotch::LmsNotch() {
    use_wide_kernel(true);
}

void LmsNotch::reset(std::size_t max_block) {
    _w.fill(0.0f);
    _line.assign(1 + kTaps + max_block, 0.0f);
}

bool LmsNotch::use_wide_kernel(bool wanted) noexcept {
#ifdef TIDEWELL_LMS_WIDE
    _wide = wanted && cpu_has_avx2();
#else
    (void)wanted;
    _wide = false;
#endif
    return _wide;
}

void LmsNotch::process(float* x, std::size_t n, float mu) noexcept {
    if (n == 0) return;
    float* line = _line.data() + 1;
    std::copy_n(x, n, line + kTaps);
#ifdef TIDEWELL_LMS_WIDE
    if (_wide) {
        run_wide(_w.data(), line, x, n, 2.0f * mu);
    } else {
        run_narrow(_w.data(), line, x, n, 2.0f * mu);
    }
#else
    run_narrow(_w.data(), line, x, n, 2.0f * mu);
#endif
    // Keep the spare input and the 64 before the next block.
    std::copy(line - 1 + n, line + n + kTaps, line - 1);

    // A step size far too large for the input power makes LMS diverge, and once a weight
    // is not finite the stage would put out nothing but NaN for the rest of the run:
    // start learning afresh instead.
    bool finite = true;
    for (std::size_t k = 0; k < kTaps; ++k) finite = finite && std::isfinite(_w[k]);
    if (!finite) _w.fill(0.0f);
}

std::array<float, LmsNotch::kTaps> LmsNotch::weights() const {
    std::array<float, kTaps> out;
    std::reverse_copy(_w.begin(), _w.end(), out.begin());
    return out;
}

std::array<float, LmsNotch::kTaps> LmsNotch::window() const {
    std::array<float, kTaps> out;
    std::reverse_copy(_line.begin() + 1, _line.begin() + 1 + kTaps, out.begin());
    return out;
}

}  // namespace tidewell
