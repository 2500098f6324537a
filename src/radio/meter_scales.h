// The radio's meter scales: what a raw SM0 or RM reading stands for. The S-meter, the TX
// meter rows, the band scanner, the activity view and the sharing clients all read the
// same numbers, so they are written down once here.
#pragma once

#include <array>

namespace tidewell {

// S-meter: raw 0 is S0 and raw 124 is S9, nine S units sharing that span evenly; above
// S9 every 19 raw units are another 10 dB, up to the top of the scale at 255.
inline constexpr int SM_MAX_RAW = 255;
inline constexpr int S9_RAW = 124;
inline constexpr int SM_DB_STEP = 19;

// The raw reading of S unit n (0 to 9), rounded to the nearest whole reading.
constexpr int s_unit_raw(int n) { return (n * S9_RAW + 4) / 9; }
// The raw reading of S9 plus db decibels, for whole 10 dB steps.
constexpr int s9_plus_db_raw(int db) { return S9_RAW + SM_DB_STEP * db / 10; }

// S units as a continuous number: nine units share 0 to S9 evenly; above S9 the radio
// counts 10 dB per SM_DB_STEP and an S unit is 6 dB.
double s_units_from_raw(int raw);

// The raw readings the TX meter rows show as full scale.
inline constexpr int kPowerMeterFullScaleRaw = 170;  // 100 W
inline constexpr int kAlcMeterFullScaleRaw = 40;
inline constexpr int kSwrMeterFullScaleRaw = 60;
inline constexpr int kCompMeterFullScaleRaw = 300;

// The marks of the SWR row: the raw reading up to which the ratio is about `ratio`.
struct SwrMark {
    int raw;
    double ratio;
    const char* text;  // the ratio as the read-out writes it
};
inline constexpr std::array<SwrMark, 3> SWR_MARKS = {{
    {15, 1.5, "1.5"},
    {30, 2.0, "2"},
    {55, 3.0, "3"},
}};

// A reading as a percentage of its full scale: limited to 0..full_scale first, halves to
// even, at most 100; 0 for a scale that is not positive.
int meter_percent(int raw, int full_scale);

// Signal strength in dB relative to S9, as Hamlib's STRENGTH level counts it: 6 dB per
// S unit below S9 (raw 0 is S0, -54 dB) and the radio's 19 raw units per 10 dB above.
// Rounded to whole dB, halves to even.
int strength_db(int s_meter_raw);

// The S-meter in flrig's form: dB above S0 (S9 = 54), 0 to 100.
int smeter_percent(int s_meter_raw);

// Standing-wave ratio for a raw SWR meter reading: 1.0 at 0, then straight lines through
// the SWR marks, continuing at the last step's slope beyond 3:1.
double swr_ratio(int swr_raw);

// Output power in watts for a raw power meter reading (a 100 W radio).
int power_watts(int power_raw);

// The ALC meter as a fraction of the row's full scale, 0 to 1.
double alc_fraction(int alc_raw);

// The SWR meter as a percentage of the row's full scale (flrig's "swrmeter").
int swr_meter_percent(int swr_raw);

}  // namespace tidewell
