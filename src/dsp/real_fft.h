// A forward and inverse real transform of one even length, on buffers owned here, with
// FFTW plans made once (FFTW_ESTIMATE, so planning never touches the buffers). FFTW's
// planner is not thread-safe: making and destroying plans goes through one process-wide
// mutex, while executing a plan (the audio thread's part) needs no lock at all.
#pragma once

#include <complex>
#include <cstddef>
#include <mutex>

namespace tidewell {

// The lock around every FFTW plan creation and destruction in the program.
std::mutex& fftw_planner_mutex();

class RealFft {
  public:
    // Throws std::invalid_argument for an odd or zero length, std::bad_alloc when FFTW
    // cannot allocate or plan.
    explicit RealFft(std::size_t length);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t length() const noexcept { return _length; }
    std::size_t bins() const noexcept { return _length / 2 + 1; }

    float* samples() noexcept { return _samples; }
    std::complex<float>* spectrum() noexcept { return _spectrum; }

    // samples() -> spectrum(). Leaves samples() as it was.
    void forward() noexcept;
    // spectrum() -> samples(), unscaled (length times the original). Overwrites spectrum().
    void inverse() noexcept;

  private:
    std::size_t _length;
    float* _samples = nullptr;
    std::complex<float>* _spectrum = nullptr;
    void* _forward = nullptr;  // fftwf_plan
    void* _inverse = nullptr;
};

}  // namespace tidewell
