#include "activity/activity_axis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "radio/meter_scales.h"
#include "radio/radio_tables.h"

namespace tidewell {

FrequencyAxis::FrequencyAxis(std::int64_t lo_hz, std::int64_t hi_hz, int columns)
    : _lo(lo_hz), _hi(hi_hz), _columns(std::max(1, columns)) {
    if (_hi <= _lo) {
        // One hertz wide, downwards when lo is already the largest frequency there is.
        if (_lo < std::numeric_limits<std::int64_t>::max()) {
            _hi = _lo + 1;
        } else {
            _hi = _lo;
            _lo = _hi - 1;
        }
    }
    if (narrow()) _scale = static_cast<double>(_columns) / static_cast<double>(_hi - _lo);
}

namespace {
// Radio frequencies are far below this (2^38 Hz, some 275 GHz).
constexpr std::int64_t NARROW = std::int64_t{1} << 38;
}  // namespace

bool FrequencyAxis::narrow() const {
    return _lo > -NARROW && _hi < NARROW && _columns <= (1 << 20);
}

std::int64_t FrequencyAxis::scaled(std::int64_t offset, int unit) const {
    // offset < 2^40 and columns <= 2^20: every product stays below 2^61.
    const std::int64_t span = (_hi - _lo) * unit;
    const std::int64_t target = offset * _columns;
    auto column = static_cast<std::int64_t>(static_cast<double>(offset) / unit * _scale);
    if ((column + 1) * span <= target) {
        ++column;
    } else if (column * span > target) {
        --column;
    }
    return column;
}

namespace {

// Products of a frequency offset and a column count can pass 64 bits at the far ends of
// the range a frequency may take.
__extension__ typedef __int128 Wide;

// Column of a frequency given in half hertz, limited to the plot: exact integer arithmetic,
// since this runs for every reading of every sweep drawn.
int column_of_half_hz(const FrequencyAxis& axis, Wide half_hz) {
    const Wide narrow_limit = Wide{1} << 39;
    if (axis.narrow() && half_hz < narrow_limit && half_hz > -narrow_limit) {
        const std::int64_t lo = axis.lo_hz() * 2;
        const auto f = static_cast<std::int64_t>(half_hz);
        if (f <= lo) return 0;
        return static_cast<int>(std::min<std::int64_t>(axis.scaled(f - lo, 2), axis.columns() - 1));
    }
    const Wide lo = Wide{axis.lo_hz()} * 2;
    const Wide span = (Wide{axis.hi_hz()} - axis.lo_hz()) * 2;
    if (half_hz <= lo) return 0;
    const Wide column = (half_hz - lo) * axis.columns() / span;
    return static_cast<int>(std::min<Wide>(column, axis.columns() - 1));
}

}  // namespace

int FrequencyAxis::column_of(std::int64_t hz) const {
    if (hz < _lo || hz > _hi) return -1;
    if (narrow())
        return static_cast<int>(std::min<std::int64_t>(scaled(hz - _lo, 1), _columns - 1));
    const Wide column = (Wide{hz} - _lo) * _columns / (Wide{_hi} - _lo);
    return static_cast<int>(std::min<Wide>(column, _columns - 1));
}

double FrequencyAxis::x_of(std::int64_t hz) const {
    const long double span = static_cast<long double>(_hi) - _lo;
    return static_cast<double>((static_cast<long double>(hz) - _lo) * _columns / span);
}

ColumnSpan column_span(const FrequencyAxis& axis, std::int64_t hz, std::int64_t width_hz) {
    if (width_hz <= 1) {
        const int own = axis.column_of(hz);
        return own < 0 ? ColumnSpan{} : ColumnSpan{own, own};
    }
    // In half hertz, so half a step is whole: from hz - width/2 up to just short of
    // hz + width/2, where the next reading's part begins.
    const Wide low_edge = Wide{hz} * 2 - width_hz;
    const Wide high_edge = Wide{hz} * 2 + width_hz;
    if (high_edge <= Wide{axis.lo_hz()} * 2 || low_edge > Wide{axis.hi_hz()} * 2) return {};
    // hz's own column lies between the two, the columns growing with the frequency.
    return {column_of_half_hz(axis, low_edge), column_of_half_hz(axis, high_edge - 1)};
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

namespace {

std::array<std::uint32_t, SM_MAX_RAW + 1> make_colour_table() {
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
    std::array<std::uint32_t, SM_MAX_RAW + 1> table{};
    for (int r = 0; r <= SM_MAX_RAW; ++r) {
        std::size_t i = 1;
        while (r > stops[i].raw) ++i;
        const Stop& a = stops[i - 1];
        const Stop& b = stops[i];
        const double t = static_cast<double>(r - a.raw) / (b.raw - a.raw);
        auto mix = [t](int x, int y) {
            return static_cast<std::uint32_t>(std::lround(x + (y - x) * t));
        };
        table[static_cast<std::size_t>(r)] =
            mix(a.r, b.r) << 16 | mix(a.g, b.g) << 8 | mix(a.b, b.b);
    }
    return table;
}

}  // namespace

std::uint32_t activity_colour(int raw) {
    // Looked up for every pixel of the waterfall.
    static const auto table = make_colour_table();
    return table[static_cast<std::size_t>(clamp(raw, 0, SM_MAX_RAW))];
}

}  // namespace tidewell
