// Arbitrary bytes as a frequency typed in MHz. The conversion may refuse a text only with
// its invalid-value error and may never return a wrapped or non-finite value. Accepted and
// refused texts are judged against a reading made here without strtod: std::from_chars
// for the number, and exact decimal arithmetic for plain decimals.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_support.h"
#include "radio/errors.h"
#include "radio/radio_tables.h"

namespace tidewell {
namespace {

using fuzzing::check;
using fuzzing::fail;

// The blanks stripped at both ends: ASCII white space and the four separator controls.
bool is_blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f);
}

std::string cleaned_text(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    std::string out;
    for (const char c : text) {
        if (c != ',') out.push_back(c);
    }
    return out;
}

struct Reading {
    enum Kind { NotANumber, Number, OutOfRange } kind = NotANumber;
    double value = 0;
};

// A decimal number with optional sign and exponent, nothing else (no "inf", "nan", hex).
Reading read_number(std::string_view text) {
    for (const char c : text) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
        if (!allowed) return {};
    }
    if (text.starts_with('+')) {
        text.remove_prefix(1);  // from_chars takes no plus sign
        if (text.starts_with('+') || text.starts_with('-')) return {};
    }
    Reading reading;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), reading.value);
    if (end != text.data() + text.size()) return {};
    if (error == std::errc::result_out_of_range) {
        reading.kind = Reading::OutOfRange;
    } else if (error == std::errc()) {
        reading.kind = Reading::Number;
    }
    return reading;
}

// For a plain decimal ("-7.2000005", "14", ".5") with at most nine digits before the
// point: the frequency in Hz rounded half to even in exact decimal arithmetic, and whether
// the text had more than six decimals (where the double rounding may differ by 1 Hz).
struct ExactHz {
    std::int64_t hz;
    bool beyond_micro;
};

std::optional<ExactHz> exact_hz(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    for (const std::string_view part : {whole, fraction}) {
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
        }
    }
    std::string_view digits = whole;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.size() > 9) return std::nullopt;

    std::int64_t hz = 0;
    for (const char c : digits) hz = hz * 10 + (c - '0');
    for (std::size_t i = 0; i < 6; ++i) {
        hz = hz * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    }
    // The rest of the fraction decides the rounding: above, below or exactly at a half.
    const std::string_view rest = fraction.size() > 6 ? fraction.substr(6) : std::string_view();
    if (!rest.empty()) {
        const bool more = rest.find_first_not_of('0', 1) != std::string_view::npos;
        if (rest[0] > '5' || (rest[0] == '5' && more) || (rest[0] == '5' && !more && hz % 2 == 1)) {
            ++hz;
        }
    }
    return ExactHz{negative ? -hz : hz, fraction.size() > 6};
}

void check_frequency(std::string_view text) {
    const std::string cleaned = cleaned_text(text);
    const Reading reading = read_number(cleaned);

    std::optional<std::int64_t> result;
    try {
        result = mhz_string_to_hz(text);
    } catch (const InvalidValueError& error) {
        const std::string_view message = error.what();
        if (cleaned.empty()) {
            check(message == "Frequency is empty.", "empty-text message");
            return;
        }
        check(message == "Not a frequency in MHz: " + quoted_reply(cleaned) ||
                  message == "Frequency out of range: " + quoted_reply(cleaned),
              "refusal message");
        // A finite number is refused only when its hertz do not fit an int64.
        if (reading.kind == Reading::Number && std::fabs(reading.value) < 9.0e12) {
            fail("a number was refused");
        }
        return;
    } catch (...) {
        fail("an exception other than the invalid-value error");
    }

    const std::int64_t hz = *result;
    check(!cleaned.empty(), "empty text accepted");
    check(reading.kind != Reading::NotANumber, "accepted a text that is not a number");
    check(hz >= -9'200'000'000'000'000'000 && hz <= 9'200'000'000'000'000'000, "range");
    if (reading.kind == Reading::OutOfRange) {
        // A too-small number reads as zero; a too-large one must have been refused.
        check(hz == 0, "an out-of-range number gave hertz");
        return;
    }
    check(hz == static_cast<std::int64_t>(std::nearbyint(reading.value * 1e6)),
          "hertz differ from the from_chars reading");
    check(hz == 0 || (hz < 0) == cleaned.starts_with('-'), "sign");

    if (const auto exact = exact_hz(cleaned)) {
        const std::int64_t difference = hz > exact->hz ? hz - exact->hz : exact->hz - hz;
        check(difference <= (exact->beyond_micro ? 1 : 0), "hertz differ from exact decimal");
    }
    // Whole hertz written with six decimals read back unchanged.
    if (hz > -1'000'000'000'000'000 && hz < 1'000'000'000'000'000) {
        check(mhz_string_to_hz(hz_to_mhz_string(hz)) == hz, "six-decimal text round trip");
    }
}

}  // namespace
}  // namespace tidewell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tidewell::check_frequency(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
