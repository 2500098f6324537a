// Arbitrary bytes as a radio reply shown in a message. The quoted form is read back by a
// reader written here from the rules alone; it must give the reply back byte for byte,
// with the quote chosen by the rule and no escape where a plain byte would do.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "radio/errors.h"
#include "radio/quoted_reply.h"

namespace tidewell {
namespace {

using fuzzing::check;

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // the form writes lower-case digits only
}

// The reply a quoted form stands for; nothing when the text is not a quoted form at all.
std::optional<std::string> unquote(std::string_view quoted) {
    if (quoted.size() < 2) return std::nullopt;
    const char quote = quoted.front();
    if ((quote != '\'' && quote != '"') || quoted.back() != quote) return std::nullopt;
    const std::string_view body = quoted.substr(1, quoted.size() - 2);
    std::string reply;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == quote || is_control(static_cast<unsigned char>(c))) return std::nullopt;
        if (c != '\\') {
            reply.push_back(c);
            continue;
        }
        if (++i == body.size()) return std::nullopt;  // a lone backslash before the quote
        switch (body[i]) {
            case '\\':
                reply.push_back('\\');
                break;
            case 't':
                reply.push_back('\t');
                break;
            case 'n':
                reply.push_back('\n');
                break;
            case 'r':
                reply.push_back('\r');
                break;
            case '\'':
                if (quote != '\'') return std::nullopt;  // inside double quotes it stands bare
                reply.push_back('\'');
                break;
            case 'x': {
                if (body.size() - i < 3) return std::nullopt;
                const int high = hex_digit(body[i + 1]);
                const int low = hex_digit(body[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                const auto value = static_cast<unsigned char>(high * 16 + low);
                // Only control characters without a short escape are written in hex.
                if (!is_control(value) || value == '\t' || value == '\n' || value == '\r') {
                    return std::nullopt;
                }
                reply.push_back(static_cast<char>(value));
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return reply;
}

void check_quoted(std::string_view reply) {
    const std::string quoted = quoted_reply(reply);
    const auto back = unquote(quoted);
    check(back.has_value(), "output is not a quoted form");
    check(*back == reply, "quoted form does not give the reply back");

    const bool has_single = reply.find('\'') != std::string_view::npos;
    const bool has_double = reply.find('"') != std::string_view::npos;
    check(quoted.front() == ((has_single && !has_double) ? '"' : '\''), "quote choice");

    // Every escape costs at most three extra bytes (\xNN for one byte).
    check(quoted.size() >= reply.size() + 2 && quoted.size() <= 4 * reply.size() + 2,
          "quoted length");
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    tidewell::check_quoted(reply);

    // Quoting a quoted form again must read back too (it holds backslashes and quotes
    // but no control characters).
    const std::string quoted = tidewell::quoted_reply(reply);
    tidewell::check_quoted(quoted);

    // The errors that carry the form carry it unchanged.
    tidewell::fuzzing::check(tidewell::MissingKeyError(std::string(reply)).what() == quoted,
                             "missing-key message");
    return 0;
}
