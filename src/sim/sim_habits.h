// Habits of the real FTDX-10 that a program written from the manual's happy path does not
// expect: refusals that depend on the radio's state, the odd refused or slow answer, the
// FTDX-10's own form of the meter selection and a band change that takes its time. Each
// can be switched on alone; all are off in a new SimRadio, which then answers as it always
// has, so tests written against the plain radio keep their radio.
#pragma once

#include <cstdint>

namespace tidewell {

struct Habits {
    // "MG;" and "MGnnn;" are answered "?;" (and change nothing) while the active VFO is in
    // CW-U (3), CW-L (7), RTTY-L (6) or RTTY-U (9): the radio has no microphone gain there.
    bool mic_refused_in_cw_rtty = false;
    // "PCnnn;" above AM_POWER_LIMIT_W is answered "?;" while the active VFO is in AM (5) or
    // AM-N (D); reads of PC answer as usual.
    bool am_power_limit = false;
    // This share (percent) of reads, i.e. commands the radio answers with a value, is
    // answered "?;" instead, at random. Sets are never refused this way.
    double refuse_read_percent = 0.0;
    // This share (percent) of replies goes out LATE_REPLY_MS late, at random.
    double late_reply_percent = 0.0;
    // Seed of the random choices above and of where unsolicited auto-information lines
    // land. The S-meter jitter has a seed of its own, so switching habits on does not
    // change the readings.
    std::uint64_t seed = 1;
    // "MS{m}0;" selects the meter (0 COMP, 1 ALC, 2 PO, 3 SWR, 4 ID, 5 VDD) and "MS0{n};"
    // with n other than 0, the two-receiver FTDX-101 form, is refused. Without it the
    // radio takes both forms for COMP..SWR and reads back the older "MS0{n};".
    bool ftdx10_meter_select = false;
    // "BS{nn};" recalls the band stack BAND_RECALL_S after it is taken, overwriting a
    // frequency or mode sent meanwhile. Without it the recall is immediate.
    bool slow_band_recall = false;

    static constexpr int LATE_REPLY_MS = 300;
    static constexpr double BAND_RECALL_S = 0.5;
    static constexpr int AM_POWER_LIMIT_W = 25;

    // Every habit on, with 2 % refused reads and 2 % late replies.
    static Habits realistic();

    bool operator==(const Habits&) const = default;
};

inline Habits Habits::realistic() {
    Habits habits;
    habits.mic_refused_in_cw_rtty = true;
    habits.am_power_limit = true;
    habits.refuse_read_percent = 2.0;
    habits.late_reply_percent = 2.0;
    habits.ftdx10_meter_select = true;
    habits.slow_band_recall = true;
    return habits;
}

}  // namespace tidewell
