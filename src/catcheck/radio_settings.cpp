/*
 * Records the settings a check may disturb, runs and times band selects, and sets everything back
 * at the end. record_settings has to come first, because return_vfo_a and put_back compare the
 * radio with the RadioSettings it fills. put_back gives that record to a Restorer, which builds a
 * list of steps in a deliberate order and runs them one after another, each filling in its own
 * RestoreLine. Progress is judged by reading a value back, not by the radio having accepted a
 * command.
 */
#include "catcheck/radio_settings.h"

#include <cstdio>
#include <functional>

#include "catcheck/reply_parse.h"
#include "radio/quoted_reply.h"
#include "radio/radio_tables.h"

namespace tidewell::catcheck {

namespace {

// While the radio transmits the check waits this long for it to stop before it gives up
// putting things back.
constexpr double TRANSMIT_WAIT = 10.0;
// With the ten second limit this gives about twenty looks at the transmit state, fewer when the
// replies themselves take long.
constexpr double TRANSMIT_RECHECK = 0.5;

// The test handed to Session::read. The head is captured by copy, so the function stays usable
// after the caller's string is gone; the three below work the same way.
std::function<bool(std::string_view)> frequency_of(std::string head) {
    return [head](std::string_view reply) { return parse_frequency(reply, head).has_value(); };
}
std::function<bool(std::string_view)> mode_of(std::string head) {
    return [head](std::string_view reply) { return parse_mode(reply, head).has_value(); };
}
std::function<bool(std::string_view)> digit_of(std::string head) {
    return [head](std::string_view reply) { return parse_digit(reply, head).has_value(); };
}
std::function<bool(std::string_view)> level_of(std::string head) {
    return [head](std::string_view reply) { return parse_level(reply, head).has_value(); };
}
// Leaves the number of digits open, because the parameters are sent back just as they came:
// "MS01;" passes, "MS;" fails on its empty body.
bool meter_body(std::string_view reply) {
    const auto body = parse_body(reply, "MS");
    return body && !body->empty() && body->find_first_not_of("0123456789") == std::string::npos;
}

std::string answered(const Exchange& ex) {
    return ex.reply.empty() ? "no reply" : "answered " + quoted_reply(ex.reply);
}

// Pads to nine digits, so 7200000 on VFO A becomes "FA007200000;". A longer value is not cut,
// since the width is only a minimum.
std::string frequency_command(char vfo, std::int64_t hz) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "F%c%09lld;", vfo, static_cast<long long>(hz));
    return buf;
}

// Throws ValueMissing rather than returning a stand-by value, so no caller goes on with a
// frequency the radio did not give. The reply is parsed again here because the test passed to read
// only tells yes or no.
std::int64_t need_frequency(Session& s, char vfo, const std::string& what) {
    const std::string head = std::string("F") + vfo;
    const Exchange ex = s.read(head + ";", frequency_of(head));
    const auto hz = parse_frequency(ex.reply, head);
    if (!hz) throw ValueMissing(what + " could not be read (" + head + "; " + answered(ex) + ")");
    return *hz;
}

// The head includes the VFO digit, which leaves the one-character code as the value: "MD02;" read
// with "MD0" gives '2'. The code is kept rather than the name, ready to be sent back.
char need_mode(Session& s, const std::string& head, const std::string& what) {
    const Exchange ex = s.read(head + ";", mode_of(head));
    const auto mode = parse_mode(ex.reply, head);
    if (!mode) throw ValueMissing(what + " could not be read (" + head + "; " + answered(ex) + ")");
    return *mode;
}

