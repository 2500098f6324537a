/*
 * Copies the shared settings one by one into a plain struct; hum_hz is left out because it takes
 * effect only at start.
 */
#include "dsp/dsp_settings.h"

namespace tidewell {

DspSettingsSnapshot snapshot(const DspSettings& s) {
    // Relaxed order is enough because no value guards another.
    constexpr auto r = std::memory_order_relaxed;
    return DspSettingsSnapshot{
        s.nb.load(r),           s.hum.load(r),
        s.dnr.load(r),          s.notch.load(r),
        s.tone.load(r),         s.dnr_alpha.load(r),
        s.nb_threshold.load(r), s.tone_threshold_db.load(r),
        s.notch_rate.load(r),   s.output_gain.load(r),
        s.pc_boost.load(r),
    };
}

}  // namespace tidewell
