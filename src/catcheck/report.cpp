/*
 * Turns the outcome of a check into a text report and an exit status, and stores the text in a
 * file. format_report only builds a string, from the options, the CheckResult and the transcript.
 * The result line, the exit status and the list of settings to fix by hand all rest on
 * everything_restored, so they agree with one another. free_report_path can be asked for an unused
 * name before write_report, which replaces a file that already has the name it is given.
 */
#include "catcheck/report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "radio/quoted_reply.h"

namespace tidewell::catcheck {

namespace {

// Sets the order and titles of the numbered answers, so a question that was never reached still
// gets its line. The numbers have to match Answer::number; 0 is kept for extra answers, which
// bring their own topic.
constexpr std::pair<int, std::string_view> QUESTIONS[] = {
    {1, "Meter selection"},
    {2, "MD0/MD1 with VFO B active"},
    {3, "60 m band select (BS02)"},
    {4, "USB audio level menu (EX010307)"},
    {5, "Mic gain in CW and RTTY"},
    {6, "FN and BY reply forms"},
    {7, "\"?;\" rate while polling"},
    {8, "Band recall time"},
};

std::string fixed(double value, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// Only ever widens: a text longer than the width stays whole and pushes the rest of its line to
// the right.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string result_line(const CheckResult& r) {
    switch (r.ending) {
        case Ending::NotOpened: return "the port could not be opened: " + r.reason;
        case Ending::Refused: return "the check did not start: " + r.reason;
        case Ending::Stopped:
            return "the check stopped early: " + r.reason +
                   (r.everything_restored() ? "; everything it changed is back as it was found"
                                            : "; SOME SETTINGS COULD NOT BE PUT BACK (below)");
        // Only a completed check gets to the return below; the other endings have given their
        // reason already.
        case Ending::Completed: break;
    }
    return r.everything_restored()
               ? "the check ran to its end and everything it changed is back as it was found"
               : "the check ran to its end, but SOME SETTINGS COULD NOT BE PUT BACK (below)";
}

std::string state_text(RestoreLine::State state) {
    switch (state) {
        case RestoreLine::State::AsFound: return "as found";
        case RestoreLine::State::PutBack: return "put back";
        case RestoreLine::State::NotPutBack: return "NOT PUT BACK";
    }
    return "";
}

// One line for the exchange, with an indented line before or after it when other bytes were about.
// A time of 12.5 prints as nine characters and two blanks follow, so the command starts after 11
// columns and the indent of 13 sets the extra lines slightly further in.
void exchange_lines(std::string& out, const Exchange& ex) {
    const std::string indent(13, ' ');
    if (!ex.earlier.empty()) {
        out += indent + "(before it had arrived: " + quoted_raw(ex.earlier) + ")\n";
    }
    char at[32];
    std::snprintf(at, sizeof at, "%9.3f", ex.at);
    out += std::string(at) + "  " + padded(ex.sent, 12) + "→ ";
    const std::string took = " in " + fixed(ex.seconds, 3) + " s";
    switch (ex.outcome) {
        case Outcome::Answered: out += quoted_raw(ex.raw) + took; break;
        case Outcome::Refused: out += quoted_raw(ex.raw) + took + ": refused"; break;
        // Silence means opposite things: a setting is taken when nothing comes back, while a read
        // has simply gone without its reply.
        case Outcome::Quiet:
            out += ex.raw.empty() ? "nothing" : quoted_raw(ex.raw) + ", nothing of its own";
            out += took + (ex.setting ? ": taken" : ": no reply");
            break;
    }
    out += "\n";
    if (!ex.foreign.empty()) {
        out += indent + "(lines of other commands among them:";
        for (const std::string& line : ex.foreign) out += " " + quoted_reply(line);
        out += ")\n";
    }
}

}  // namespace

// An empty list counts as restored, so a check that ended before it had anything to put back is
// not reported as a failure to do so.
bool CheckResult::everything_restored() const {
    for (const RestoreLine& line : restore) {
        if (line.state == RestoreLine::State::NotPutBack) return false;
    }
    return true;
}

// A setting left changed outranks how the check ended: stopped early gives 1, but stopped early
// with one line not put back gives 4. Only a completed check with everything restored gives 0.
int CheckResult::exit_status() const {
    switch (ending) {
        case Ending::NotOpened: return 2;
        case Ending::Refused: return 3;
        case Ending::Stopped:
        case Ending::Completed: break;
    }
    if (!everything_restored()) return 4;
    return ending == Ending::Completed ? 0 : 1;
}

std::string format_report(const CheckOptions& options, const CheckResult& r,
                          const std::vector<TranscriptEntry>& transcript) {
    std::string out;
    out += "Tidewell radio check: the report of tidewell-catcheck\n";
    out += "Please send this file to the Tidewell developers. It tells how your FTDX-10 answers\n"
           "the CAT commands whose behaviour Tidewell could only assume until now.\n\n";
    out += "Port: " + options.port + " at " + std::to_string(options.baud) +
           " baud (8N1, no handshake, RTS on)\n";
    if (!options.started.empty()) out += "Started: " + options.started + "\n";
    out += "Result: " + result_line(r) + "\n";
    out += "Exit status: " + std::to_string(r.exit_status()) + "\n";

    out += "\nAnswers\n";
    for (const auto& [number, topic] : QUESTIONS) {
        std::string verdict = "not reached: the check ended before it";
        // Does not stop at the first match, so if two answers share a number the later one is
        // printed.
        for (const Answer& answer : r.answers) {
            if (answer.number == number) verdict = answer.verdict;
        }
        out += "  " + std::to_string(number) + ". " + std::string(topic) + ": " + verdict + "\n";
    }
    for (const Answer& answer : r.answers) {
        if (answer.number == 0) out += "  " + answer.topic + ": " + answer.verdict + "\n";
    }

    if (!r.restore.empty()) {
        out += "\nPut back (each read again at the end)\n";
        for (const RestoreLine& line : r.restore) {
            out += "  " + line.setting + ": " + line.original + " — " + state_text(line.state);
            if (!line.detail.empty()) out += " (" + line.detail + ")";
            out += "\n";
        }
        if (!r.everything_restored()) {
            out += "\nSet these back by hand\n";
            for (const RestoreLine& line : r.restore) {
                if (line.state == RestoreLine::State::NotPutBack) out += "  " + line.by_hand + "\n";
            }
        }
    }

    // The waiting time is taken from the link's constant, so this explanation follows if that
    // value changes.
    out += "\nExchanges\n"
           "Seconds since the port was opened, each command as sent, then the bytes that came\n"
           "back as they came (quoted; \\xNN is a byte that is not plain text) and how long\n"
           "they took. A read has its reply when a line of its own is in; a setting is\n"
           "taken when no \"?;\" comes back within " +
           fixed(CheckLink::SETTING_WAIT, 1) + " s.\n";
    for (const TranscriptEntry& entry : transcript) {
        switch (entry.kind) {
            case TranscriptEntry::Kind::Heading: out += "\n== " + entry.text + " ==\n"; break;
            case TranscriptEntry::Kind::Note: out += std::string(11, ' ') + entry.text + "\n"; break;
            case TranscriptEntry::Kind::Exchange: exchange_lines(out, entry.exchange); break;
        }
    }
    return out;
}

// Leaves earlier reports alone by numbering from 2: if "report.txt" exists, "report-2.txt" is
// tried next, then "report-3.txt", in the same directory.
std::string free_report_path(const std::string& requested) {
    namespace fs = std::filesystem;
    const fs::path path(requested);
    std::error_code error;
    // A path whose existence cannot be determined is treated as taken, so the search moves on
    // instead of risking an existing file.
    if (!fs::exists(path, error) && !error) return requested;
    const fs::path stem = path.stem();
    const fs::path extension = path.extension();
    fs::path candidate;
    for (int number = 2; number < 10000; ++number) {
        candidate = path;
        candidate.replace_filename(stem.string() + "-" + std::to_string(number) +
                                   extension.string());
        if (!fs::exists(candidate, error) && !error) break;
    }
    return candidate.string();
}

std::optional<std::string> write_report(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends as written on every platform.
    std::ofstream file(path, std::ios::binary);
    if (file) file << text;
    // Closing flushes what is still buffered, so a full disk may show only here. That is why the
    // stream is tested once more afterwards.
    if (file) file.close();
    if (!file) return "could not write the report to " + path;
    return std::nullopt;
}

}  // namespace tidewell::catcheck
