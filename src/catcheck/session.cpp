/*
 * Sends commands over the link and appends each exchange to the transcript, failed attempts
 * included, so the report can show them all. read() and set() add retries on top of read_once()
 * and set_once(). set() also goes through require_receiving(), which throws to stop the caller;
 * set_once() makes no such check, so its callers must see to that themselves.
 */
#include "catcheck/session.h"

#include "catcheck/reply_parse.h"
#include "radio/quoted_reply.h"

namespace tidewell::catcheck {

Session::Session(CheckLink& link, std::function<void(std::string_view)> progress)
    : _link(link), _progress(std::move(progress)) {}

void Session::heading(std::string text) {
    _transcript.push_back({TranscriptEntry::Kind::Heading, std::move(text), {}});
}

void Session::note(std::string text) {
    _transcript.push_back({TranscriptEntry::Kind::Note, std::move(text), {}});
}

void Session::progress(std::string_view line) const {
    if (_progress) _progress(line);
}

void Session::record(const Exchange& ex) {
    _transcript.push_back({TranscriptEntry::Kind::Exchange, {}, ex});
}

Exchange Session::read_once(std::string_view command, double wait) {
    Exchange ex = _link.read(command, wait);
    record(ex);
    return ex;
}

Exchange Session::set_once(std::string_view command, double wait) {
    Exchange ex = _link.set(command, wait);
    record(ex);
    return ex;
}

Exchange Session::read(std::string_view command,
                       const std::function<bool(std::string_view)>& valid) {
    Exchange ex;
    for (int attempt = 1; attempt <= ATTEMPTS; ++attempt) {
        if (attempt > 1) clock().sleep(WAIT_BETWEEN_ATTEMPTS);
        ex = read_once(command);
        // Without `valid`, an answered exchange of whatever content ends the loop.
        if (ex.outcome == Outcome::Answered && (!valid || valid(ex.reply))) break;
    }
    return ex;
}

Exchange Session::set(std::string_view command) {
    Exchange ex;
    for (int attempt = 1; attempt <= ATTEMPTS; ++attempt) {
        if (attempt > 1) clock().sleep(WAIT_BETWEEN_ATTEMPTS);
        // Asked again before each attempt, as transmission may have begun during the pause; a
        // throw here leaves the command unsent.
        require_receiving();
        ex = set_once(command);
        // Only a refusal is repeated; other outcomes, failures among them, go straight back to the
        // caller.
        if (ex.outcome != Outcome::Refused) break;
    }
    return ex;
}

std::optional<int> Session::transmit_state() {
    const Exchange ex =
        read("TX;", [](std::string_view reply) { return parse_digit(reply, "TX").has_value(); });
    // Parsed anew because read() also returns a reply that failed all its attempts.
    return parse_digit(ex.reply, "TX");
}

void Session::require_receiving() {
    const std::optional<int> state = transmit_state();
    if (!state) {
        // transmit_state() has just recorded its last read, so the transcript's last entry is that
        // exchange.
        throw ValueMissing("the radio did not say whether it transmits (TX; answered " +
                           quoted_reply(_transcript.back().exchange.reply) + ")");
    }
    if (*state != 0) {
        throw TransmitSeen("the radio transmits (TX; answered 'TX" + std::to_string(*state) +
                           ";')");
    }
}

void Session::wait_for_band_recall() {
    if (!_band_selected_at) return;
    // Selected at 10.0 and now 10.2 leaves 0.3 s to sleep; at 10.7 the result is -0.2 and there is
    // no wait.
    const double left = *_band_selected_at + BAND_RECALL_GUARD - clock().now();
    if (left > 0) clock().sleep(left);
}

}  // namespace tidewell::catcheck
