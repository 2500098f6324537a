// The device rules on plain name lists, the label index and the USB AF reply.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dsp/panel/device_choice.h"

namespace tidewell::testing {
namespace {

// Feeds hand-written labels of the form "index: name" to the rules that pick an input and an
// output, then checks the reading of the index, the text of the device list and the USB AF reply
// and command. A ChoiceCase pairs a label list with the label that must win, and nullopt means
// that no label may be chosen. List order matters in these cases, since a better label often
// stands behind a poorer one that a first-match rule would take.
struct ChoiceCase {
    const char* what;
    std::vector<std::string> labels;
    std::optional<std::string> expected;
};

// The preference falls in rounds: a codec label with "line", then another codec label, then a
// plain input. Virtual devices and microphones are barred even when they carry the codec's name,
// so a list of microphones gives nullopt and not a poor guess.
TEST(DeviceChoice, InputPrefersTheCodecLineAndSkipsMappersAndMicrophones) {
    const std::vector<ChoiceCase> cases = {
        {"codec line after a mapper and the codec's microphone",
         {"0: Microsoft Sound Mapper - Input", "1: Microphone (USB AUDIO CODEC)",
          "2: Line (USB AUDIO CODEC)"},
         "2: Line (USB AUDIO CODEC)"},
        {"only microphones: nothing passes",
         {"0: Microphone (USB AUDIO CODEC)", "1: Microphone (HD Webcam C270)"},
         std::nullopt},
        {"a codec without 'line' beats a plain input listed first",
         {"0: HDA Intel PCH: ALC892 Analog", "3: USB Audio CODEC: - (hw:2,0)"},
         "3: USB Audio CODEC: - (hw:2,0)"},
        {"no codec: first input that is neither virtual nor a microphone",
         {"0: Primary Sound Capture Driver", "1: Stereo Mix (Realtek)", "4: pulse"},
         "4: pulse"},
        {"a virtual codec line is never chosen in the first round",
         {"0: Primary Capture - Line (USB Audio CODEC)", "1: Line (USB AUDIO CODEC)"},
         "1: Line (USB AUDIO CODEC)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_input_device(c.labels), c.expected) << c.what;
    }
}

TEST(DeviceChoice, OutputNeverPicksTheCodecAndPrefersHeadsetsAndSpeakers) {
    const std::vector<ChoiceCase> cases = {
        {"codec speakers skipped",
         {"5: Speakers (USB AUDIO CODEC)", "6: Speakers (Realtek High Definition Audio)"},
         "6: Speakers (Realtek High Definition Audio)"},
        {"preferred beats plain, whatever the order",
         {"0: Microsoft Sound Mapper - Output", "1: pulse", "2: Logitech G435 Headset"},
         "2: Logitech G435 Headset"},
        {"nothing preferred: first non-codec, non-virtual",
         {"0: Primary Sound Driver", "1: pulse", "2: default"},
         "1: pulse"},
        {"only the codec", {"3: USB Audio CODEC: - (hw:2,0)"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_output_device(c.labels), c.expected) << c.what;
    }
}

// The text before the colon must be a number in full, so "7a" gives -1 where a lenient parse would
// stop at 7. Surrounding spaces are ignored, later colons belong to the name, and a number too
// large for int gives -1 without throwing.
TEST(DeviceChoice, IndexIsTheWholeNumberBeforeTheFirstColon) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"7: USB Audio CODEC", 7},
        {"  12: HDA Intel PCH: ALC892 Analog (hw:0,0)  ", 12},
        {"USB Audio CODEC: - (hw:2,0)", -1},
        {"7a: thing", -1},
        {"", -1},
        {"   ", -1},
        {"99999999999999999999: overflow", -1},
    };
    for (const auto& [label, index] : cases)
        EXPECT_EQ(device_index_from_label(label), index) << label;
}

TEST(DeviceChoice, DeviceListLineShowsRolesAndRateWithoutDecimals) {
    EXPECT_EQ(device_list_line({3, "USB Audio CODEC", 1, 2, 48000.0, 0, 0}),
              "  [ 3] USB Audio CODEC  IN ch=1 | OUT ch=2  sr=48000");
    EXPECT_EQ(device_list_line({12, "pulse", 0, 32, 44100.0, 0, 0}),
              "  [12] pulse  OUT ch=32  sr=44100");
    // With neither role present the two-space gaps on both sides of the empty role text remain,
    // hence four spaces before "sr".
    EXPECT_EQ(device_list_line({0, "nothing", 0, 0, 8000.0, 0, 0}), "  [ 0] nothing    sr=8000");
    EXPECT_EQ(device_label({7, "USB Audio CODEC", 1, 1, 48000.0, 0, 0}), "7: USB Audio CODEC");
}

// Two kinds of failure stay apart: a reply with another prefix or without the closing semicolon
// gives nullopt, while a reply framed correctly around something other than digits throws
// std::invalid_argument.
TEST(UsbAfReply, ParsesLevelsAndTellsOtherShapesFromBadDigits) {
    EXPECT_EQ(parse_usb_af_reply("EX010307050;"), 50);
    EXPECT_EQ(parse_usb_af_reply("EX010307000;"), 0);
    EXPECT_EQ(parse_usb_af_reply("EX010307100;"), 100);
    EXPECT_EQ(parse_usb_af_reply("EX010307;"), 0);  // nothing left after the zeros
    EXPECT_EQ(parse_usb_af_reply("?;"), std::nullopt);
    EXPECT_EQ(parse_usb_af_reply(""), std::nullopt);
    EXPECT_EQ(parse_usb_af_reply("EX010307050"), std::nullopt);
    EXPECT_EQ(parse_usb_af_reply("EX010308050;"), std::nullopt);
    EXPECT_THROW(parse_usb_af_reply("EX0103070A5;"), std::invalid_argument);
    EXPECT_THROW(parse_usb_af_reply("EX010307-5;"), std::invalid_argument);
    // The level is padded to three digits, and the command comes back without the semicolon that a
    // reply carries.
    EXPECT_EQ(usb_af_set_command(7), "EX010307007");
    EXPECT_EQ(usb_af_set_command(100), "EX010307100");
}

}  // namespace
}  // namespace tidewell::testing