// Makes VFO A the active one and confirms it; false when the radio does not confirm.
bool make_a_active(Session& s, bool may_throw) {
    // Reading first means a radio already on VFO A gets no command and the setting is not marked
    // as touched.
    Exchange ex = s.read("VS;", digit_of("VS"));
    if (parse_digit(ex.reply, "VS") == 0) return true;
    // Marked before the command goes out: should the set throw, the put-back still treats the
    // active VFO as changed.
    s.touch(Setting::ActiveVfo);
    s.set("VS0;");
    ex = s.read("VS;", digit_of("VS"));
    if (parse_digit(ex.reply, "VS") == 0) return true;
    // The flag governs only this throw; the read and the set above can still throw by themselves.
    // record_settings asks for the throw because it cannot go on to the modes, while Restorer
    // takes the false and restores frequencies alone.
    if (may_throw) throw ValueMissing("VFO A could not be made active (VS; " + answered(ex) + ")");
    return false;
}

// Needs f.meter to hold a value to be of use. With parameters "01" and meter code 6 it gives "SWR
// (MS01;)"; without a code, "as MS01; reads".
std::string meter_text(const RadioSettings& f) {
    const std::string form = "MS" + f.meter.value_or("") + ";";
    if (f.meter_code) return meter_name(*f.meter_code) + " (" + form + ")";
    return "as " + form + " reads";
}

std::string vfo_name(int vfo) {
    return vfo == 0 ? "VFO A" : "VFO B";
}

// Serves one put_back call and keeps references, so the session and the record must outlive it.
// Two members carry over between steps: VFO A's step sets _a_active for VFO B's, and once _gave_up
// holds a reason every later attempt to set something fails at once.
class Restorer {
  public:
    Restorer(Session& session, const RadioSettings& found) : _s(session), _f(found) {}

    std::vector<RestoreLine> run() {
        // The line is filled in beforehand, including the advice for setting the value by hand, so
        // that advice is there even if act never runs.
        struct Step {
            Setting setting;
            RestoreLine line;
            std::function<void(RestoreLine&)> act;
        };
        std::vector<Step> steps;
        // VFO A must come first: its step waits out a band recall and makes VFO A active, and VFO
        // B's mode is read only if that worked.
        for (int vfo : {0, 1}) {
            const std::string name = vfo_name(vfo);
            // The modes are missing when record_settings threw after handing over the frequencies;
            // the text then leaves them out.
            const std::string was = _f.modes_known ? describe_vfo(_f.hz[vfo], _f.mode[vfo])
                                                   : hz_to_mhz_string(_f.hz[vfo]) + " MHz";
            steps.push_back({vfo == 0 ? Setting::VfoA : Setting::VfoB,
                             {name, was, {}, {}, name + ": " + was + " — tune it back at the radio"},
                             [this, vfo](RestoreLine& line) { this->vfo(vfo, line); }});
        }
        // A setting that gave no usable value when it was recorded has nothing to go back to, so
        // it gets no step and no line in the report. The same holds for the meter, the mic gain
        // and auto information.
        if (_f.split) {
            const std::string was = *_f.split ? "on" : "off";
            steps.push_back({Setting::Split,
                             {"Split", was, {}, {}, "Split: " + was + " — switch split " + was +
                                                        " at the radio"},
                             [this](RestoreLine& line) {
                                 simple(line, "ST", *_f.split ? "1" : "0", digit_of("ST"));
                             }});
        }
        if (_f.meter) {
            const std::string was = meter_text(_f);
            const std::string hand =
                _f.meter_code ? "select the " + meter_name(*_f.meter_code) + " meter again"
                              : "select that meter again";
            steps.push_back({Setting::Meter,
                             {"Meter selection", was, {}, {},
                              "Meter selection: " + was + " — " + hand + " at the radio"},
                             [this](RestoreLine& line) {
                                 simple(line, "MS", *_f.meter, meter_body);
                             }});
        }
        if (_f.mic_gain) {
            const std::string was = std::to_string(*_f.mic_gain);
            steps.push_back({Setting::MicGain,
                             {"Mic gain", was, {}, {},
                              "Mic gain: " + was + " — set MIC GAIN back to " + was +
                                  " at the radio"},
                             [this](RestoreLine& line) {
                                 char digits[8];
                                 // Three digits with leading zeros, because simple() compares
                                 // whole replies: a gain of 50 has to be "050" to match "MG050;".
                                 std::snprintf(digits, sizeof digits, "%03d", *_f.mic_gain);
                                 simple(line, "MG", digits, level_of("MG"));
                             }});
        }
        {
            const std::string was = vfo_name(_f.active);
            // Has to follow the VFO steps, since the first of them makes VFO A active and would
            // undo this one.
            steps.push_back({Setting::ActiveVfo,
                             {"Active VFO", was, {}, {},
                              "Active VFO: " + was + " — make " + was + " active at the radio"},
                             [this](RestoreLine& line) {
                                 simple(line, "VS", std::to_string(_f.active), digit_of("VS"));
                             }});
        }
        // Kept for last: once auto information is on again, its lines could land among the replies
        // the other steps read.
        if (_f.auto_information) {
            const std::string form = "AI" + std::to_string(*_f.auto_information) + ";";
            const std::string was = (*_f.auto_information ? "on (" : "off (") + form + ")";
            steps.push_back({Setting::AutoInformation,
                             {"Auto information", was, {}, {},
                              "Auto information: " + was + " — send " + form +
                                  " from a CAT program if one of your programs needs it"},
                             [this](RestoreLine& line) {
                                 simple(line, "AI", std::to_string(*_f.auto_information),
                                        digit_of("AI"));
                             }});
        }

        std::vector<RestoreLine> lines;
        std::string lost;
        for (Step& step : steps) {
            // The reference is used only within this pass; the next emplace_back may move the
            // lines elsewhere.
            RestoreLine& line = lines.emplace_back(step.line);
            // Once a reason is stored here no further step is tried, and the remaining lines are
            // filled in from what is known without the radio.
            if (lost.empty() && !_s.link().alive()) lost = "the link to the radio is lost";
            if (lost.empty()) {
                try {
                    step.act(line);
                    continue;
                } catch (const LinkLost& e) {
                    // Falls through to the test below, so the step that met the lost link is
                    // judged by whether its setting was touched, just like those after it.
                    lost = e.what();
                } catch (const CheckStopped& e) {
                    // Ends this step only. Since lost stays empty, the next setting still gets its
                    // turn.
                    line.state = RestoreLine::State::NotPutBack;
                    line.detail = e.what();
                    continue;
                }
            }
            // Without the link the only evidence left is whether the check ever sent this setting.
            // An untouched one is reported as found, with a remark that it was not read back.
            if (_s.touched(step.setting)) {
                line.state = RestoreLine::State::NotPutBack;
                line.detail = "could not be checked or put back: " + lost;
            } else {
                line.state = RestoreLine::State::AsFound;
                line.detail = "not changed by the check (not read back: " + lost + ")";
            }
        }
        return lines;
    }

