// The sound libraries beneath PortAudio print their own diagnostics to the terminal while
// PortAudio probes every host API: dozens of lines on each start of a machine without a
// sound server or with unused ALSA card names. PortAudio reports every failure that
// matters to us through its return codes, so their chatter is switched off and the
// program says in its own words what went wrong.
#pragma once

namespace tidewell {

// Installs silent error handlers in the sound libraries of this platform. Call before
// PortAudio is initialised; calling again is harmless.
void quiet_audio_library_chatter();

}  // namespace tidewell
