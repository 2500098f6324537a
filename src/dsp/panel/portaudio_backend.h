// The sound layer over PortAudio.
#pragma once

#include <memory>
#include <string>

#include "dsp/panel/audio_backend.h"

namespace tidewell {

// Initialises PortAudio, with the chatter of the libraries beneath it switched off; empty
// when it cannot (the panel then reports the sound library as unavailable), and PortAudio's
// reason is put in `failure` when given. PortAudio is terminated when the last reference
// goes.
std::shared_ptr<AudioBackend> make_portaudio_backend(std::string* failure = nullptr);

}  // namespace tidewell
