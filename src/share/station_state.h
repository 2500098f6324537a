// The station state: the radio's latest known state, in one small thread-safe object that the
// sharing servers, the window and later views read. It holds the latest snapshot and
// S-meter reading and, laid over them, the client writes not yet confirmed by a snapshot,
// so a client that sets a frequency and reads it back sees its own value at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "cat/clock.h"
#include "cat/snapshot.h"
#include "share/radio_view.h"
#include "share/share_types.h"

namespace tidewell {

class StationState {
public:
    // A write laid over the snapshot is dropped after this long even when nothing settles
    // it, so a lost completion can never pin a stale value.
    static constexpr double kPendingLimitS = 30.0;

    explicit StationState(Clock& clock);

    // The link is (re)opened or lost: what was known is forgotten until a snapshot read
    // on the new link arrives.
    void link_up();
    void link_lost();

    // A snapshot was applied. Writes that finished before it began reading are in it (or
    // the radio refused them): they stop being laid over it.
    void update_snapshot(const Snapshot& snap);
    void update_s_meter(int raw);

    // Nothing while the radio is away (no snapshot since the link came up).
    std::optional<RadioView> view() const;

    // A client write about to be sent: laid over the snapshot from now on. Returns its
    // ticket for settled().
    std::uint64_t expect(const RadioWrite& write);
    // The write reached the radio (ok) or failed (dropped at once).
    void settled(std::uint64_t ticket, bool ok);

private:
    struct Pending {
        std::uint64_t ticket;
        RadioWrite write;
        double accepted_at;
        std::optional<double> done_at;
    };

    static void apply(RadioView& view, const RadioWrite& write);
    void _expire_locked(double now);

    Clock& _clock;
    mutable std::mutex _mutex;
    std::optional<RadioView> _known;
    std::vector<Pending> _pending;
    std::uint64_t _next_ticket = 1;
};

}  // namespace tidewell