  private:
    // True once the radio is known to receive. While it transmits (the operator's
    // microphone), the check waits a while rather than change anything under it.
    bool receiving(RestoreLine& line) {
        // The wait is spent once. Without this test a radio that keeps transmitting would cost up
        // to ten more seconds for every further setting.
        if (_gave_up.empty()) {
            const double until = _s.clock().now() + TRANSMIT_WAIT;
            for (;;) {
                const std::optional<int> state = _s.transmit_state();
                // An empty state does not compare equal to 0, so a missing answer is not taken for
                // receiving and goes to the next test.
                if (state == 0) return true;
                if (!state) {
                    _gave_up = "the radio did not say whether it transmits";
                    break;
                }
                // Tested after the state was read, so the radio is looked at once more after the
                // last pause before the check gives up.
                if (_s.clock().now() >= until) {
                    _gave_up = "the radio kept transmitting";
                    break;
                }
                _s.clock().sleep(TRANSMIT_RECHECK);
            }
        }
        line.state = RestoreLine::State::NotPutBack;
        line.detail = _gave_up;
        return false;
    }

    // Sends a setting, again while the radio answers "?;"; false when it never took it.
    bool put(RestoreLine& line, const std::string& command) {
        // The transmit state is asked anew before every attempt, because the operator may start to
        // transmit during the pause between two.
        for (int attempt = 1; attempt <= Session::ATTEMPTS; ++attempt) {
            if (attempt > 1) _s.clock().sleep(Session::WAIT_BETWEEN_ATTEMPTS);
            if (!receiving(line)) return false;
            // Anything but a refusal counts as sent. Whether the setting really took is left to
            // the caller, which reads it back.
            if (_s.set_once(command).outcome != Outcome::Refused) return true;
        }
        line.state = RestoreLine::State::NotPutBack;
        line.detail = command + " was refused";
        return false;
    }

