/*
 * Turns device names into labels, classifies those labels by the words in them, and converts the
 * radio's USB AF level to and from its text command. A label is the single key for a device: the
 * choosers return one unchanged from the list they are given, and the number in front of its first
 * colon leads back to the device index. The name tests ignore case and are combined by the two
 * choosers into ordered rules. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "dsp/panel/device_choice.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace tidewell {
namespace {

// Devices that only forward to another one (Windows' mappers): never the radio's codec.
constexpr std::array<std::string_view, 4> kSkipVirtual = {
    "MICROSOFT SOUND MAPPER", "PRIMARY SOUND CAPTURE", "PRIMARY SOUND DRIVER", "PRIMARY CAPTURE"};
// Words in these tables must be upper case: contains_any raises only the label before searching,
// so a lower-case entry would never match.
constexpr std::array<std::string_view, 4> kSkipMicWords = {"MICROPHONE", "MIC INPUT", "STEREO MIX",
                                                           "PC SPEAKER"};
// The order carries no weight. One matching word is enough, and among several matching devices the
// list order of the labels decides.
constexpr std::array<std::string_view, 7> kPreferOut = {
    "LOGI", "HEADSET", "HEADPHONE", "REALTEK", "SPEAKERS", "NVIDIA", "HIGH DEFINITION"};

// Works byte by byte. The cast to unsigned char matters because toupper is undefined for negative
// values, which bytes of a non-ASCII device name can be where char is signed.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

template <std::size_t N>
bool contains_any(std::string_view label, const std::array<std::string_view, N>& words) {
    const std::string up = upper(label);
    for (std::string_view word : words) {
        if (up.find(word) != std::string::npos) return true;
    }
    return false;
}

bool contains(std::string_view label, std::string_view word) {
    return upper(label).find(word) != std::string::npos;
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

using LabelTest = std::function<bool(std::string_view)>;

// Tests form the outer loop, so a later, weaker test is tried only once every label has failed the
// earlier ones. Within one test the earliest label wins.
std::optional<std::string> first_passing(const std::vector<std::string>& labels,
                                         std::initializer_list<LabelTest> tests) {
    for (const auto& test : tests) {
        for (const auto& label : labels) {
            if (test(label)) return label;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string device_label(const AudioDeviceInfo& device) {
    return std::to_string(device.index) + ": " + device.name;
}

std::string device_list_line(const AudioDeviceInfo& device) {
    std::string roles;
    if (device.max_inputs > 0) roles = "IN ch=" + std::to_string(device.max_inputs);
    if (device.max_outputs > 0) {
        // A device with both directions reads "IN ch=2 | OUT ch=2"; one with a single direction
        // gets no bar.
        if (!roles.empty()) roles += " | ";
        roles += "OUT ch=" + std::to_string(device.max_outputs);
    }
    char head[32];
    std::snprintf(head, sizeof head, "  [%2d] ", device.index);
    char rate[48];
    std::snprintf(rate, sizeof rate, "%.0f", device.default_rate);
    return head + device.name + "  " + roles + "  sr=" + rate;
}

bool is_virtual_device(std::string_view label) {
    return contains_any(label, kSkipVirtual);
}
bool is_microphone_device(std::string_view label) {
    return contains_any(label, kSkipMicWords);
}
bool is_codec_device(std::string_view label) {
    return contains(label, "USB AUDIO") && contains(label, "CODEC");
}
bool is_line_device(std::string_view label) {
    return contains(label, "LINE");
}
bool is_preferred_output(std::string_view label) {
    return contains_any(label, kPreferOut);
}

// With "1: Microphone (USB Audio CODEC)" and "2: Line (USB Audio CODEC)", the first rule picks 2
// although 1 is listed earlier. Without a codec input, the last rule takes the first label that is
// neither virtual nor a microphone.
std::optional<std::string> choose_input_device(const std::vector<std::string>& labels) {
    return first_passing(
        labels,
        {[](std::string_view l) {
             return is_codec_device(l) && is_line_device(l) && !is_virtual_device(l);
         },
         [](std::string_view l) {
             return is_codec_device(l) && !is_virtual_device(l) && !is_microphone_device(l);
         },
         [](std::string_view l) { return !is_virtual_device(l) && !is_microphone_device(l); }});
}

// Given "4: Speakers (USB Audio CODEC)", "5: Monitor" and "6: Speakers (Realtek)", the result is
// 6; without 6 it falls back to 5.
std::optional<std::string> choose_output_device(const std::vector<std::string>& labels) {
    // The codec's own output goes back into the radio, never to the operator's ears.
    return first_passing(
        labels, {[](std::string_view l) {
                     return !is_codec_device(l) && !is_virtual_device(l) && is_preferred_output(l);
                 },
                 [](std::string_view l) { return !is_codec_device(l) && !is_virtual_device(l); }});
}

int device_index_from_label(std::string_view label) {
    label = trim(label);
    if (label.empty()) return -1;
    // Without a colon, find gives npos and the whole text is the head, so a bare "7" yields 7.
    std::string_view head = trim(label.substr(0, label.find(':')));
    // from_chars accepts no leading plus sign, so it is removed first.
    if (!head.empty() && head.front() == '+') head.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(head.data(), head.data() + head.size(), value);
    // The number must fill the head: "12a" and a value too large for int both give -1.
    if (head.empty() || error != std::errc() || end != head.data() + head.size()) return -1;
    return value;
}

std::optional<int> parse_usb_af_reply(std::string_view reply) {
    constexpr std::string_view prefix = "EX010307";
    if (reply.size() < prefix.size() + 1 || !reply.starts_with(prefix) || !reply.ends_with(';'))
        return std::nullopt;
    std::string_view digits = reply.substr(prefix.size(), reply.size() - prefix.size() - 1);
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    // Stripping zeros turns "050" into "50" and leaves "000" empty, which is level 0.
    if (digits.empty()) return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
        throw std::invalid_argument("invalid level digits '" + std::string(digits) + "'");
    return value;
}

// Level 5 gives "EX010307005". The width is a minimum, not a limit, so the caller keeps the level
// within 0 to 100.
std::string usb_af_set_command(int level) {
    char text[24];
    std::snprintf(text, sizeof text, "EX010307%03d", level);
    return text;
}

}  // namespace tidewell
