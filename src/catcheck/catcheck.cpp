/*
 * Runs the whole check as one pass: open the port, confirm the radio, poll, record the settings,
 * ask the questions, restore, report. The script signals every early end by throwing, and
 * run_check turns the exception type into an Ending, so restoring and reporting follow the same
 * path however the script ended. Run keeps the recorded settings outside the script's own scope,
 * which lets run_check put them back after an exception. Identity, transmit state, auto
 * information and the poll therefore come before the recording, and the questions that change
 * settings come after it.
 */
#include "catcheck/catcheck.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "catcheck/poll_count.h"
#include "catcheck/questions.h"
#include "catcheck/radio_settings.h"
#include "catcheck/reply_parse.h"
#include "catcheck/report.h"
#include "radio/quoted_reply.h"

namespace tidewell::catcheck {

namespace {

// Tidewell's own opening: the radio's USB bridge needs a moment after the port opens
// before it takes commands, and anything it sent meanwhile is dropped.
constexpr double SETTLE_AFTER_OPEN = 0.2;
// Compared with the whole reply, terminator included, so a longer or differently ended answer does
// not match.
constexpr std::string_view FTDX10_ID = "ID0761;";

// The radio is not one to check: nothing has been changed.
class NotStarted : public CheckStopped {
  public:
    using CheckStopped::CheckStopped;
};

// Hands ownership of the open port to the caller. Failure to open leaves as an exception, which
// run_check reports as NotOpened; RTS and discard failures are tolerated.
std::unique_ptr<SerialPort> open_like_tidewell(const CheckOptions& options,
                                               const PortOpener& opener, Clock& clock) {
    std::unique_ptr<SerialPort> port = opener(options.port, options.baud);
    // An opener may also report failure by returning null; throwing here gives both kinds of
    // failure one path.
    if (!port) throw std::runtime_error("no port");
    try {
        port->set_rts(true);
    } catch (const std::exception&) {
        // Some adapters and pseudo-terminals have no RTS line; the radio does not need it.
    }
    // The wait has to precede the discards: input that arrives while the bridge settles would
    // otherwise still be queued and could be taken for part of the first reply.
    clock.sleep(SETTLE_AFTER_OPEN);
    try {
        port->discard_input();
        port->discard_output();
    } catch (const std::exception&) {
        // Whatever is left is kept and shown as having arrived before the first command.
    }
    return port;
}

// Returns only for the expected radio in receive, and otherwise throws NotStarted, before any
// setting has been recorded or changed.
void confirm_identity(Session& s) {
    s.heading("Identity and transmit state");
    // The test accepts any reply that begins with "ID", so another model's answer is quoted in the
    // refusal below instead of counting as no reply.
    const Exchange id = s.read("ID;", [](std::string_view reply) { return reply.starts_with("ID"); });
    if (id.reply != FTDX10_ID) {
        if (id.reply.empty()) {
            throw NotStarted("no reply to ID; (is the radio on, is this its CAT port, and is " +
                             std::string("the baud rate the radio's CAT RATE?)"));
        }
        throw NotStarted("the radio is not an FTDX-10: ID; answered " + quoted_reply(id.reply) +
                         " where an FTDX-10 answers " + quoted_reply(FTDX10_ID));
    }
    s.progress("the radio is an FTDX-10 (ID; answered 'ID0761;')");
    // No value means the state is unknown, which refuses the run just as a non-zero digit does; a
    // state of 2, for instance, is reported as 'TX2;'.
    const std::optional<int> tx = s.transmit_state();
    if (!tx) throw NotStarted("the radio did not say whether it transmits (TX;)");
    if (*tx != 0) {
        throw NotStarted("the radio transmits (TX; answered 'TX" + std::to_string(*tx) +
                         ";'); the check never transmits and does not run while the radio "
                         "does: unkey it and run the check again");
    }
}

// Auto information as found: its digit, or none when the radio does not say.
std::optional<int> read_auto_information(Session& s, Answer& answer) {
    const Exchange ex =
        s.read("AI;", [](std::string_view reply) { return parse_digit(reply, "AI").has_value(); });
    // A reply without a usable digit gives no state, and the verdict then tells silence from an
    // odd answer. With "AI1;" the state is 1 and the verdict starts "on (AI1;)".
    const auto state = parse_digit(ex.reply, "AI");
    answer = {0, "Auto information", {}};
    if (!state) {
        answer.verdict = "AI; " + (ex.reply.empty() ? std::string("had no reply")
                                                    : "answered " + quoted_reply(ex.reply)) +
                         "; left as it was";
    } else if (*state == 0) {
        answer.verdict = "off (AI0;)";
    } else {
        answer.verdict = "on (" + ex.reply +
                         "): left on while polling, switched off for the rest of the check "
                         "and switched on again at the end";
    }
    return state;
}

// Holds references only, so the session, options and result must outlive it. Answers go straight
// into the caller's result, so those gathered before an exception are kept.
class Run {
  public:
    Run(Session& session, const CheckOptions& options, CheckResult& result)
        : _s(session), _options(options), _result(result) {}