    // One setting read as "{head}{value};" and set by the same form.
    void simple(RestoreLine& line, const std::string& head, const std::string& value,
                const std::function<bool(std::string_view)>& valid) {
        // Comparing the full text, such as "ST1;", makes an empty or malformed reply count as
        // different, so the setting is then sent.
        const std::string wanted = head + value + ";";
        Exchange ex = _s.read(head + ";", valid);
        if (ex.reply == wanted) {
            line.state = RestoreLine::State::AsFound;
            line.detail = "reads " + quoted_reply(ex.reply);
            return;
        }
        if (!put(line, wanted)) return;
        // A command that was not refused may still have had no effect, so only this second read
        // decides between put back and not put back.
        ex = _s.read(head + ";", valid);
        const bool back = ex.reply == wanted;
        line.state = back ? RestoreLine::State::PutBack : RestoreLine::State::NotPutBack;
        line.detail = (back ? "reads " : "still reads ") + quoted_reply(ex.reply);
    }

    // Reads the VFO, returns early if nothing needs doing, and otherwise sends what differs in up
    // to two rounds with a read after each.
    void vfo(int vfo, RestoreLine& line) {
        const char letter = vfo == 0 ? 'A' : 'B';
        const std::string head = std::string("F") + letter;
        // With VFO A active, MD0 is VFO A's mode and MD1 VFO B's, whichever way the radio
        // reads them with VFO B active.
        const std::string mode_head = vfo == 0 ? "MD0" : "MD1";
        std::optional<std::int64_t> hz;
        std::optional<char> mode;
        // Captures by reference, so each call words the values of the latest read_back.
        const auto reading = [&] {
            std::string text = hz ? hz_to_mhz_string(*hz) + " MHz" : "an unreadable frequency";
            if (mode) text += " " + mode_name(*mode);
            return text;
        };
        if (vfo == 0) {
            // A recall still under way could move VFO A after its frequency was read or set.
            _s.wait_for_band_recall();
            // Comes before make_a_active because that may send a command. Returning here leaves
            // _a_active false, so VFO B's step then keeps to the frequency.
            if (!receiving(line)) return;
            _a_active = make_a_active(_s, false);
        }
        // Without the modes as found, only the frequency is put back.
        const bool with_mode = _a_active && _f.modes_known;
        const auto read_back = [&] {
            hz = parse_frequency(_s.read(head + ";", frequency_of(head)).reply, head);
            if (with_mode) {
                mode = parse_mode(_s.read(mode_head + ";", mode_of(mode_head)).reply, mode_head);
            }
        };
        // An empty optional equals no recorded value, so an unreadable frequency or mode counts as
        // a difference and is set again.
        const auto as_found = [&] { return hz == _f.hz[vfo] && (!with_mode || mode == _f.mode[vfo]); };
        read_back();
        // A matching frequency settles the matter only if the mode was compared too, or if no mode
        // was ever recorded. Otherwise the cases below decide.
        if (as_found() && (with_mode || !_f.modes_known)) {
            line.state = RestoreLine::State::AsFound;
            line.detail = "reads " + reading();
            return;
        }
        const Setting setting = vfo == 0 ? Setting::VfoA : Setting::VfoB;
        // The frequency matches but a known mode could not be compared. If the check never touched
        // this VFO, the mode cannot have been changed by it either.
        if (as_found() && !_s.touched(setting)) {
            line.state = RestoreLine::State::AsFound;
            line.detail = "not changed by the check; reads " + reading() +
                          " (the mode was not read back: VFO A could not be made active)";
            return;
        }
        for (int round = 0; round < 2; ++round) {
            // Only the part that differs is sent. A refusal or a transmitting radio ends the step
            // at once, with the reason already written to the line by put().
            if (hz != _f.hz[vfo] && !put(line, frequency_command(letter, _f.hz[vfo]))) return;
            if (with_mode && mode != _f.mode[vfo] &&
                !put(line, mode_head + std::string(1, _f.mode[vfo]) + ";")) {
                return;
            }
            read_back();
            if (as_found()) break;
            // A band recall that lands late can overwrite the frequency: once more later.
            if (round == 0) _s.clock().sleep(Session::BAND_RECALL_GUARD);
        }
        const bool back = as_found();
        line.state = back ? RestoreLine::State::PutBack : RestoreLine::State::NotPutBack;
        line.detail = (back ? "reads " : "still reads ") + reading();
        // Overrides the result above: the frequency may be back, but a recorded mode went
        // unchecked, and the operator has to be told.
        if (_f.modes_known && !_a_active) {
            line.state = RestoreLine::State::NotPutBack;
            line.detail += "; VFO A could not be made active to read and set the mode";
        }
    }

