// Wheel travel counted in whole notches. Fine-grained wheels and touchpads send a notch in
// small pieces; what is not yet worth a notch waits for the next piece, and a turn the
// other way starts afresh rather than paying off what was left over.
#pragma once

namespace tidewell {

class WheelNotches {
  public:
    // One notch of a standard wheel, in angle-delta units.
    static constexpr int NOTCH = 120;

    // The whole notches `angle_delta` completes (positive away from the operator).
    int take(int angle_delta) {
        if ((angle_delta > 0 && _rest < 0) || (angle_delta < 0 && _rest > 0)) _rest = 0;
        _rest += angle_delta;
        const int notches = _rest / NOTCH;  // cut toward zero
        _rest -= notches * NOTCH;
        return notches;
    }
    void reset() { _rest = 0; }

  private:
    int _rest = 0;
};

}  // namespace tidewell
