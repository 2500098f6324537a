// Where the window starts: a target size from the screen, centred, and a minimum size.
#pragma once

namespace tidewell {

struct WindowGeometry {
    int x, y, width, height;
    int min_width, min_height;
};

WindowGeometry compute_window_geometry(int screen_width, int screen_height);

}  // namespace tidewell