    Session& _s;
    const RadioSettings& _f;
    bool _a_active = false;
    std::string _gave_up;  // why settings can no longer be put back, once known
};

}  // namespace

void record_settings(Session& s, std::optional<int> auto_information,
                     std::optional<RadioSettings>& found) {
    s.heading("Settings as found");
    RadioSettings f;
    f.auto_information = auto_information;
    {
        const Exchange ex = s.read("VS;", digit_of("VS"));
        const auto active = parse_digit(ex.reply, "VS");
        // parse_digit lets 0 to 9 through, but only 0 and 1 name a VFO. Without a usable value the
        // check could not return to the VFO it found, so it stops here.
        if (!active || *active > 1) {
            throw ValueMissing("the active VFO could not be read (VS; " + answered(ex) + ")");
        }
        f.active = *active;
    }
    f.hz[0] = need_frequency(s, 'A', "VFO A's frequency");
    f.hz[1] = need_frequency(s, 'B', "VFO B's frequency");
    // Optional, unlike the frequencies: any reply other than "ST0;" or "ST1;" leaves split empty
    // and the check goes on.
    if (const auto split = parse_digit(s.read("ST;", digit_of("ST")).reply, "ST");
        split && *split <= 1) {
        f.split = *split == 1;
    }
    if (const Exchange ex = s.read("MS;", meter_body); meter_body(ex.reply)) {
        f.meter = parse_body(ex.reply, "MS");
    }
    // Used only to name the meter in texts; the put-back itself works from the MS parameters.
    f.meter_code = parse_meter_code(s.read("RM;", [](std::string_view reply) {
                                          return parse_meter_code(reply).has_value();
                                      }).reply);
    f.mic_gain = parse_level(s.read("MG;", level_of("MG")).reply, "MG");
    // Handed over before the first command that changes anything, so a throw further down still
    // leaves the caller a record to restore from. A throw above this line leaves found as it was,
    // with nothing changed on the radio by this function.
    found = f;

    // Auto information off before the first setting: its lines would land in the replies.
    if (auto_information.value_or(0) != 0) {
        s.touch(Setting::AutoInformation);
        s.set("AI0;");
    }
    // Modes are read and set with VFO A active, where MD0 and MD1 mean the same whichever
    // way the radio reads them with VFO B active.
    make_a_active(s, true);
    // Written through found, since f was already copied and changes to it would no longer reach
    // the caller.
    found->mode[0] = need_mode(s, "MD0", "VFO A's mode");
    found->mode[1] = need_mode(s, "MD1", "VFO B's mode");
    found->modes_known = true;
}

