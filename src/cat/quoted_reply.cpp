/*
 * Picks the quote character from a first look through the reply, then copies the reply byte by
 * byte, escaping backslashes and control characters; bytes of 0x80 and above pass through
 * unchanged.
 */
#include "cat/quoted_reply.h"

#include <cstdio>

namespace tidewell {

std::string quoted_reply(std::string_view reply) {
    const bool has_single = reply.find('\'') != std::string_view::npos;
    const bool has_double = reply.find('"') != std::string_view::npos;
    const char quote = (has_single && !has_double) ? '"' : '\'';

    std::string out;
    out.reserve(reply.size() + 2);
    out.push_back(quote);
    for (char ch : reply) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // Only a single quote can need this: double quotes are chosen only when the reply
                // holds none.
                if (c == static_cast<unsigned char>(quote) && quote == '\'') {
                    out += "\\'";
                } else if (c < 0x20 || c == 0x7f) {
                    // Room for the backslash, the x, two hex digits and the terminating NUL: 0x1b
                    // becomes \x1b.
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

}  // namespace tidewell
