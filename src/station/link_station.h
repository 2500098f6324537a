// The station (LinkStation; the simulated radio's Station is a station it hears): the one
// owner of the link to the radio and the only code that talks to the port, on one thread
// of its own. Everything else hands it work and hears back by a completion called on the
// station thread (callers post it on to their own thread; nobody ever waits for the
// radio). Between the work it polls the radio and keeps the one state record (RecordBoard). The rules it keeps are written down in README.md next to this file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cat/yaesu_cat.h"
#include "station/record_board.h"
#include "station/work_item.h"
#include "station/work_queue.h"

namespace tidewell {

class LinkStation {
  public:
    // The poll cycle, in seconds of the link's clock.
    static constexpr double SNAPSHOT_PAUSE_S = 0.8;    // from one snapshot's end to the next
    // Between snapshots the S-meter is read every 0.15 s, and the active VFO's frequency
    // as often in the gaps it leaves, so a turn of the radio's knob shows within a few
    // tenths of a second.
    static constexpr double S_METER_INTERVAL_S = 0.15;
    static constexpr double FREQUENCY_INTERVAL_S = 0.15;
    // Inside a snapshot every extra read stretches the snapshot cycle: one fast read at
    // most between two of its reads, the S-meter first, each kind this long after its
    // last read ended. The snapshot's own reading of the VFOs counts as a frequency read.
    static constexpr double IN_SNAPSHOT_PAUSE_S = 0.5;
    // An action's refresh snapshot holds the operator's next action anyway, and queued
    // actions leave no gaps for the S-meter: inside it the S-meter keeps closer to its
    // pace between snapshots.
    static constexpr double IN_REFRESH_S_METER_PAUSE_S = 0.2;
    // Client work and jobs yield to a poll overdue by this much, so a flood of client writes
    // or a scan cannot starve the record that everyone reads. The operator's work never
    // yields.
    static constexpr double POLL_OVERDUE_S = 0.3;

    // Called once when polling found the link gone (polling has stopped), with why.
    using LinkLostListener = std::function<void(const std::string& error)>;

    // The station owns the link, so nothing else can reach the port, and the link lives
    // exactly as long as the thread that uses it. The link may be handed over open. The
    // thread starts at once.
    explicit LinkStation(std::unique_ptr<YaesuCAT> link);
    // stop() without unkeying. Never on the station thread (from a completion or listener).
    ~LinkStation();
    LinkStation(const LinkStation&) = delete;
    LinkStation& operator=(const LinkStation&) = delete;

    // --- work ----------------------------------------------------------------------------
    // Queues `work` in its class; `done` gets its outcome. A write names the fields it
    // changes in `patch`, laid over the record once it succeeded. After stop(), `done` is
    // called at once, on this thread, with StationStoppedError.
    void submit(WorkClass work_class, Work work, Completion done = {}, RecordPatch patch = {});
    // A read (or any work with a result): `done` gets the value, or nothing on failure.
    template <typename T>
    void submit_read(WorkClass work_class, std::function<T(YaesuCAT&)> read,
                     std::function<void(std::optional<T>, const WorkOutcome&)> done);
    // For a worker thread that keeps its own pace (the scanner, the sharing servers): runs
    // `work` as one unit and waits for it. Throws what the work threw, and
    // StationStoppedError when the station stops first. Never from the UI thread, which
    // must not wait for the radio, nor from the station thread, which would wait for
    // itself (std::logic_error).
    void run_and_wait(WorkClass work_class, Work work, RecordPatch patch = {});
    // Unkeying ("MX0"), urgent: ahead of everything, and inside a running snapshot at its
    // next read boundary.
    void unkey(Completion done = {});
    // From work running on the station thread only: a whole snapshot read now, inside
    // that work's unit (an action's refresh). Only unkeying and the fast reads come
    // between its reads; it is published like the poll's own and the next poll snapshot
    // waits its pause after it. Throws what the reads throw, and StationStoppedError when
    // the station stops meanwhile.
    Snapshot refresh_snapshot();
    // From work running on the station thread only: the read boundary refresh_snapshot()
    // uses, for other long readings inside one unit (the initial readout). Only unkeying
    // and the fast reads come between their reads; it throws StationStoppedError when the
    // station stops meanwhile.
    YaesuCAT::ReadBoundary unit_read_boundary();
    // From work running on the station thread only: publishes a snapshot the work read
    // itself (the initial readout), as the poll publishes its own.
    void publish_snapshot(const Snapshot& snap);
    // From work running on the station thread only: lays a write the radio just took over
    // the record at once, as submit() lays `patch`, for units that go on after the write
    // (an action's refresh) or must not lay it when they fail. Returns the sequence of the
    // record that first shows it (0 for an empty patch).
    std::uint64_t lay_write(const RecordPatch& patch);
    // How long the oldest work not yet started has waited (0 when none waits), for the
    // window's "waiting for the radio…" while it grows beyond a moment.
    double longest_wait_s() const;
    // Opening and closing the link are the operator's work like any other. Disconnecting
    // stops polling first, quietly. `once_open` runs in the same unit right after the port
    // opened (the identity probe and what a new link needs before anyone else speaks).
    void connect(std::string port, int baud, bool rts = true, Completion done = {},
                 Work once_open = {});
    void disconnect(Completion done = {});

