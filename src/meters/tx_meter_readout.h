// What the TX meter rows show: the peak held over a transmission and for a while after
// it, and the read-out text of each row. No Qt; the panel only copies the results into
// its bars and labels.
#pragma once

#include <string>

namespace tidewell {

struct TxReadings {
    int power = 0;
    int alc = 0;
    int swr = 0;
    int comp = 0;
};

// The highest readings of the current (or last) transmission and the wall-clock time of
// the last transmitting snapshot.
struct TxPeak {
    static constexpr double HOLD_S = 2.0;

    TxReadings peak;
    double ts = 0.0;

    // One snapshot: while transmitting the peaks climb; once receiving for more than
    // HOLD_S they drop to zero.
    void update(bool transmitting, const TxReadings& readings, double now);
};

// A reading limited to 0..maximum, the value its bar shows.
int tx_shown_value(int reading, int maximum);

// Read-outs for already limited values.
std::string power_readout(int shown, int maximum);
std::string alc_readout(int shown, int maximum);
std::string swr_readout(int shown);
std::string comp_readout(int shown, int maximum);

}  // namespace tidewell
