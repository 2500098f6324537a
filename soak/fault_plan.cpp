/*
 * Draws faults and their timings from one seeded generator. next_fault picks a kind and _single
 * turns it into the lines that start and end it; a combined fault is two such results joined. The
 * hold and pause lengths use the same generator, so a seed repeats a run only when the calls come
 * in the same order.
 */
#include "soak/fault_plan.h"

#include <algorithm>
#include <array>

namespace tidewell::soak {

namespace {

// The reply-shaping faults can be combined; the cable and the power switch stand alone.
enum Kind {
    SILENT,
    ERROR_ALL,
    ERROR_ONE,
    STRAY,
    SPLIT,
    DOUBLE,
    LATE,
    RM6_ZERO,
    MOX,
    PTT,
    CABLE,
    POWER,
    COMBINED,
    KIND_COUNT
};

// Relies on the enum's order: the kinds from 0 through RM6_ZERO, eight in all, are the ones a
// combined fault draws from.
constexpr int COMBINABLE = RM6_ZERO + 1;  // SILENT .. RM6_ZERO

// Commands of a fast snapshot (and the S-meter read) that a radio may refuse on its own.
constexpr std::array<const char*, 9> REFUSABLE = {"FA", "FB",  "MD0", "VS", "SM0",
                                                  "TX", "AG0", "PC",  "RM"};

}  // namespace

FaultPlan::FaultPlan(std::uint64_t seed, double interval_s)
    : _random(seed), _interval_s(interval_s) {}

int FaultPlan::_between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(_random);
}

Fault FaultPlan::next_fault() {
    // Both bounds are inclusive, hence the minus one; KIND_COUNT has to stay last in the enum.
    const int kind = _between(0, KIND_COUNT - 1);
    if (kind != COMBINED) return _single(kind);
    const int first = _between(0, COMBINABLE - 1);
    // Drawn from one value fewer and moved up past first, so the two kinds always differ and the
    // others stay equally likely: with first 3, a draw of 3 becomes 4 and a draw of 2 stays 2.
    int second = _between(0, COMBINABLE - 2);
    if (second >= first) ++second;
    Fault a = _single(first), b = _single(second);
    a.name += " + " + b.name;
    a.start.insert(a.start.end(), b.start.begin(), b.start.end());
    a.end.insert(a.end.end(), b.end.begin(), b.end.end());
    return a;
}

Fault FaultPlan::_single(int kind) {
    switch (kind) {
        case SILENT:
            return {"silent", {"silent on"}, {"silent off"}};
        case ERROR_ALL:
            return {"?; to everything", {"error all"}, {"error off"}};
        case ERROR_ONE: {
            const std::string command = REFUSABLE[static_cast<std::size_t>(
                _between(0, static_cast<int>(REFUSABLE.size()) - 1))];
            return {"?; to " + command, {"error " + command}, {"error off"}};
        }
        case STRAY:
            return {"stray bytes", {"stray on"}, {"stray off"}};
        case SPLIT: {
            const std::string ms = std::to_string(_between(20, 400));
            return {"replies split", {"split " + ms}, {"split off"}};
        }
        case DOUBLE:
            return {"replies doubled", {"double on"}, {"double off"}};
        case LATE: {
            const std::string ms = std::to_string(_between(20, 1500));
            return {"replies late", {"late " + ms}, {"late 0"}};
        }
        case RM6_ZERO:
            return {"RM6 reads 0", {"rm6zero on"}, {"rm6zero off"}};
        case MOX:
            return {"MOX keyed", {"mox on"}, {"mox off"}};
        case PTT:
            return {"PTT keyed", {"ptt on"}, {"ptt off"}};
        case CABLE:
            return {"cable pulled", {"hangup"}, {"return"}};
        case POWER:
        default:
            return {"power off", {"power off"}, {"power on"}};
    }
}

double FaultPlan::hold_s() {
    // The floor of 2.0 keeps the upper bound above 1.0 for short intervals: 0.3 gives 1 to 2
    // seconds, 30 gives 1 to 60.
    const double longest = std::max(2.0, 2.0 * _interval_s);
    return std::uniform_real_distribution<double>(1.0, longest)(_random);
}

double FaultPlan::pause_s() {
    return std::uniform_real_distribution<double>(0.5 * _interval_s, 1.5 * _interval_s)(_random);
}

}  // namespace tidewell::soak
