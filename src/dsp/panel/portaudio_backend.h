// The sound layer over PortAudio.
#pragma once

#include <memory>

#include "dsp/panel/audio_backend.h"

namespace tidewell {

// Initialises PortAudio; empty when it cannot (the panel then reports the sound library
// as unavailable). PortAudio is terminated when the last reference goes.
std::shared_ptr<AudioBackend> make_portaudio_backend();

}  // namespace tidewell
