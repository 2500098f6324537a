#include "share/rigctld/dump_state.h"

#include <cstdio>

#include "share/hamlib_names.h"
#include "share/share_types.h"

namespace tidewell {

namespace {

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string build() {
    const std::string modes = hex(hamlib_mode_mask());
    const std::string vfos = "0x3";  // VFO A and VFO B
    std::string s;
    const auto line = [&s](const std::string& text) { s += text + "\n"; };
    line("1");  // protocol version: settings follow the fixed part, up to "done"
    line("2");  // model: Hamlib's network rig
    line("0");  // ITU region (no longer used)
    // Receive range, then transmit range (power in mW), each list ended by zeros.
    line(std::to_string(kRadioMinHz) + ".000000 " + std::to_string(kRadioMaxHz) + ".000000 " +
         modes + " -1 -1 " + vfos + " 0x1");
    line("0 0 0 0 0 0 0");
    line("1800000.000000 54000000.000000 " + modes + " 5000 100000 " + vfos + " 0x1");
    line("0 0 0 0 0 0 0");
    // Tuning steps: 1 Hz and any; no filter list (the passband is not offered).
    line(modes + " 1");
    line(modes + " 0");
    line("0 0");
    line("0 0");
    line("9999");  // largest RIT
    line("9999");  // largest XIT
    line("0");     // largest IF shift
    line("0");     // announcements
    line("");      // preamplifier steps: none offered
    line("");      // attenuator steps: none offered
    line("0x0");   // functions read
    line("0x0");   // functions set
    line(hex(hamlib_get_level_mask()));
    line(hex(hamlib_set_level_mask()));
    line("0x0");  // parameters read
    line("0x0");  // parameters set
    line("vfo_ops=0x0");
    line("ptt_type=0x1");  // keyed by a CAT command
    line("targetable_vfo=0x3");  // frequency and mode of either VFO
    line("has_set_vfo=1");
    line("has_get_vfo=1");
    line("has_set_freq=1");
    line("has_get_freq=1");
    line("done");
    return s;
}

}  // namespace

const std::string& rigctld_dump_state() {
    static const std::string text = build();
    return text;
}

}  // namespace tidewell
