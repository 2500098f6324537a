/*
 * Wraps reply bytes in quotes and escapes what would garble a message. Both public functions use
 * one routine and differ only in whether bytes from 0x80 up are escaped or passed through
 * unchanged.
 */
#include "radio/quoted_reply.h"

#include <cstdio>

namespace tidewell {

namespace {

std::string quoted(std::string_view reply, bool escape_high) {
    const bool has_single = reply.find('\'') != std::string_view::npos;
    const bool has_double = reply.find('"') != std::string_view::npos;
    const char quote = (has_single && !has_double) ? '"' : '\'';

    std::string out;
    out.reserve(reply.size() + 2);
    out.push_back(quote);
    for (char ch : reply) {
        // Where char is signed, a high byte would be negative and pass the c < 0x20 test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // Double quotes are chosen only when the reply has none, so only single quotes can
                // need escaping.
                if (c == static_cast<unsigned char>(quote) && quote == '\'') {
                    out += "\\'";
                } else if (c < 0x20 || c == 0x7f || (escape_high && c >= 0x80)) {
                    // Backslash, x, two hex digits and the terminator fill it exactly.
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back(quote);
    return out;
}

}  // namespace

std::string quoted_reply(std::string_view reply) {
    return quoted(reply, false);
}

std::string quoted_raw(std::string_view bytes) {
    return quoted(bytes, true);
}

}  // namespace tidewell
