// Platforms whose sound libraries keep quiet on their own.
#include "dsp/panel/audio_chatter.h"

namespace tidewell {

void quiet_audio_library_chatter() {}

}  // namespace tidewell
