/*
 * Turns a typed line into a change to the simulated radio and a message telling what happened.
 * apply_control_line splits the line into words and tries the commands one after another; the
 * first form that fits returns, and a line that fits none is refused with the shared "cannot read"
 * text. Habit commands go through habit_line, which edits a copy of the radio's habits and stores
 * it back whole. Pulling or returning the cable has two halves: the SimRadio is told here, and the
 * Action in the result leaves the pseudo-terminal to the caller. describe reads the state, faults
 * and habits back as one line.
 */
#include "sim/rigsim_control.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

#include "radio/radio_tables.h"

namespace tidewell {

// Kept in step with apply_control_line and habit_line by hand: a command added there is not listed
// until it is written here too.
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
    "The real radio's habits (all off at start unless options set them):\n"
    "  realistic on|off         every habit below on (2 % refused reads, 2 % late\n"
    "                           replies) and auto information on / all off again\n"
    "  habit mic on|off         MG refused (\"?;\") while the VFO is in CW or RTTY\n"
    "  habit amlimit on|off     PC above 25 W refused while the VFO is in AM\n"
    "  habit meter on|off       FTDX-10 meter selection: MS{m}0 (SWR is MS30), MS0{n}\n"
    "                           refused, MS; reads MS{m}0\n"
    "  habit bandrecall on|off  BS recalls the band 0.5 s later, overwriting a\n"
    "                           frequency or mode sent meanwhile\n"
    "  habit seed N             restart the habits' random choices from seed N\n"
    "  refuse PCT               answer \"?;\" to PCT % of reads, at random (0 = never)\n"
    "  laterate PCT             send PCT % of replies 300 ms late, at random\n"
    "  ai on|off                auto information, as AI1;/AI0; set it: frequency and\n"
    "                           mode changes reported by unsolicited FA/FB/MD lines\n"
    "The operator at the radio:\n"
    "  dial HZ                  turn the main dial by HZ (signed: \"dial +100\",\n"
    "                           \"dial -2500\")\n"
    "  mode NAME                press a mode key: LSB, USB, CW-U, FM, AM, RTTY-L, CW-L,\n"
    "                           DATA-L, RTTY-U, DATA-FM, FM-N, DATA-U, AM-N, PSK, DATA-FM-N\n"
    "  status                   print the radio's state\n"
    "  help                     print this list\n"
    "Refusing a write with permission denied exists only for the in-process port:\n"
    "a pseudo-terminal cannot make the client's write fail that way.\n";

namespace {

// Splits at any run of whitespace, so no word is ever empty. apply_control_line relies on that
// when it looks at the first character of the first word.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

std::string lower(std::string text) {
    // The cast to unsigned char matters for bytes from 0x80 up: where char is signed they are
    // negative, and tolower is undefined for such values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// CAT commands and mode names are matched in capitals, so "error sm0" works as SM0 and "mode cw-u"
// as CW-U.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Has a value only for exactly two words with on or off as the second. Callers therefore test
// whether there is a value before they look at it, and "silent" alone or "silent maybe" drops
// through to the final refusal.
std::optional<bool> on_off(const std::vector<std::string>& w) {
    if (w.size() != 2) return std::nullopt;
    const std::string value = lower(w[1]);
    if (value == "on") return true;
    if (value == "off") return false;
    return std::nullopt;
}

// Both limits are included. The whole text must be digits with at most a leading minus, so "150ms"
// and "+5" are refused.
std::optional<long long> number(std::string_view text, long long low, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Two digits make one byte: "3F3B" gives 0x3F and 0x3B. An odd count is refused.
std::optional<std::string> from_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // Without the end check "3G" would pass as 3, since from_chars stops quietly at the first
        // character that is no digit.
        if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
        out.push_back(static_cast<char>(value));
    }
    return out;
}

// An empty message is allowed and means there is nothing to print; PtyServer returns early on it.
ControlResult done(std::string message,
                   ControlResult::Action action = ControlResult::Action::None) {
    return {true, std::move(message), false, action};
}

// A refusal carries no action, and PtyServer prints it even when not verbose.
ControlResult refused(std::string message) {
    return {false, std::move(message), false, {}};
}

// One minute, the upper limit for "split" and "late". It fits an int, so the casts below lose
// nothing.
constexpr long long MAX_MS = 60'000;

// "+100", "-2500" or "100", at most the radio's whole coverage either way.
std::optional<std::int64_t> signed_hz(std::string_view text) {
    // The sign is taken off by hand because number() refuses a plus. The rest is then read as a
    // distance from 0 to MAX_HZ and the sign put back: "-2500" becomes 2500, then -2500.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Refuses a lone sign, and a second one: without this "+-0" would pass, since number() reads
    // "-0" as 0.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    const auto hz = number(text, 0, SimRadio::MAX_HZ);
    if (!hz) return std::nullopt;
    return negative ? -*hz : *hz;
}

// A stream drops trailing zeros, so 2 shows as "2" and 2.5 as "2.5", where std::to_string would
// give "2.000000".
std::string percent_text(double percent) {
    std::ostringstream out;
    out << percent;
    return out.str();
}

// The habit lines: "habit NAME on|off", "habit seed N", "refuse PCT", "laterate PCT",
// "realistic on|off", "ai on|off". Nothing when the line is none of them.
std::optional<ControlResult> habit_line(SimRadio& radio, const std::vector<std::string>& w,
                                        const std::string& bad) {
    // Needs at least one word; apply_control_line has already returned for a blank line.
    const std::string verb = lower(w[0]);
    // A copy: one field is changed and the whole set stored back, so the other habits keep their
    // settings. A refusal before set_habits leaves the radio as it was.
    Habits habits = radio.habits();
    // Does for a single word what on_off does for a two-word line; "habit NAME on" has three
    // words, so on_off cannot serve there.
    const auto switched = [](const std::string& word) -> std::optional<bool> {
        const std::string value = lower(word);
        if (value == "on") return true;
        if (value == "off") return false;
        return std::nullopt;
    };
    if (verb == "realistic" && w.size() == 2) {
        const auto on = switched(w[1]);
        // A refusal is still a result, so the caller stops here. Only an empty optional makes it
        // try the remaining commands.
        if (!on) return refused(bad);
        // The seed stays, so a chosen seed survives switching the habits over.
        Habits next = *on ? Habits::realistic() : Habits{};
        next.seed = habits.seed;
        radio.set_habits(next);
        // Auto information is not a field of Habits, so set_habits does not switch it.
        radio.set_auto_information(*on);
        return done(*on ? "every habit of the real radio on, auto information on"
                        : "no habits, auto information off");
    }
    if (verb == "ai" && w.size() == 2) {
        const auto on = switched(w[1]);
        if (!on) return refused(bad);
        radio.set_auto_information(*on);
        return done(*on ? "auto information on" : "auto information off");
    }
    if ((verb == "refuse" || verb == "laterate") && w.size() == 2) {
        const auto percent = parse_percent(w[1]);
        if (!percent) return refused(bad);
        (verb == "refuse" ? habits.refuse_read_percent : habits.late_reply_percent) = *percent;
        radio.set_habits(habits);
        return done(verb == "refuse" ? "refusing " + percent_text(*percent) + " % of reads"
                                     : percent_text(*percent) + " % of replies late");
    }
    // Also reached by "habit mic" with its last word left out. The caller finds no other command
    // that fits and refuses the line.
    if (verb != "habit" || w.size() != 3) return std::nullopt;
    const std::string name = lower(w[1]);
    if (name == "seed") {
        const auto seed = parse_whole_number(w[2]);
        if (!seed) return refused(bad);
        habits.seed = *seed;
        radio.set_habits(habits);
        return done("habit seed " + w[2]);
    }
    const auto on = switched(w[2]);
    // Points into the local copy, so the radio sees the change only through set_habits below. An
    // unknown name leaves the pointer null, and the next check refuses it together with a word
    // other than on or off.
    bool* habit = name == "mic"          ? &habits.mic_refused_in_cw_rtty
                  : name == "amlimit"    ? &habits.am_power_limit
                  : name == "meter"      ? &habits.ftdx10_meter_select
                  : name == "bandrecall" ? &habits.slow_band_recall
                                         : nullptr;
    if (!on || !habit) return refused(bad);
    *habit = *on;
    radio.set_habits(habits);
    return done("habit " + name + (*on ? " on" : " off"));
}

}  // namespace

// Takes fractions, and both ends count: "0", "2.5" and "100" pass, "150", "-1" and "5%" do not.
std::optional<double> parse_percent(std::string_view text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written so that a NaN fails too.
    if (ec != std::errc() || end != text.data() + text.size() ||
        !(value >= 0.0 && value <= 100.0)) {
        return std::nullopt;
    }
    return value;
}

// Covers the full unsigned 64-bit range. A minus sign is refused because from_chars does not
// accept one for an unsigned type, and a larger number is reported as out of range rather than
// wrapped.
std::optional<std::uint64_t> parse_whole_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

ControlResult apply_control_line(SimRadio& radio, std::string_view line) {
    const auto w = words(line);
    // Blank lines and lines starting with # succeed with an empty message, so a script of commands
    // can hold spacing and remarks.
    if (w.empty() || w[0][0] == '#') return done("");
    const std::string verb = lower(w[0]);
    // Worked out once for all the on/off commands below; it is empty when the line does not have
    // that form.
    const auto flag = on_off(w);
    // Quotes the line as typed, before any change of case.
    const std::string bad = "cannot read \"" + std::string(line) + "\"; try \"help\"";

    if (verb == "silent" && flag) {
        radio.set_silent(*flag);
        return done(*flag ? "silent" : "answering again");
    }
    if (verb == "error" && w.size() == 2) {
        const std::string what = lower(w[1]);
        // "all" and "off" are tested first, so neither can be taken for the start of a CAT
        // command.
        if (what == "all") {
            radio.set_error_all(true);
            return done("answering ?; to everything");
        }
        if (what == "off") {
            // Both have to go: the switch for everything and the list of single commands are
            // separate, and either one alone would still cause refusals.
            radio.set_error_all(false);
            radio.clear_error_commands();
            return done("no more ?; answers");
        }
        radio.add_error_command(upper(w[1]));
        return done("answering ?; to " + upper(w[1]));
    }
    // Only the two-word form ends here. The form with a side and bytes has three words, so its
    // flag is empty and the next branch takes it.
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
        // set_stray sets both sides at once, so the side not named is read back and passed in
        // again. "stray before 3F3B" leaves the bytes after the reply alone.
        const Faults now = radio.faults();
        if (side == "before") radio.set_stray(*bytes, now.stray_after);
        if (side == "after") radio.set_stray(now.stray_before, *bytes);
        return done("stray bytes " + side + " replies set");
    }
    if (verb == "split" && w.size() == 2) {
        int ms = 0;
        // on and off are tried before a number: "split on" takes the default delay, "split 80"
        // takes 80 ms, and "split 0" does the same as "split off".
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
        // "late off" is accepted as 0. "late on" is refused, as there is no default delay for it
        // to stand for.
        const auto n = lower(w[1]) == "off" ? std::optional<long long>(0) : number(w[1], 0, MAX_MS);
        if (!n) return refused(bad);
        radio.set_late_ms(static_cast<int>(*n));
        return done(*n > 0 ? "replies " + std::to_string(*n) + " ms late" : "replies on time");
    }
    if (verb == "rm6zero" && flag) {
        radio.set_rm6_zero(*flag);
        return done(*flag ? "RM6 reads 0" : "RM6 reads the SWR");
    }
    // Only "faults off" fits; "faults on" goes on to the final refusal.
    if (verb == "faults" && flag && !*flag) {
        radio.clear_faults();
        return done("no faults");
    }
    if (verb == "hangup" && w.size() == 1) {
        // Marks the radio itself as unplugged. The pseudo-terminal is closed by the caller when it
        // sees the HangUp action.
        radio.hang_up();
        return done("cable pulled", ControlResult::Action::HangUp);
    }
    if (verb == "return" && w.size() == 1) {
        // The counterpart of "hangup": the radio comes back here, and the caller opens a new
        // pseudo-terminal if none is up.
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
        // The limit of 2^62 keeps the value within a signed long long, and the cast to unsigned
        // then changes nothing. This seed restarts the jitter; the habits have their own under
        // "habit seed".
        const auto n = number(w[1], 0, (1LL << 62));
        if (!n) return refused(bad);
        radio.reseed(static_cast<std::uint64_t>(*n));
        return done("seed " + w[1]);
    }
    // Any result ends the search, a refusal included. An empty one means the line is no habit
    // command.
    if (auto result = habit_line(radio, w, bad)) return *result;
    if (verb == "dial" && w.size() == 2) {
        const auto hz = signed_hz(w[1]);
        if (!hz) return refused(bad);
        radio.turn_dial(*hz);
        // Read after the turn, so the message shows where the radio ended up and not a sum worked
        // out here.
        const SimState s = radio.state();
        return done(std::string("dial turned, VFO ") + (s.active == VFO_A ? "A " : "B ") +
                    hz_to_mhz_string(s.hz[s.active]));
    }
    if (verb == "mode" && w.size() == 2) {
        const auto code = mode_to_code(upper(w[1]));
        if (!code) return refused(bad);
        radio.set_mode_at_radio(*code);
        return done("mode " + upper(w[1]));
    }
    if ((verb == "status" || verb == "help") && w.size() == 1) {
        ControlResult result = done(verb == "status" ? describe(radio) : std::string(CONTROL_HELP));
        // Makes PtyServer print the text even when not verbose; other successful commands are then
        // silent.
        result.report = true;
        return result;
    }
    // Gets its own answer instead of "cannot read", whatever words follow it, because the command
    // is understood but cannot work over a pseudo-terminal.
    if (verb == "deny") {
        return refused("a pseudo-terminal cannot refuse the client's write with permission denied");
    }
    // Reached by an unknown command and by a known one whose words did not fit its form.
    return refused(bad);
}

