// An operator action as the station runs it: the work on the link and, in the same unit,
// the snapshot that refreshes the window after it, so nothing else reaches the radio in
// between. The outcome comes back to the UI thread; the window never waits for the radio.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cat/snapshot.h"
#include "cat/yaesu_cat.h"

namespace tidewell {

// When the refresh snapshot is read after the work.
enum class Refresh {
    Never,
    Always,     // also after a failure: the window shows what the radio did take
    OnSuccess,  // a failed action leaves the displays as they were
};

struct ActionOutcome {
    std::string error;                 // empty when the work succeeded
    std::optional<Snapshot> snapshot;  // the refresh, when asked for and read
    bool ok() const { return error.empty(); }
};

// Station thread: the action's exchanges; throws on failure.
using ActionWork = std::function<void(YaesuCAT&)>;
// UI thread: what the window makes of the outcome.
using ActionFinish = std::function<void(const ActionOutcome&)>;

}  // namespace tidewell