// Uses both modes without looking at modes_known, so it needs a record that record_settings
// completed.
std::string describe_settings(const RadioSettings& f) {
    std::string text = "VFO A " + describe_vfo(f.hz[0], f.mode[0]) + ", VFO B " +
                       describe_vfo(f.hz[1], f.mode[1]) + ", " + vfo_name(f.active) + " active";
    text += f.split ? (*f.split ? ", split on" : ", split off") : ", split not read";
    text += f.meter ? ", meter " + meter_text(f) : ", meter selection not read";
    text += f.mic_gain ? ", mic gain " + std::to_string(*f.mic_gain) : ", mic gain not read";
    return text;
}

// Polls VFO A, so VFO A should be active when this is called. A select that leads to the same
// frequency cannot be told from one without effect: it runs the full two seconds and leaves
// seconds empty.
BandSelect select_band(Session& s, std::string_view code) {
    BandSelect r;
    r.hz_before = r.hz_after = need_frequency(s, 'A', "VFO A's frequency");
    s.require_receiving();
    // The short wait lets the polling begin early. Its price is that a slow refusal can miss this
    // exchange, which the end of the function allows for.
    const Exchange select = s.set_once("BS" + std::string(code) + ";", BAND_RECALL_STEP);
    // Reported before the refusal is examined, so the session hears of the select either way.
    s.band_selected();
    if (select.outcome == Outcome::Refused) {
        r.refused = true;
        return r;
    }
    bool first = true;
    bool first_refused = false;
    while (s.link().elapsed() - select.at < BAND_RECALL_LIMIT) {
        const double begun = s.link().elapsed();
        const Exchange ex = s.read_once("FA;", BAND_RECALL_READ_WAIT);
        if (first) first_refused = ex.outcome == Outcome::Refused;
        first = false;
        const auto hz = parse_frequency(ex.reply, "FA");
        // Suppose the select went out at 5.00, a read at 5.04 still showed the old frequency and
        // one at 5.08 the new: not_yet is 0.04 and seconds 0.08, with the recall somewhere
        // between.
        if (hz && *hz != r.hz_before) {
            r.hz_after = *hz;
            r.seconds = ex.at - select.at;
            return r;
        }
        // An unreadable reply says nothing about the frequency, so it does not move this bound.
        if (hz) r.not_yet = ex.at - select.at;
        const double spent = s.link().elapsed() - begun;
        // Keeps the reads about 20 ms apart, start to start: one that took 5 ms is followed by a
        // 15 ms pause, one that took 30 ms by none.
        if (spent < BAND_RECALL_STEP) s.clock().sleep(BAND_RECALL_STEP - spent);
    }
    // A refusal that came a little after the select's own wait lands in the first read.
    if (first_refused) {
        r.refused = true;
        s.note("the first FA; after the band select was answered \"?;\" and VFO A never moved: "
               "taken as the band select's refusal");
    }
    return r;
}

// The band select brings VFO A to the right band, after which frequency and mode are sent only
// where they still differ from the record.
void return_vfo_a(Session& s, const RadioSettings& f) {
    s.note("putting VFO A back to " + describe_vfo(f.hz[0], f.mode[0]));
    const std::int64_t now = need_frequency(s, 'A', "VFO A's frequency");
    const std::string_view band = infer_band(f.hz[0]);
    // Skipped when VFO A is already on the band, where another select would move along the band
    // stack, and for "GEN", which is not one of the bands to select.
    if (band != infer_band(now) && band != "GEN") {
        if (const Band* found = find_band(band)) select_band(s, found->cat_code);
    }
    // Must come before the frequency is compared and set, or a late recall could overwrite it.
    s.wait_for_band_recall();
    if (need_frequency(s, 'A', "VFO A's frequency") != f.hz[0]) {
        s.set(frequency_command('A', f.hz[0]));
    }
    if (need_mode(s, "MD0", "VFO A's mode") != f.mode[0]) {
        s.set("MD0" + std::string(1, f.mode[0]) + ";");
    }
}

std::vector<RestoreLine> put_back(Session& s, const RadioSettings& found) {
    s.heading("Putting back");
    // Not switched back before returning, so it still applies to whatever uses the link after the
    // put-back.
    s.link().allow_stop(false);
    return Restorer(s, found).run();
}

}  // namespace tidewell::catcheck
