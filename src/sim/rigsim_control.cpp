#include "sim/rigsim_control.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

#include "radio/radio_tables.h"

namespace tidewell {

const std::string_view CONTROL_HELP =
    "Control commands (stdin, one per line):\n"
    "  silent on|off            swallow every command: no reply, no effect\n"
    "  error all|off|CMD        answer \"?;\" to everything / to nothing more /\n"
    "                           to commands starting with CMD (e.g. \"error SM0\")\n"
    "  stray on|off             stray bytes (some >= 0x80) around every reply\n"
    "  stray before|after HEX   choose those bytes, e.g. \"stray before 3F3B\"\n"
    "  split on|off|MS          send the second half of every reply MS ms later\n"
    "                           (on = 150 ms)\n"
    "  double on|off            send every reply twice\n"
    "  late MS                  send every reply MS ms late (0 = on time)\n"
    "  rm6zero on|off           RM6 reads 0 (the bare RM still reads the meter)\n"
    "  faults off               clear every fault above\n"
    "  hangup                   pull the USB cable: the pseudo-terminal closes\n"
    "  return                   plug it back: a new pseudo-terminal, path printed\n"
    "  power off|on             switch the radio off (it answers nothing) or on\n"
    "  mox on|off               key the transmitter as CAT MX1 does\n"
    "  ptt on|off               key it by the microphone (TX reads 2, MX stays 0)\n"
    "  jitter on|off            noise and fading on the S-meter and meters\n"
    "  seed N                   restart the jitter from seed N\n"
    "  status                   print the radio's state\n"
    "  help                     print this list\n"
    "Refusing a write with permission denied exists only for the in-process port:\n"
    "a pseudo-terminal cannot make the client's write fail that way.\n";

namespace {

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<bool> on_off(const std::vector<std::string>& w) {
    if (w.size() != 2) return std::nullopt;
    const std::string value = lower(w[1]);
    if (value == "on") return true;
    if (value == "off") return false;
    return std::nullopt;
}

std::optional<long long> number(std::string_view text, long long low, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> from_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
        out.push_back(static_cast<char>(value));
    }
    return out;
}

ControlResult done(std::string message,
                   ControlResult::Action action = ControlResult::Action::None) {
    return {true, std::move(message), false, action};
}

ControlResult refused(std::string message) {
    return {false, std::move(message), false, {}};
}

constexpr long long MAX_MS = 60'000;

}  // namespace

