// What other parts of the window may ask of the target section (the frequency, band and
// mode the operator sends to the radio) without knowing the section: the memories' recall,
// the quick-mode buttons and a click on the band activity picture all end in its Set
// buttons, with their messages and the target lock.
#pragma once

#include <cstdint>
#include <functional>

namespace tidewell {

class TargetActions {
  public:
    virtual ~TargetActions() = default;
    // "Set All": the target's band, frequency and mode to the radio. `then` runs on the UI
    // thread once the outcome is shown (at once without a link).
    virtual void set_all(std::function<void()> then = {}) = 0;
    // "Set Freq" for `hz` on the active VFO.
    virtual void set_freq(std::int64_t hz) = 0;
    // "Set Mode" with the target's mode, keeping the frequency; `then` as for set_all.
    virtual void set_mode(std::function<void()> then = {}) = 0;
};

// Stands in while the window has no target section (while it is being built, and in tests
// of other sections alone): nothing is sent, and `then` still runs.
class NoTargetSection final : public TargetActions {
  public:
    void set_all(std::function<void()> then = {}) override {
        if (then) then();
    }
    void set_freq(std::int64_t /*hz*/) override {}
    void set_mode(std::function<void()> then = {}) override {
        if (then) then();
    }
};

}  // namespace tidewell
