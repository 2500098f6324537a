// The radio's raw meter readings in the units sharing clients expect.
#pragma once

namespace tidewell {

// The raw readings the TX meter panel shows as full scale.
inline constexpr int kPowerMeterFullScaleRaw = 170;  // 100 W
inline constexpr int kAlcMeterFullScaleRaw = 40;
inline constexpr int kSwrMeterFullScaleRaw = 60;

// Signal strength in dB relative to S9, as Hamlib's STRENGTH level counts it: 6 dB per
// S unit below S9 (raw 0 is S0, -54 dB) and the radio's 19 raw units per 10 dB above.
// Rounded to whole dB, halves to even.
int strength_db(int s_meter_raw);

// The S-meter in flrig's form: dB above S0 (S9 = 54), 0 to 100.
int smeter_percent(int s_meter_raw);

// Standing-wave ratio for a raw SWR meter reading: 1.0 at 0, then straight lines through
// the same marks the TX meter panel shows (15 ≈ 1.5, 30 ≈ 2, 55 ≈ 3), continuing at the
// last step's slope beyond 3:1.
double swr_ratio(int swr_raw);

// Output power in watts for a raw power meter reading (a 100 W radio).
int power_watts(int power_raw);

// The ALC meter as a fraction of the panel's full scale, 0 to 1.
double alc_fraction(int alc_raw);

// The SWR meter as a percentage of the panel's full scale (flrig's "swrmeter").
int swr_meter_percent(int swr_raw);

}  // namespace tidewell
