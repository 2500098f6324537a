// The careful whole-radio reading behind the initial readout, apart from the window so
// its retries and pauses can be checked on their own.
#pragma once

#include <atomic>

#include "cat/clock.h"
#include "cat/snapshot.h"
#include "cat/yaesu_cat.h"

namespace tidewell {

// Up to four attempts: paced at 0.12 s, paced at 0.18 s, fast, fast; the first that
// succeeds is returned. Every failed attempt is followed by a 0.2 s pause on `clock`.
// When all fail, the last attempt's error is thrown. Once `keep_going` reads false, the
// pause ends at once and no further attempt starts. `between_reads` runs between two
// reads of every attempt; what it throws as StationStoppedError ends the readout at once.
Snapshot query_snapshot_with_retries(YaesuCAT& link, Clock& clock,
                                     const std::atomic<bool>& keep_going,
                                     const YaesuCAT::ReadBoundary& between_reads = {});

}  // namespace tidewell