    // --- polling ----------------------------------------------------------------------
    void start_polling();
    void stop_polling();
    bool polling() const { return _polling.load(); }
    void set_link_lost_listener(LinkLostListener listener);

    // --- the record ---------------------------------------------------------------------
    RadioRecord record() const { return _board.current(); }
    // See RecordBoard: listeners are called on the station thread after each publication.
    std::uint64_t subscribe(RecordBoard::Listener listener) {
        return _board.subscribe(std::move(listener));
    }
    void unsubscribe(std::uint64_t id) { _board.unsubscribe(id); }

    // --- shutdown -----------------------------------------------------------------------
    // From any thread. Runs the urgent work already queued (and
    // `unkey_first`, when given, ahead of it), fails all other pending work with
    // StationStoppedError, and joins the thread. A running snapshot is abandoned at its
    // next read boundary; a running work item is let finish. Safe to call twice. Called on
    // the station thread itself, it only asks; the owner's stop() or destructor joins.
    void stop(Work unkey_first = {});
    bool stopping() const { return _stopping.load(); }

    // The class of the work the calling thread is running for a station right now, if
    // any: the link's traffic hooks tell the operator's exchanges from the polls by it.
    static std::optional<WorkClass> current_work_class();

  private:
    struct SnapshotAbandoned {};

    void _run();
    void _finish();
    void _run_item(WorkItem& item);
    void _fail_stopped(WorkItem& item) const;
    bool _quiet_now();
    // The lowest class that may run now: Job, or Operator while a poll is overdue.
    WorkClass _lowest_class_now() const;

    // The poll cycle (poll_cycle.cpp).
    void _poll_step();
    void _poll_snapshot();
    void _at_read_boundary(const Snapshot& so_far);
    void _at_refresh_boundary(const Snapshot& so_far);
    void _fast_reads_at_boundary(const Snapshot& so_far, double s_meter_pause);
    void _read_s_meter(double interval, double pause);
    void _read_frequency(double interval, double pause);
    void _report_link_lost(const std::string& error);

    std::unique_ptr<YaesuCAT> _link;
    Clock& _clock;
    RecordBoard _board;

    mutable std::mutex _mutex;  // guards _queue and _listener
    std::condition_variable _wake;
    WorkQueue _queue;
    LinkLostListener _listener;

    std::atomic<bool> _stopping{false};
    std::atomic<bool> _polling{false};
    // True while the station may sleep out a poll pause: cleared by anything that needs it
    // awake (work, stop, a polling change).
    std::atomic<bool> _quiet{false};

    // Station thread only.
    double _next_snapshot_at = 0.0;
    double _next_s_meter_at = 0.0;
    double _next_frequency_at = 0.0;
    bool _snapshot_frequency_taken = false;  // the running snapshot's VFOs are published
    bool _job_ran_at_last_boundary = false;  // a job item ran at the snapshot's last boundary
    std::uint64_t _operator_units = 0;       // operator work items run so far
    std::uint64_t _link_generation = 0;  // raised by every connect and disconnect

    std::atomic<std::thread::id> _thread_id{};
    std::mutex _join_mutex;
    std::thread _thread;  // started last, once everything above is ready
};

template <typename T>
void LinkStation::submit_read(WorkClass work_class, std::function<T(YaesuCAT&)> read,
                          std::function<void(std::optional<T>, const WorkOutcome&)> done) {
    auto value = std::make_shared<std::optional<T>>();
    submit(
        work_class, [value, read = std::move(read)](YaesuCAT& link) { *value = read(link); },
        [value, done = std::move(done)](const WorkOutcome& outcome) {
            if (done) done(std::move(*value), outcome);
        });
}

}  // namespace tidewell
