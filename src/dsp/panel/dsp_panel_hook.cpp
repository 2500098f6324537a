// The shell's hook that builds the DSP panel (kept here so the panel's headers stay out
// of the shell's sources).
#include "app/tidewell_app.h"
#include "dsp/panel/dsp_audio_panel.h"

namespace tidewell {

void TidewellApp::_build_dsp_audio_panel() {
    auto panel = std::make_unique<DspAudioPanel>(*this, _env.audio);
    _dsp_panel = panel.get();
    _panels.push_back(std::move(panel));  // so shutdown joins its recorder
}

}  // namespace tidewell
