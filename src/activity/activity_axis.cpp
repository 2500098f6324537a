#include "activity/activity_axis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "radio/radio_tables.h"

namespace tidewell {

FrequencyAxis::FrequencyAxis(std::int64_t lo_hz, std::int64_t hi_hz, int columns)
    : _lo(lo_hz), _hi(hi_hz), _columns(std::max(1, columns)) {
    if (_hi > _lo) return;
    // One hertz wide, downwards when lo is already the largest frequency there is.
    if (_lo < std::numeric_limits<std::int64_t>::max()) {
        _hi = _lo + 1;
    } else {
        _hi = _lo;
        _lo = _hi - 1;
    }
}

int FrequencyAxis::column_of(std::int64_t hz) const {
    if (hz < _lo || hz > _hi) return -1;
    const long double span = static_cast<long double>(_hi) - _lo;
    const long double offset = static_cast<long double>(hz) - _lo;
    const auto column = static_cast<long long>(std::floor(offset * _columns / span));
    return static_cast<int>(std::min<long long>(column, _columns - 1));
}

double FrequencyAxis::x_of(std::int64_t hz) const {
    const long double span = static_cast<long double>(_hi) - _lo;
    return static_cast<double>((static_cast<long double>(hz) - _lo) * _columns / span);
}

ColumnSpan column_span(const FrequencyAxis& axis, std::int64_t hz, std::int64_t width_hz) {
    const int own = axis.column_of(hz);
    if (width_hz <= 1) return own < 0 ? ColumnSpan{} : ColumnSpan{own, own};
    const long double half = static_cast<long double>(width_hz) / 2;
    const long double lo = static_cast<long double>(hz) - half;
    const long double hi = static_cast<long double>(hz) + half;
    if (hi <= axis.lo_hz() || lo > axis.hi_hz()) return {};
    const long double span = static_cast<long double>(axis.hi_hz()) - axis.lo_hz();
    auto column = [&](long double f) {
        const long double c = std::floor((f - axis.lo_hz()) * axis.columns() / span);
        return static_cast<int>(std::clamp<long double>(c, 0, axis.columns() - 1));
    };
    // The upper edge belongs to the next reading: stop just short of it.
    ColumnSpan result{column(lo), column(std::nextafter(hi, lo))};
    if (own >= 0) {
        result.first = std::min(result.first, own);
        result.last = std::max(result.last, own);
    }
    return result;
}

std::int64_t FrequencyAxis::hz_at(double x) const {
    const long double span = static_cast<long double>(_hi) - _lo;
    const long double hz = _lo + std::clamp<long double>(x, 0.0L, _columns) * span / _columns;
    return std::clamp(static_cast<std::int64_t>(std::llround(hz)), _lo, _hi);
}

AxisTicks frequency_ticks(const FrequencyAxis& axis, int max_ticks) {
    AxisTicks ticks;
    if (max_ticks < 1) return ticks;
    const long double span = static_cast<long double>(axis.hi_hz()) - axis.lo_hz();
    // The smallest 1-2-5 spacing that keeps the count within max_ticks.
    std::int64_t spacing = 5'000'000'000'000'000'000LL;  // the widest 1-2-5 step in range
    std::int64_t decade = 1;
    for (int power = 0; power <= 18; ++power) {
        if (power > 0) decade *= 10;
        const auto fits = [&](int factor) {
            return span / (static_cast<long double>(decade) * factor) + 1 <= max_ticks;
        };
        const int factor = fits(1) ? 1 : fits(2) ? 2 : fits(5) ? 5 : 0;
        if (factor != 0) {
            spacing = decade * factor;
            break;
        }
    }
    ticks.spacing_hz = spacing;
    // First multiple of the spacing at or above lo (division truncates toward zero).
    std::int64_t hz = axis.lo_hz() / spacing * spacing;
    if (hz < axis.lo_hz() && __builtin_add_overflow(hz, spacing, &hz)) return ticks;
    while (hz <= axis.hi_hz() && static_cast<int>(ticks.hz.size()) < max_ticks) {
        ticks.hz.push_back(hz);
        if (__builtin_add_overflow(hz, spacing, &hz)) break;
    }
    return ticks;
}

std::string tick_label(std::int64_t hz, std::int64_t spacing_hz) {
    int decimals = 6;
    for (std::int64_t s = std::max<std::int64_t>(1, spacing_hz); s >= 10 && decimals > 3; s /= 10)
        --decimals;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(hz) / 1e6);
    return text;
}

std::uint32_t activity_colour(int raw) {
    struct Stop {
        int raw;
        int r, g, b;
    };
    // Dark blue for the floor (S1-S2), purple at S5, red-orange at S9, yellow at S9+30dB
    // and nearly white at the top: brightness only grows, so the legend reads as a scale.
    static constexpr std::array<Stop, 6> stops = {{
        {0, 0x0b, 0x16, 0x3a},
        {35, 0x1e, 0x3f, 0x9c},
        {69, 0x7b, 0x2f, 0xa0},
        {S9_RAW, 0xe0, 0x45, 0x2b},
        {181, 0xf8, 0xc6, 0x30},
        {SM_MAX_RAW, 0xff, 0xfb, 0xe8},
    }};
    const int r = clamp(raw, 0, SM_MAX_RAW);
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const Stop& a = stops[i - 1];
        const Stop& b = stops[i];
        if (r > b.raw) continue;
        const double t = static_cast<double>(r - a.raw) / (b.raw - a.raw);
        auto mix = [t](int x, int y) {
            return static_cast<std::uint32_t>(std::lround(x + (y - x) * t));
        };
        return mix(a.r, b.r) << 16 | mix(a.g, b.g) << 8 | mix(a.b, b.b);
    }
    return 0xfffbe8;
}

}  // namespace tidewell