ControlResult apply_control_line(SimRadio& radio, std::string_view line) {
    const auto w = words(line);
    if (w.empty() || w[0][0] == '#') return done("");
    const std::string verb = lower(w[0]);
    const auto flag = on_off(w);
    const std::string bad = "cannot read \"" + std::string(line) + "\"; try \"help\"";

    if (verb == "silent" && flag) {
        radio.set_silent(*flag);
        return done(*flag ? "silent" : "answering again");
    }
    if (verb == "error" && w.size() == 2) {
        const std::string what = lower(w[1]);
        if (what == "all") {
            radio.set_error_all(true);
            return done("answering ?; to everything");
        }
        if (what == "off") {
            radio.set_error_all(false);
            radio.clear_error_commands();
            return done("no more ?; answers");
        }
        radio.add_error_command(upper(w[1]));
        return done("answering ?; to " + upper(w[1]));
    }
    if (verb == "stray" && flag) {
        if (*flag) {
            radio.set_stray(std::string(Faults::DEFAULT_STRAY_BEFORE),
                            std::string(Faults::DEFAULT_STRAY_AFTER));
        } else {
            radio.set_stray("", "");
        }
        return done(*flag ? "stray bytes around replies" : "no stray bytes");
    }
    if (verb == "stray" && w.size() == 3) {
        const std::string side = lower(w[1]);
        const auto bytes = from_hex(w[2]);
        if (!bytes || (side != "before" && side != "after")) return refused(bad);
        const Faults now = radio.faults();
        if (side == "before") radio.set_stray(*bytes, now.stray_after);
        if (side == "after") radio.set_stray(now.stray_before, *bytes);
        return done("stray bytes " + side + " replies set");
    }
    if (verb == "split" && w.size() == 2) {
        int ms = 0;
        if (flag) {
            ms = *flag ? Faults::DEFAULT_SPLIT_MS : 0;
        } else if (const auto n = number(w[1], 0, MAX_MS)) {
            ms = static_cast<int>(*n);
        } else {
            return refused(bad);
        }
        radio.set_split_ms(ms);
        return done(ms > 0 ? "replies split, rest " + std::to_string(ms) + " ms later"
                           : "replies whole");
    }
    if (verb == "double" && flag) {
        radio.set_doubled(*flag);
        return done(*flag ? "replies doubled" : "replies single");
    }
    if (verb == "late" && w.size() == 2) {
        const auto n = lower(w[1]) == "off" ? std::optional<long long>(0) : number(w[1], 0, MAX_MS);
        if (!n) return refused(bad);
        radio.set_late_ms(static_cast<int>(*n));
        return done(*n > 0 ? "replies " + std::to_string(*n) + " ms late" : "replies on time");
    }
    if (verb == "rm6zero" && flag) {
        radio.set_rm6_zero(*flag);
        return done(*flag ? "RM6 reads 0" : "RM6 reads the SWR");
    }
    if (verb == "faults" && flag && !*flag) {
        radio.clear_faults();
        return done("no faults");
    }
    if (verb == "hangup" && w.size() == 1) {
        radio.hang_up();
        return done("cable pulled", ControlResult::Action::HangUp);
    }
    if (verb == "return" && w.size() == 1) {
        radio.come_back();
        return done("cable plugged in", ControlResult::Action::Return);
    }
    if (verb == "power" && flag) {
        if (*flag) {
            radio.power_on();
        } else {
            radio.power_off();
        }
        return done(*flag ? "power on" : "power off");
    }
    if (verb == "mox" && flag) {
        radio.set_mox(*flag);
        return done(*flag ? "MOX on" : "MOX off");
    }
    if (verb == "ptt" && flag) {
        radio.set_ptt(*flag);
        return done(*flag ? "PTT pressed" : "PTT released");
    }
    if (verb == "jitter" && flag) {
        radio.set_jitter(*flag);
        return done(*flag ? "jitter on" : "jitter off");
    }
    if (verb == "seed" && w.size() == 2) {
        const auto n = number(w[1], 0, (1LL << 62));
        if (!n) return refused(bad);
        radio.reseed(static_cast<std::uint64_t>(*n));
        return done("seed " + w[1]);
    }
    if ((verb == "status" || verb == "help") && w.size() == 1) {
        ControlResult result = done(verb == "status" ? describe(radio) : std::string(CONTROL_HELP));
        result.report = true;
        return result;
    }
    if (verb == "deny") {
        return refused("a pseudo-terminal cannot refuse the client's write with permission denied");
    }
    return refused(bad);
}

std::string describe(SimRadio& radio) {
    const SimState s = radio.state();
    const Faults f = radio.faults();
    const auto mode = [](char code) { return std::string(code_to_mode(code).value_or("?")); };
    std::ostringstream out;
    out << (s.powered ? "on" : "off") << (radio.plugged() ? "" : ", unplugged") << ", VFO "
        << (s.active == VFO_A ? "A" : "B") << " active, A " << hz_to_mhz_string(s.hz[VFO_A]) << " "
        << mode(s.mode[VFO_A]) << ", B " << hz_to_mhz_string(s.hz[VFO_B]) << " "
        << mode(s.mode[VFO_B]) << ", split " << (s.split ? "on" : "off") << ", "
        << (s.transmitting() ? "TX" : "RX") << ", S-meter " << radio.s_meter() << "; faults:";
    const std::size_t before = out.tellp();
    if (f.silent) out << " silent";
    if (f.error_all) out << " error-all";
    for (const auto& command : f.error_commands) out << " error-" << command;
    if (!f.stray_before.empty() || !f.stray_after.empty()) out << " stray";
    if (f.split_ms > 0) out << " split-" << f.split_ms << "ms";
    if (f.doubled) out << " double";
    if (f.late_ms > 0) out << " late-" << f.late_ms << "ms";
    if (f.rm6_zero) out << " rm6zero";
    if (static_cast<std::size_t>(out.tellp()) == before) out << " none";
    return out.str();
}

}  // namespace tidewell
