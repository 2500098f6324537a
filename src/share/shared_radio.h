// The shared radio: the one way sharing clients reach the radio. Reads come from the
// station's record (no radio traffic); writes wait in one queue and a worker thread hands
// each, as an operation of the CAT command set, to the owner of the link (`RunWrite`: the
// window's station, which runs it as one unit between its own work and polls and lays it
// over the record once the radio took it). It also keeps the PTT rules: refused until the
// operator allows it, one client at a time, unkeying always accepted, and the radio
// unkeyed whenever the client that keyed it goes away.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cat/clock.h"
#include "cat/snapshot.h"
#include "cat/yaesu_cat.h"
#include "share/radio_view.h"
#include "share/share_types.h"
#include "station/radio_record.h"

namespace tidewell {

// What a protocol session may ask of the radio (the shared radio, or a fake in tests).
class RadioAccess {
public:
    using Done = std::function<void(const WriteOutcome&)>;

    virtual ~RadioAccess() = default;
    // Nothing while the radio is away.
    virtual std::optional<RadioView> view() const = 0;
    // `done` runs exactly once: on the worker thread once the radio has it, or from
    // within submit() when the write is refused at once.
    virtual void submit(const ClientRef& client, const RadioWrite& write, Done done) = 0;
};

class SharedRadio : public RadioAccess {
public:
    // Any thread; a consistent copy of the station's record, writes laid over.
    using ReadRecord = std::function<RadioRecord()>;
    // Any thread; must not block (the window's log posts it).
    using LogSink = std::function<void(const std::string& line)>;

    // Runs `exchange`, the commands of `write`, on the link as a unit and returns once it
    // ran; throws what the exchange threw. The owner of the link ranks unkeying ahead of
    // everything else and may lay the write over what it knows of the radio.
    using RunWrite = std::function<void(const RadioWrite& write,
                                        const std::function<void(YaesuCAT&)>& exchange)>;

    static constexpr std::size_t kMaxQueuedWrites = 64;

    // `clock` is the link's: it tells a snapshot read after a keying from one read before.
    SharedRadio(Clock& clock, ReadRecord read_record, LogSink log, RunWrite run_write);
    ~SharedRadio() override;

    SharedRadio(const SharedRadio&) = delete;
    SharedRadio& operator=(const SharedRadio&) = delete;

    std::optional<RadioView> view() const override;
    void submit(const ClientRef& client, const RadioWrite& write, Done done) override;

    void set_allow_ptt(bool allowed);
    bool allow_ptt() const;
    // The client that holds PTT, if any.
    std::optional<std::uint64_t> ptt_holder() const;

    // The holding client went away or fell silent: the radio is unkeyed, and the log says
    // "radio unkeyed — {client} {why}". Nothing happens for a client that holds nothing.
    void release_ptt(const ClientRef& client, const std::string& why);
    // Unkeys for a reason of the program's own ("rigctld server switched off"), whoever
    // holds PTT.
    void release_any_ptt(const std::string& why);

    // The link opened: an unkey owed since a loss goes out first.
    void link_up();
    // The link was lost: a hold ends, and MOX off is owed for when the link is back.
    void link_lost();
    // A snapshot was applied: a hold ends once the radio reads unkeyed (the TX time-out
    // or the operator cut it).
    void snapshot_applied(const Snapshot& snap);

    // Takes no more writes; unkeys if a client holds PTT; drops every other waiting write
    // with ShuttingDown; ends the worker. Each exchange is bounded by the link's own
    // time-outs, so this never hangs.
    void shutdown();

private:
    struct Job {
        RadioWrite write;
        std::optional<ClientRef> client;
        Done done;
    };

    void _run();
    WriteOutcome _execute(const RadioWrite& write);
    void _queue_unkey_locked();
    void _log(const std::string& line) const;

    Clock& _clock;
    ReadRecord _read_record;
    LogSink _log_sink;
    RunWrite _run_write;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    bool _allow_ptt = false;
    std::optional<ClientRef> _holder;
    // When the holder's keying reached the radio (link clock), to tell a snapshot that
    // can show it from one read before it.
    std::optional<double> _keyed_at;
    bool _unkey_owed = false;
    std::thread _worker;
};

}  // namespace tidewell
