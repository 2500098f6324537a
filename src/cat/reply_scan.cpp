#include "cat/reply_scan.h"

#include <optional>

namespace tidewell {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
           (c >= 0x1c && c <= 0x1f);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_mode_code(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'F');
}

// The length of an auto-information line starting at `at` ("FA"/"FB" and 9 to 11 digits,
// or "MD0"/"MD1" and a mode code, each with its ";"), or 0 when there is none.
std::size_t unsolicited_line_at(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("FA") || rest.starts_with("FB")) {
        std::size_t digits = 0;
        while (2 + digits < rest.size() && is_digit(rest[2 + digits])) ++digits;
        const bool ended = 2 + digits < rest.size() && rest[2 + digits] == ';';
        return ended && digits >= 9 && digits <= 11 ? 2 + digits + 1 : 0;
    }
    if (rest.size() >= 5 && rest.starts_with("MD") && (rest[2] == '0' || rest[2] == '1') &&
        is_mode_code(rest[3]) && rest[4] == ';') {
        return 5;
    }
    return 0;
}

// Removes auto-information lines of other commands wherever they stand, also inside
// another reply, where the radio may have put them while that reply was going out.
std::string without_unsolicited_lines(std::string_view text, std::string_view prefix,
                                      std::size_t& removed) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = unsolicited_line_at(text, at);
        if (length > 0 && !text.substr(at, length).starts_with(prefix)) {
            ++removed;
            at += length;
            continue;
        }
        out.push_back(text[at++]);
    }
    return out;
}

// A partial line that may still grow into the command's own.
bool may_become(std::string_view partial, std::string_view prefix) {
    return partial.starts_with(prefix) || prefix.starts_with(partial);
}

// What arrived, for messages: blanks around it and "?;" answers in front removed.
std::string shown_text(std::string_view ascii) {
    std::string_view text = trim_blanks(ascii);
    while (text.starts_with("?;")) text = trim_blanks(text.substr(2));
    return std::string(text);
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

ReplyScan scan_reply(std::string_view raw, std::string_view prefix) {
    ReplyScan scan;
    std::string ascii;
    ascii.reserve(raw.size());
    for (char c : raw) {
        if (static_cast<unsigned char>(c) < 0x80) ascii.push_back(c);
    }
    const std::string text = without_unsolicited_lines(ascii, prefix, scan.foreign_lines);

    std::optional<std::string_view> own;
    bool refused = false;
    std::string_view rest = text;
    std::size_t end;
    while ((end = rest.find(';')) != std::string_view::npos) {
        const std::string_view line = trim_blanks(rest.substr(0, end));
        const std::string_view whole = rest.substr(0, end + 1);
        rest.remove_prefix(end + 1);
        if (line == "?") {
            refused = true;
        } else if (!line.empty() && line.starts_with(prefix)) {
            own = trim_blanks(whole);
        } else {
            ++scan.foreign_lines;
        }
    }

    scan.arrived = shown_text(ascii);
    if (own) {
        scan.status = ReplyScan::Status::Answered;
        scan.text = std::string(*own);
        return scan;
    }
    const std::string_view partial = trim_blanks(rest);
    const bool growing = !partial.empty() && may_become(partial, prefix);
    scan.status = refused && !growing ? ReplyScan::Status::Refused : ReplyScan::Status::Pending;
    if (growing) scan.text = std::string(partial);
    return scan;
}

}  // namespace tidewell
