#include "dsp/hum_comb.h"

#include <algorithm>

namespace tidewell {

void HumComb::reset(std::size_t delay, std::size_t max_block) {
    _line.assign(delay + max_block, 0.0f);
    _delay = delay;
}

void HumComb::process(float* x, std::size_t n) noexcept {
    float* line = _line.data();
    std::copy_n(x, n, line + _delay);
    // line[j] is block position j − D, so x[i − D] is line[i].
    for (std::size_t i = 0; i < n; ++i) x[i] = line[_delay + i] - line[i];
    std::copy(line + n, line + n + _delay, line);
}

}  // namespace tidewell
