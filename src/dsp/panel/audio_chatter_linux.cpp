// Linux: ALSA's library error handler and JACK's error and information functions, the
// documented hooks for where those libraries send their messages.
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include "dsp/panel/audio_chatter.h"

namespace tidewell {

namespace {

void ignore_alsa_message(const char* /*file*/, int /*line*/, const char* /*function*/,
                         int /*err*/, const char* /*fmt*/, ...) {}

void ignore_jack_message(const char* /*message*/) {}

}  // namespace

void quiet_audio_library_chatter() {
    snd_lib_error_set_handler(ignore_alsa_message);
    jack_set_error_function(ignore_jack_message);
    jack_set_info_function(ignore_jack_message);
}

}  // namespace tidewell
