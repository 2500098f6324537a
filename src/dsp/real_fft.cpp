/*
 * Plans both directions over one pair of buffers at construction, so later calls only execute. A
 * caller fills samples(), runs forward(), works on spectrum() and runs inverse(), dividing by the
 * length to get the original scale back.
 */
#include "dsp/real_fft.h"

#include <fftw3.h>

#include <climits>
#include <new>
#include <stdexcept>

namespace tidewell {

std::mutex& fftw_planner_mutex() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static std::mutex mutex;
    return mutex;
}

RealFft::RealFft(std::size_t length) : _length(length) {
    // FFTW takes the length as an int, hence the upper bound.
    if (length == 0 || length % 2 != 0 || length > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("transform length must be even and positive");
    }
    const int n = static_cast<int>(length);
    std::lock_guard lock(fftw_planner_mutex());
    _samples = static_cast<float*>(fftwf_malloc(sizeof(float) * length));
    // A length of 8 needs 5 bins, from zero frequency up to half the sample rate.
    _spectrum = static_cast<std::complex<float>*>(fftwf_malloc(sizeof(fftwf_complex) * bins()));
    auto* spectrum = reinterpret_cast<fftwf_complex*>(_spectrum);
    if (_samples != nullptr && _spectrum != nullptr) {
        _forward = fftwf_plan_dft_r2c_1d(n, _samples, spectrum, FFTW_ESTIMATE);
        _inverse = fftwf_plan_dft_c2r_1d(n, spectrum, _samples, FFTW_ESTIMATE);
    }
    // The destructor does not run when a constructor throws, so whatever was obtained is released
    // here.
    if (_forward == nullptr || _inverse == nullptr) {
        if (_forward != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(_forward));
        if (_inverse != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(_inverse));
        fftwf_free(_samples);
        fftwf_free(_spectrum);
        throw std::bad_alloc();
    }
}

RealFft::~RealFft() {
    std::lock_guard lock(fftw_planner_mutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(_forward));
    fftwf_destroy_plan(static_cast<fftwf_plan>(_inverse));
    fftwf_free(_samples);
    fftwf_free(_spectrum);
}

void RealFft::forward() noexcept {
    fftwf_execute(static_cast<fftwf_plan>(_forward));
}

void RealFft::inverse() noexcept {
    fftwf_execute(static_cast<fftwf_plan>(_inverse));
}

}  // namespace tidewell