std::string describe(SimRadio& radio) {
    const SimState s = radio.state();
    const Faults f = radio.faults();
    // A mode code missing from the table shows as a question mark, so the line can still be built.
    const auto mode = [](char code) { return std::string(code_to_mode(code).value_or("?")); };
    std::ostringstream out;
    out << (s.powered ? "on" : "off") << (radio.plugged() ? "" : ", unplugged") << ", VFO "
        << (s.active == VFO_A ? "A" : "B") << " active, A " << hz_to_mhz_string(s.hz[VFO_A]) << " "
        << mode(s.mode[VFO_A]) << ", B " << hz_to_mhz_string(s.hz[VFO_B]) << " "
        << mode(s.mode[VFO_B]) << ", split " << (s.split ? "on" : "off") << ", "
        << (s.transmitting() ? "TX" : "RX") << ", S-meter " << radio.s_meter() << "; faults:";
    // Remembers where the fault list starts. If the position has not moved after all the checks,
    // no fault was written and "none" goes in, so a check added between the two needs no flag of
    // its own.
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

    const Habits h = radio.habits();
    out << "; habits:";
    // Compared with default habits that carry the same seed, so a seed chosen on its own still
    // counts as no habits and is not shown.
    if (h == Habits{.seed = h.seed}) {
        out << " none";
    } else {
        if (h.mic_refused_in_cw_rtty) out << " mic";
        if (h.am_power_limit) out << " amlimit";
        if (h.ftdx10_meter_select) out << " meter";
        if (h.slow_band_recall) out << " bandrecall";
        if (h.refuse_read_percent > 0) out << " refuse-" << h.refuse_read_percent << "%";
        if (h.late_reply_percent > 0) out << " late-" << h.late_reply_percent << "%";
        out << " seed-" << h.seed;
    }
    // Stands outside the habits list because it is read from the radio's state, and is shown
    // whether or not a habit is on.
    out << "; AI " << (s.auto_information ? "on" : "off");
    return out.str();
}

}  // namespace tidewell
