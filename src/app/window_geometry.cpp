/*
 * Takes the screen less 60 pixels each way, holds that between fixed limits, and centres the
 * result.
 */
#include "app/window_geometry.h"

#include <algorithm>

namespace tidewell {

namespace {
// Division rounded down, also for a negative numerator.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

WindowGeometry compute_window_geometry(int W, int H) {
    WindowGeometry g{};
    g.width = std::min(1600, std::max(900, W - 60));
    g.height = std::min(980, std::max(700, H - 60));
    g.min_width = std::min(1380, std::max(900, W - 60));
    g.min_height = std::min(860, std::max(700, H - 60));
    // 1920 wide gives 1600 at x = 160; 800 wide gives 900, whose -50 becomes 0.
    g.x = std::max(0, floor_div(W - g.width, 2));
    g.y = std::max(0, floor_div(H - g.height, 2));
    return g;
}

}  // namespace tidewell
