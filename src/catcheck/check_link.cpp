/*
 * Sends the check's commands to the radio and gathers what comes back, timed on the given clock. A
 * read and a setting share one loop: bytes already waiting are taken first, the command is
 * written, then the port is sampled until a line of the command's own is complete or the wait is
 * over. LineBuffer cuts the bytes into lines for that decision, while the untouched bytes go into
 * the record. A SerialError that write or take cannot get past marks the link dead, and later
 * writes and takes throw LinkLost without touching the port.
 */
#include "catcheck/check_link.h"

#include <exception>

#include "radio/errors.h"

namespace tidewell::catcheck {

namespace {

// Tidewell's own recovery from a write the USB driver refused: clear both sides, wait a
// moment and write once more.
constexpr double WAIT_BEFORE_WRITE_RETRY = 0.15;

// The unsigned type places bytes from 0x80 up above 'z', so they fail every range here. feed deals
// with ';' before it asks.
bool line_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '?' || c == '+' || c == '-' || c == '.';
}

}  // namespace

// The tail after the last ';' stays in _partial between calls: "MD0" and then "2;FA" give "MD02;"
// and leave "FA" waiting.
std::vector<std::string> LineBuffer::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ';') {
            // Noise in front of a line ("\xff\xfe" from a USB bridge) does not belong to it.
            const auto first = _partial.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ?");
            // A ';' with no capital letter or '?' before it yields no line, so "12;" disappears
            // here.
            if (first != std::string::npos) lines.push_back(_partial.substr(first) + ";");
            _partial.clear();
        } else if (line_char(c)) {
            _partial.push_back(ch);
        }
    }
    return lines;
}

// An empty parameter ("TX;", a read) and exactly "0" pass; anything else after MX or TX, "00"
// included, counts as keying.
bool keys_transmitter(std::string_view command) {
    if (command.ends_with(';')) command.remove_suffix(1);
    if (!command.starts_with("MX") && !command.starts_with("TX")) return false;
    const std::string_view parameter = command.substr(2);
    return !parameter.empty() && parameter != "0";
}

std::string with_semicolon(std::string_view command) {
    std::string text(command);
    if (!text.ends_with(';')) text.push_back(';');
    return text;
}

CheckLink::CheckLink(SerialPort& port, Clock& clock, const std::atomic<bool>* stop)
    : _port(port), _clock(clock), _stop(stop), _start(clock.now()) {}

double CheckLink::elapsed() const {
    return _clock.now() - _start;
}

void CheckLink::check_stop() const {
    if (_stop_allowed && _stop && _stop->load()) throw StopRequested();
}

void CheckLink::write(std::string_view command) {
    const std::string text = with_semicolon(command);
    if (keys_transmitter(text)) {
        throw std::logic_error("the radio check never keys the transmitter: " + text);
    }
    if (!_alive) throw LinkLost("the link to the radio is lost");
    try {
        try {
            _port.write_and_drain(text);
            return;
        } catch (const PermissionDeniedError&) {
        }
        // Clearing is best effort: its failure is swallowed so that the second write decides. That
        // write stands outside the inner try, so its SerialError reaches the outer handler and
        // ends the link.
        try {
            _port.discard_output();
            _port.discard_input();
        } catch (const std::exception&) {
        }
        _clock.sleep(WAIT_BEFORE_WRITE_RETRY);
        _port.write_and_drain(text);
    } catch (const SerialError& e) {
        _alive = false;
        throw LinkLost(std::string("writing ") + text + " failed: " + e.what());
    }
}

std::string CheckLink::take() {
    if (!_alive) throw LinkLost("the link to the radio is lost");
    try {
        return _port.read_available();
    } catch (const SerialError& e) {
        _alive = false;
        throw LinkLost(std::string("reading from the radio failed: ") + e.what());
    }
}

Exchange CheckLink::read(std::string_view command, double wait) {
    std::string_view head = command;
    if (head.ends_with(';')) head.remove_suffix(1);
    return exchange(command, head, wait);
}

Exchange CheckLink::set(std::string_view command, double wait) {
    return exchange(command, std::nullopt, wait);
}

Exchange CheckLink::exchange(std::string_view command, std::optional<std::string_view> reply_head,
                             double wait) {
    // Within an exchange a stop is noticed only here, before anything is sent, so a command once
    // written still gets its listening time.
    check_stop();
    Exchange ex;
    ex.sent = with_semicolon(command);
    ex.setting = !reply_head;
    // Whatever came before this command is not its reply; it is kept for the report
    // rather than dropped unseen.
    ex.earlier = take();
    ex.at = elapsed();
    write(ex.sent);
    const double start = _clock.now();
    LineBuffer lines;
    for (;;) {
        const std::string bytes = take();
        const double since = _clock.now() - start;
        ex.raw += bytes;
        for (std::string& line : lines.feed(bytes)) {
            // For "MD0;" the line "MD02;" is its own and "MD12;" is foreign. A setting has no
            // head, so only "?;" fits.
            const bool own =
                line == "?;" || (reply_head && line.size() > reply_head->size() &&
                                 line.starts_with(*reply_head));
            if (own && ex.reply.empty()) {
                ex.outcome = line == "?;" ? Outcome::Refused : Outcome::Answered;
                ex.reply = std::move(line);
                ex.seconds = since;
            } else {
                ex.foreign.push_back(std::move(line));
            }
        }
        // Tested after the whole batch, so lines that arrived together with the reply, a second
        // matching one included, are still kept in foreign.
        if (!ex.reply.empty()) break;
        // Listen until more than the wait has passed, so a reply due right at its end is
        // still seen.
        if (since > wait) {
            ex.seconds = since;
            break;
        }
        _clock.sleep(READ_STEP);
    }
    return ex;
}

}  // namespace tidewell::catcheck
