// The mains hum comb: y[i] = x[i] − x[i − D], a two-tap FIR whose nulls fall on 0 Hz and
// every multiple of rate ÷ D. The D inputs before the block come from the history, which
// holds stage inputs (never outputs) and carries from block to block.
#pragma once

#include <cstddef>
#include <vector>

namespace tidewell {

class HumComb {
  public:
    // Allocates for blocks of up to `max_block` samples; the history starts as D zeros.
    void reset(std::size_t delay, std::size_t max_block);
    std::size_t delay() const noexcept { return _delay; }

    // In place, n ≤ max_block.
    void process(float* x, std::size_t n) noexcept;

  private:
    std::size_t _delay = 0;
    std::vector<float> _line;  // D history samples, oldest first, then room for a block
};

}  // namespace tidewell