    void script() {
        confirm_identity(_s);
        Answer ai;
        const std::optional<int> auto_information = read_auto_information(_s, ai);
        _s.progress("auto information: " + ai.verdict);
        _result.answers.push_back(ai);
        // The poll only reads, and runs before anything is changed, with auto information
        // as the operator left it: that is how Tidewell meets the radio.
        if (_options.poll_seconds > 0) {
            _s.heading("7. Polling like Tidewell");
            char seconds[32];
            // %g drops trailing zeros: 20.0 is shown as "20 s" and 2.5 as "2.5 s".
            std::snprintf(seconds, sizeof seconds, "%g s", _options.poll_seconds);
            _s.progress(std::string("question 7: polling like Tidewell for ") + seconds +
                        " (leave the radio alone)…");
            const PollRun poll = run_poll(_s, _options.poll_seconds);
            for (const auto& [sent, raw] : poll.first_cycle) {
                _s.note("first cycle: " + sent + " → " + quoted_raw(raw));
            }
            for (const PollEvent& event : poll.events) {
                _s.note("at " + seconds_text(event.at) + ": " + event.text);
            }
            // Stored in the order asked, so the answers run 0, 7, 1 to 6, 8 and not by number.
            answer({7, "\"?;\" rate while polling", poll_verdict(poll.counts)});
            _result.poll = poll.counts;
        } else {
            answer({7, "\"?;\" rate while polling", "not run (--poll-seconds 0)"});
        }

        _s.progress("writing down the settings the check will change…");
        // Must stay ahead of every step() call: run_check restores only when _found holds a value,
        // and the questions receive these settings from it.
        record_settings(_s, auto_information, _found);
        _s.progress("as found: " + describe_settings(*_found));
        _s.note("as found: " + describe_settings(*_found));

        step(1, "meter selection", [&] { return ask_meter_selection(_s, *_found); });
        step(2, "MD0 and MD1 with VFO B active", [&] { return ask_mode_reads(_s, *_found); });
        step(3, "the 60 m band select", [&] { return ask_sixty_metres(_s, *_found); });
        step(4, "the USB audio level menu", [&] { return ask_usb_audio_menu(_s); });
        step(5, "mic gain in CW and RTTY", [&] { return ask_mic_gain(_s, *_found); });
        step(6, "the FN and BY reply forms", [&] { return ask_reply_forms(_s); });
        step(8, "the band recall time", [&] { return ask_recall_time(_s, *_found); });
    }

    const std::optional<RadioSettings>& found() const { return _found; }

  private:
    // Looks for a stop request before announcing the question, so a stop between two questions
    // starts no further one. An exception from ask() skips answer(), leaving no entry for that
    // question.
    template <typename Ask>
    void step(int number, std::string_view what, Ask ask) {
        _s.link().check_stop();
        _s.progress("question " + std::to_string(number) + ": " + std::string(what) + "…");
        answer(ask());
    }

    void answer(Answer a) {
        _s.progress("   " + a.verdict);
        _result.answers.push_back(std::move(a));
    }

    Session& _s;
    const CheckOptions& _options;
    CheckResult& _result;
    std::optional<RadioSettings> _found;
};

}  // namespace

// Failures of opening and of the script come back in the result's ending and reason, not as
// exceptions.
CheckResult run_check(const CheckOptions& options, const PortOpener& opener, Clock& clock,
                      const std::atomic<bool>& stop,
                      const std::function<void(std::string_view)>& progress) {
    CheckResult result;
    std::unique_ptr<SerialPort> port;
    try {
        port = open_like_tidewell(options, opener, clock);
    } catch (const std::exception& e) {
        result.ending = Ending::NotOpened;
        result.reason = e.what();
        // No session exists yet, so the report is built with an empty transcript.
        result.report = format_report(options, result, {});
        return result;
    }
    if (progress) progress("opened " + options.port + " at " + std::to_string(options.baud) + " baud");

    CheckLink link(*port, clock, &stop);
    Session session(link, progress);
    Run run(session, options, result);
    try {
        run.script();
        result.ending = Ending::Completed;
    } catch (const NotStarted& e) {
        // NotStarted derives from CheckStopped, so this handler must come before that one, or a
        // refusal would be recorded as Stopped.
        result.ending = Ending::Refused;
        result.reason = e.what();
    } catch (const StopRequested& e) {
        result.ending = Ending::Stopped;
        result.stop_requested = true;
        result.reason = e.what();
    } catch (const CheckStopped& e) {
        result.ending = Ending::Stopped;
        result.reason = e.what();
    } catch (const std::exception& e) {
        result.ending = Ending::Stopped;
        result.reason = std::string("an unexpected failure: ") + e.what();
    }
    if (result.ending != Ending::Completed) session.progress("stopped: " + result.reason);

    // Empty when the script ended before recording, as after a refusal; the restore list then
    // stays empty. This runs after a completed script as well as a stopped one.
    if (run.found()) {
        session.progress("putting back what the check changed…");
        result.restore = put_back(session, *run.found());
        for (const RestoreLine& line : result.restore) {
            if (line.state == RestoreLine::State::NotPutBack) {
                session.progress("NOT PUT BACK: " + line.by_hand);
            }
        }
        if (result.everything_restored()) session.progress("everything is as it was found");
    }
    // Closed only after restoring, which still needs the link; the report needs just the session's
    // transcript.
    port->close();
    result.report = format_report(options, result, session.transcript());
    return result;
}

}  // namespace tidewell::catcheck
