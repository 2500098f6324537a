/*
 * Looks a device up by its index field, not by its place in the vector, and throws when none
 * matches.
 */
#include "dsp/panel/audio_backend.h"

namespace tidewell {

AudioDeviceInfo find_audio_device(const std::vector<AudioDeviceInfo>& devices, int index) {
    for (const auto& device : devices) {
        if (device.index == index) return device;
    }
    throw AudioError("Invalid device index " + std::to_string(index));
}

}  // namespace tidewell
