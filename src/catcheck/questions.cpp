/*
 * Puts the check's questions to the radio one at a time and words each result as a verdict for the
 * report. A question that changes something first names the setting through touch, then sends its
 * commands, reads back what the radio holds and finally returns to the values in RadioSettings.
 * Because silence is how a setting is accepted, the verdicts on meter, mode and active VFO rest on
 * a read afterwards rather than on the setting alone. An exception from the session skips the rest
 * of a question, its putting back included, so touch has to come before the first change.
 */
#include "catcheck/questions.h"

#include <cstdio>
#include <optional>
#include <string>

#include "catcheck/reply_parse.h"
#include "radio/quoted_reply.h"
#include "radio/radio_tables.h"

namespace tidewell::catcheck {

namespace {

// A refusal is a reply too, so it appears here as an answer of "?;".
std::string answered(const Exchange& ex) {
    if (ex.reply.empty()) return "no reply";
    return "answered " + quoted_reply(ex.reply);
}

// The raw bytes, where they hold more than the reply (noise, other lines, a fragment).
std::string raw_if_other(const Exchange& ex) {
    // The reply was built from filtered characters, so even one stray blank or noise byte makes
    // the two differ. With nothing received both are empty and nothing is added.
    if (ex.raw == ex.reply) return "";
    return " (raw bytes " + quoted_raw(ex.raw) + ")";
}

bool is_mode(std::string_view reply, std::string_view head) {
    return parse_mode(reply, head).has_value();
}

// A set command's fate, as the verdicts word it.
std::string fate(const Exchange& ex) {
    // A setting has no answer but "?;", so silence reads as taken. The last case only covers the
    // remaining value of the enum.
    switch (ex.outcome) {
        case Outcome::Refused: return "refused (\"?;\")";
        case Outcome::Quiet: return "taken";
        case Outcome::Answered: break;
    }
    return "answered " + quoted_reply(ex.reply);
}

// The test passed to read says which replies will do. The result is parsed again because the
// exchange that comes back may still hold none, which gives an empty code.
std::optional<int> read_meter_code(Session& s) {
    const Exchange rm =
        s.read("RM;", [](std::string_view reply) { return parse_meter_code(reply).has_value(); });
    return parse_meter_code(rm.reply);
}

// Selects a meter other than SWR before a form is tried, so that a form which selects SWR
// shows as a change: the meter as found, or ALC in either form when that was SWR. Returns
// the bare RM's meter code then.
std::optional<int> meter_baseline(Session& s, const RadioSettings& f) {
    // Needs f.meter to hold a value; ask_meter_selection returns early when it does not.
    s.set("MS" + *f.meter + ";");
    std::optional<int> code = read_meter_code(s);
    for (const char* other : {"MS10;", "MS01;"}) {
        // Code 6 is SWR. An unreadable meter also differs from 6 and ends the loop, so the second
        // form is tried only while SWR is still the reading, for instance after "MS10;" was
        // refused.
        if (code != 6) break;
        if (s.set(other).outcome != Outcome::Refused) code = read_meter_code(s);
    }
    return code;
}

// One meter form: the setting, then what "MS;" and the bare "RM;" read.
std::string try_meter_form(Session& s, const std::string& form, std::optional<int> before) {
    // The order of the tests matters, since each verdict relies on the earlier ones having been
    // ruled out. With 3 before and 6 after, the form selects SWR; with 3 both times it changes
    // nothing; with 3 before and 4 after it selects another meter.
    const Exchange set = s.set(form + ";");
    if (set.outcome == Outcome::Refused) return form + " is refused";
    const Exchange ms = s.read("MS;");
    const Exchange rm =
        s.read("RM;", [](std::string_view reply) { return parse_meter_code(reply).has_value(); });
    const auto code = parse_meter_code(rm.reply);
    const std::string ms_text = ", MS; reads " + (ms.reply.empty() ? "nothing" : ms.reply);
    if (!code) return form + " is taken; the bare RM; then " + answered(rm) + ms_text;
    const std::string rm_text = "bare RM answers RM" + std::to_string(*code) + "…";
    // Has to come before the test for SWR afterwards: with 6 before and 6 after, the form may have
    // selected SWR or done nothing at all.
    if (before == 6) {
        return form + " is taken, but SWR was selected before it and no other meter could be, " +
               "so what it selects is not known (" + rm_text + ms_text + ")";
    }
    if (*code == 6) return form + " selects SWR (" + rm_text + ms_text + ")";
    // An empty baseline equals no code, so an unread meter is not reported as unchanged.
    if (code == before) {
        return form + " is taken but changes nothing: the bare RM still reads " +
               meter_name(*code) + " (" + rm_text + ms_text + ")";
    }
    return form + " is taken but selects " + meter_name(*code) + ", not SWR (" + rm_text +
           ms_text + ")";
}

// When a band select's recall landed, as far as the reads can tell.
std::string landing(const BandSelect& select) {
    // The recall happened somewhere between the last read without it and the read that showed it.
    // Without such an earlier read the time is only an upper bound, which the text marks as the
    // first read.
    if (!select.not_yet) return " (the first read)";
    return " (it had not landed at " + seconds_text(*select.not_yet) + ")";
}

// The head comes without its ';', since it serves both to build the command and to match the
// reply. An empty result means no usable reply.
std::optional<char> read_mode(Session& s, const std::string& head) {
    const Exchange ex =
        s.read(head + ";", [head](std::string_view reply) { return is_mode(reply, head); });
    return parse_mode(ex.reply, head);
}

std::string mode_or_dash(std::optional<char> mode) {
    return mode ? mode_name(*mode) : std::string("—");
}

// One mode for the mic gain question: the mode, then MG read and set to what it holds.
std::string mic_gain_in(Session& s, const RadioSettings& f, char code) {
    // Each step depends on the one before: MG says something about this mode only once VFO A is
    // known to be in it.
    const std::string name = mode_name(code);
    const Exchange mode_set = s.set("MD0" + std::string(1, code) + ";");
    if (mode_set.outcome == Outcome::Refused) {
        return "MD0" + std::string(1, code) + "; was refused, so " + name + " was not tried";
    }
    // An empty read differs from the code as well, so a mode that could not be confirmed counts as
    // not changed.
    if (read_mode(s, "MD0") != code) {
        return "VFO A did not change to " + name + ", so it was not tried";
    }
    const Exchange read =
        s.read("MG;", [](std::string_view reply) { return parse_level(reply, "MG").has_value(); });
    const auto value = parse_level(read.reply, "MG");
    std::string text = "in " + name + " MG; " + answered(read);
    if (read.outcome == Outcome::Refused) {
        text += " " + std::to_string(Session::ATTEMPTS) + " times";
    }
    // MG is written with the value it just gave, or with the one found at the start when this mode
    // gives none, so that trying the setting does not alter the gain. With neither, nothing is
    // written.
    const std::optional<int> keep = value ? value : f.mic_gain;
    if (!keep) return text + "; MG was not set, since its value is not known";
    char command[16];
    // Three digits with leading zeros: 7 becomes "MG007;". The verdict takes the first five
    // characters, which leaves the ';' out.
    std::snprintf(command, sizeof command, "MG%03d;", *keep);
    const Exchange set = s.set(command);
    return text + " and " + std::string(command, 5) + " was " + fate(set);
}

}  // namespace

// Tries two spellings of the SWR selection, each from a baseline of its own, because the first may
// have left SWR selected and would hide what the second does.
Answer ask_meter_selection(Session& s, const RadioSettings& f) {
    Answer answer{1, "Meter selection", {}};
    s.heading("1. Meter selection");
    if (!f.meter) {
        answer.verdict =
            "not tried: MS; gave no meter selection, so the one in use could not be put back";
        return answer;
    }
    s.touch(Setting::Meter);
    // The baseline is an argument, so it is finished before the form is sent. Two separate
    // statements also fix the order of the two trials, which operands of one + would not.
    const std::string first = try_meter_form(s, "MS30", meter_baseline(s, f));
    const std::string second = try_meter_form(s, "MS03", meter_baseline(s, f));
    answer.verdict = first + "; " + second;
    s.note("putting the meter selection back");
    s.set("MS" + *f.meter + ";");
    return answer;
}

// Compares both mode reads with VFO A active and again with VFO B active. The first pair is taken
// before any VS is sent, so VFO A has to be active on entry.
Answer ask_mode_reads(Session& s, const RadioSettings& f) {
    Answer answer{2, "MD0/MD1 with VFO B active", {}};
    s.heading("2. MD0 and MD1 with VFO B active");
    const auto a0 = read_mode(s, "MD0");
    const auto a1 = read_mode(s, "MD1");
    s.touch(Setting::ActiveVfo);
    s.set("VS1;");
    const Exchange vs = s.read("VS;", [](std::string_view r) { return parse_digit(r, "VS").has_value(); });
    // The VS read decides, not the outcome of the setting; a missing reply counts as VFO B not
    // active.
    const bool b_active = parse_digit(vs.reply, "VS") == 1;
    const auto b0 = read_mode(s, "MD0");
    const auto b1 = read_mode(s, "MD1");
    s.set("VS0;");
    const Exchange back = s.read("VS;", [](std::string_view r) { return parse_digit(r, "VS").has_value(); });
    // VFO A is made active again before any verdict is formed. The check ends here if that fails,
    // since the mic gain question sets MD0 and takes it for VFO A.
    if (parse_digit(back.reply, "VS") != 0) {
        throw ValueMissing("VFO A could not be made active again (VS; " + answered(back) + ")");
    }

    const std::string seen = "with VFO A active MD0/MD1 read " + mode_or_dash(a0) + "/" +
                             mode_or_dash(a1) + ", with VFO B active " + mode_or_dash(b0) + "/" +
                             mode_or_dash(b1);
    if (!b_active) {
        answer.verdict = "inconclusive: VS1; did not make VFO B active (VS; " + answered(vs) + ")";
    } else if (!a0 || !a1 || !b0 || !b1) {
        // Equal modes read the same whether or not the two reads swap, so they prove nothing. With
        // A in mode 3 and B in mode 6 the first pair is 3/6; then 6/3 means MD0 follows the active
        // VFO, and 3/6 means it stays with VFO A.
        answer.verdict = "inconclusive: not every mode could be read (" + seen + ")";
    } else if (*a0 == *a1 || f.mode[0] == f.mode[1]) {
        answer.verdict = "inconclusive: put VFO A and VFO B in different modes and run again (" +
                         seen + ")";
    } else if (*b0 == *a1 && *b1 == *a0) {
        answer.verdict = "MD0 follows the active VFO and MD1 is the other one (" + seen + ")";
    } else if (*b0 == *a0 && *b1 == *a1) {
        answer.verdict = "MD0 is VFO A and MD1 is VFO B whichever VFO is active (" + seen + ")";
    } else {
        answer.verdict = "neither reading (" + seen + ")";
    }
    return answer;
}

// The mode is read before return_vfo_a, while the band select's result is still in place;
// afterwards it would be the old mode again.
Answer ask_sixty_metres(Session& s, const RadioSettings& f) {
    Answer answer{3, "60 m band select (BS02)", {}};
    s.heading("3. The 60 m band select BS02");
    s.touch(Setting::VfoA);
    const BandSelect select = select_band(s, "02");
    const auto mode = read_mode(s, "MD0");
    const std::string where = hz_to_mhz_string(select.hz_after) + " MHz " + mode_or_dash(mode);
    if (select.refused) {
        answer.verdict = "BS02 is refused (\"?;\"); VFO A stayed at " + where;
    } else if (select.seconds) {
        answer.verdict = "BS02 is taken: VFO A went to " + where + " after " +
                         seconds_text(*select.seconds) + landing(select);
    } else {
        answer.verdict = "BS02 is taken but VFO A stayed at " + where + " for " +
                         seconds_text(BAND_RECALL_LIMIT);
    }
    return_vfo_a(s, f);
    return answer;
}

// Changes nothing on the radio, so it needs neither touch nor the settings found at the start.
Answer ask_usb_audio_menu(Session& s) {
    Answer answer{4, "USB audio level menu (EX010307)", {}};
    s.heading("4. The USB audio level menu EX010307 (read only)");
    const Exchange ex = s.read("EX010307;", [](std::string_view reply) {
        return parse_level(reply, "EX010307").has_value();
    });
    const std::string raw = raw_if_other(ex);
    // The level is tried first, so the Answered branch below is left with replies that came under
    // the right name but in another form.
    if (const auto level = parse_level(ex.reply, "EX010307")) {
        answer.verdict = "EX010307; " + answered(ex) + ": a 3-digit level (" +
                         std::to_string(*level) + ")" + raw;
    } else if (ex.outcome == Outcome::Answered) {
        answer.verdict = "EX010307; " + answered(ex) + ", which is not a 3-digit level" + raw;
    } else if (ex.outcome == Outcome::Refused) {
        answer.verdict = "EX010307; is refused (\"?;\")" + raw;
    } else {
        answer.verdict = "EX010307; had no reply" + raw;
    }
    return answer;
}

// Touches two settings, since MD0 changes VFO A and MG is written as well. VFO A's mode goes back
// once, after both modes were tried.
Answer ask_mic_gain(Session& s, const RadioSettings& f) {
    Answer answer{5, "Mic gain in CW and RTTY", {}};
    s.heading("5. Mic gain in CW-U and RTTY-L");
    s.touch(Setting::VfoA);
    s.touch(Setting::MicGain);
    const std::string cw = mic_gain_in(s, f, '3');
    const std::string rtty = mic_gain_in(s, f, '6');
    answer.verdict = cw + "; " + rtty;
    s.note("putting VFO A's mode back");
    s.set("MD0" + std::string(1, f.mode[0]) + ";");
    return answer;
}

Answer ask_reply_forms(Session& s) {
    Answer answer{6, "FN and BY reply forms", {}};
    s.heading("6. The reply forms of FN and BY");
    std::string verdict;
    for (const std::string head : {"FN", "BY"}) {
        // No test for a fitting reply is passed, because the form of the reply is the question and
        // an unexpected one is just what the report wants.
        const Exchange ex = s.read(head + ";");
        if (!verdict.empty()) verdict += "; ";
        verdict += head + "; " + answered(ex);
        if (const auto body = parse_body(ex.reply, head)) {
            // "FN1;" has one digit after its head, while a body such as "10" is reported as 2
            // characters. A single letter also falls into the second wording.
            const bool one = body->size() == 1 && (*body)[0] >= '0' && (*body)[0] <= '9';
            verdict += one ? " (one digit after " + head + ")"
                           : " (" + std::to_string(body->size()) + " characters after " + head +
                                 ", not one digit)";
        }
        verdict += raw_if_other(ex);
    }
    answer.verdict = verdict;
    return answer;
}

// Times a jump to another band by watching VFO A's frequency, then takes VFO A back.
Answer ask_recall_time(Session& s, const RadioSettings& f) {
    Answer answer{8, "Band recall time", {}};
    s.heading("8. How long a band recall takes");
    s.touch(Setting::VfoA);
    // The target must differ from the present band, or there may be no change to time: from 14.2
    // MHz it goes to 40 m, from anywhere else to 20 m. Both names have to stay in the band table,
    // as the entry found is used directly.
    const bool on_20m = infer_band(f.hz[0]) == "20m";
    const Band* target = find_band(on_20m ? "40m" : "20m");
    const std::string command = "BS" + std::string(target->cat_code);
    const BandSelect select = select_band(s, target->cat_code);
    if (select.refused) {
        answer.verdict = command + " is refused (\"?;\")";
    } else if (select.seconds) {
        answer.verdict = "after " + command + "; VFO A read its new frequency (" +
                         hz_to_mhz_string(select.hz_after) + " MHz) after " +
                         seconds_text(*select.seconds) + landing(select);
    } else {
        answer.verdict = "VFO A did not change within " + seconds_text(BAND_RECALL_LIMIT) +
                         " of " + command + ";";
    }
    return_vfo_a(s, f);
    return answer;
}

}  // namespace tidewell::catcheck
