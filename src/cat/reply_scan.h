// Finding a command's own reply among what the radio sent. The radio's output is not only
// the answer asked for: a late answer to an earlier command, a "?;" refusal, a reply sent
// twice, or a line the radio sends by itself while its auto information is on ("FA…;",
// "MD0…;"), whole or cut into the middle of another reply. A value must never be read from
// another command's line, so the reply is the last line that begins with the command's
// own prefix, and everything else is set aside.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tidewell {

struct ReplyScan {
    enum class Status {
        Answered,  // a ";"-ended line of the command's own is there: `text`
        Refused,   // no line of its own, but the radio answered "?;"
        Pending,   // nothing of its own yet (nothing at all, foreign lines, or no ";" yet)
    };

    Status status = Status::Pending;
    // Answered: the command's line. Otherwise only a start of it still missing its ";"
    // (empty when there is none), so no reader can take another command's line for this
    // command's answer.
    std::string text;
    // Everything that arrived, blanks around it and "?;" answers in front removed, for
    // the traffic log.
    std::string arrived;
    std::size_t foreign_lines = 0;  // whole lines of other commands that were set aside
};

// Blanks as the radio's replies may carry them around a line: white space and the
// separators 0x1C to 0x1F.
std::string_view trim_blanks(std::string_view text);

// Bytes of 0x80 and above are dropped and blanks around every line removed first. `prefix`
// is what the command's reply begins with (the read command itself: "FA", "MD0", "RM5").
ReplyScan scan_reply(std::string_view raw, std::string_view prefix);

}  // namespace tidewell
