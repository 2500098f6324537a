// Which sound devices the DSP panel offers and picks: labels "{index}: {name}", the name
// tests on them and the automatic choice of the radio's input and the PC's output. Plain
// text rules, kept apart from the widgets so they are tested on name lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/panel/audio_backend.h"

namespace tidewell {

std::string device_label(const AudioDeviceInfo& device);
// "  [{index}] {name}  {roles}  sr={rate}" as the device list is logged.
std::string device_list_line(const AudioDeviceInfo& device);

bool is_virtual_device(std::string_view label);
bool is_microphone_device(std::string_view label);
bool is_codec_device(std::string_view label);
bool is_line_device(std::string_view label);
bool is_preferred_output(std::string_view label);

// The first input label that passes the tests in order of preference, or nothing.
std::optional<std::string> choose_input_device(const std::vector<std::string>& labels);
std::optional<std::string> choose_output_device(const std::vector<std::string>& labels);

// The index before the label's first ":", or -1 (empty label, no readable whole number).
int device_index_from_label(std::string_view label);

// The level of an "EX010307{digits};" reply: empty when the reply has another shape;
// throws std::invalid_argument when the digits do not read as a number.
std::optional<int> parse_usb_af_reply(std::string_view reply);
// "EX010307{level}" with three digits (no ";").
std::string usb_af_set_command(int level);

}  // namespace tidewell
