// The loud-tone suppressor: a spectral gate on one whole block, no window, no overlap.
// Every bin whose magnitude is more than the threshold above the block's median bin
// magnitude is scaled down to the median, keeping its phase.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "dsp/real_fft.h"

namespace tidewell {

class ToneSuppressor {
  public:
    // Plans the transforms for blocks of exactly `length` samples (even).
    explicit ToneSuppressor(std::size_t length);

    std::size_t length() const noexcept { return _fft.length(); }

    // In place on a block of length() samples.
    void process(float* x, double threshold_db) noexcept;

  private:
    RealFft _fft;
    std::vector<float> _magnitude;
    std::array<std::vector<float>, 3> _scratch;  // for finding the median
    std::vector<float> _factor;                  // per bin: 1, or the scale down to the median
};

}  // namespace tidewell
