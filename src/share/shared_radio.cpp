/*
 * Client writes enter through submit(), which checks them, updates the PTT hold and queues a job;
 * the worker in _run() takes one job at a time, lets _execute() turn it into CAT commands, and
 * reports through the job's callback. Reads skip the queue and come straight from the station's
 * record. The queue, the holder, the keying time, the owed unkey and the stop flag are shared
 * under _mutex, while log lines and `done` callbacks run after it is released. A hold starts when
 * a keying is accepted, gets its time once the radio took it, and ends by an unkey, a lost link, a
 * failed keying or a snapshot that reads unkeyed.
 */
#include "share/shared_radio.h"

#include <exception>
#include <string>

#include "radio/errors.h"
#include "radio/radio_tables.h"

namespace tidewell {

namespace {

const char* const kLogPrefix = "Radio sharing: ";

// True just for PTT with `on` false. Such a write is exempt from the queue limit and is still sent
// during shutdown.
bool is_unkey(const RadioWrite& write) {
    return write.kind == RadioWrite::Kind::Ptt && !write.on;
}

// Shared by submit(), when the record gives no view, and _execute(), when the link turns out to be
// closed, so a client gets the same answer either way.
WriteOutcome away() {
    return WriteOutcome::failed(ShareError::RadioAway,
                                "Radio is not available (not connected, or reconnecting).");
}

}  // namespace

SharedRadio::SharedRadio(Clock& clock, ReadRecord read_record, LogSink log, RunWrite run_write)
    : _clock(clock),
      _read_record(std::move(read_record)),
      _log_sink(std::move(log)),
      _run_write(std::move(run_write)) {
    // Started in the constructor body, once the callbacks, the mutex and the queue that _run()
    // uses all exist.
    _worker = std::thread([this] { _run(); });
}

SharedRadio::~SharedRadio() { shutdown(); }

std::optional<RadioView> SharedRadio::view() const { return client_view_of(_read_record()); }

// Checks that depend on the write alone come first and need no lock. A refusal runs `done` on the
// caller's thread before submit() returns.
void SharedRadio::submit(const ClientRef& client, const RadioWrite& write, Done done) {
    const auto refuse = [&](ShareError error, std::string message) {
        done(WriteOutcome::failed(error, std::move(message)));
    };
    // Both limits are themselves accepted.
    if (write.kind == RadioWrite::Kind::Frequency &&
        (write.hz < kRadioMinHz || write.hz > kRadioMaxHz)) {
        return refuse(ShareError::BadArgument, "Frequency " + std::to_string(write.hz) +
                                                   " Hz is outside the radio's range");
    }
    // _execute() dereferences mode_to_code() without testing it, and relies on unknown names being
    // turned away here.
    if (write.kind == RadioWrite::Kind::Mode && !mode_to_code(write.mode)) {
        return refuse(ShareError::BadArgument, "The radio has no mode " + write.mode);
    }
    if ((write.kind == RadioWrite::Kind::Frequency || write.kind == RadioWrite::Kind::Mode ||
         write.kind == RadioWrite::Kind::ActiveVfo) &&
        write.vfo != 'A' && write.vfo != 'B') {
        return refuse(ShareError::BadArgument, "VFO must be A or B");
    }

    std::string log_line;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Tested under the same lock that guards the queue, so no job can slip in after the worker
        // has seen stopping with an empty queue and returned.
        if (_stopping) {
            // Unlocked before `done` runs: the mutex is not recursive, and a callback that calls
            // back into this object would deadlock.
            lock.unlock();
            return refuse(ShareError::ShuttingDown, "Tidewell is closing");
        }
        // An unkey while nobody holds PTT is no release, but it is still queued below and sent as
        // a plain MOX off.
        const bool releases = is_unkey(write) && _holder;
        // This calls the record reader with _mutex held, so that reader must not call back into a
        // method here that locks.
        if (!view()) {
            if (releases) {
                // Unkeying is always accepted: it cannot go out now, so it is owed.
                log_line = kLogPrefix + std::string("PTT off from ") + client.label() +
                           " while the radio is away; MOX off will be sent when it is back";
                _holder.reset();
                _keyed_at.reset();
                // Kept as a flag, not as a job; link_up() turns it into one. The client is still
                // answered with RadioAway.
                _unkey_owed = true;
            }
            lock.unlock();
            if (!log_line.empty()) _log(log_line);
            return done(away());
        }
        // With 64 jobs waiting, a further frequency change gets Busy, while an unkey is queued as
        // the 65th.
        if (_jobs.size() >= kMaxQueuedWrites && !is_unkey(write)) {
            lock.unlock();
            return refuse(ShareError::Busy, "Too many changes are waiting for the radio");
        }
        if (write.kind == RadioWrite::Kind::Ptt && write.on) {
            std::optional<std::string> refusal;
            if (!_allow_ptt) {
                refusal = "PTT from clients is not allowed (\"Allow PTT from clients\" is off)";
            } else if (_holder && _holder->id != client.id) {
                refusal = "PTT is held by " + _holder->label();
            }
            if (refusal) {
                const ShareError error = _allow_ptt ? ShareError::PttHeld : ShareError::PttNotAllowed;
                lock.unlock();
                _log(kLogPrefix + std::string("PTT refused for ") + client.label() + " — " + *refusal);
                return refuse(error, *refusal);
            }
            // PTT is claimed on acceptance, before the radio is keyed, so a second client asking
            // in the meantime is already refused.
            _holder = client;
            // Without a keying time, snapshot_applied() leaves the hold alone until the worker
            // reports that this keying went out.
            _keyed_at.reset();
            log_line = kLogPrefix + std::string("PTT on from ") + client.label();
        } else if (releases) {
            // An unkey from a client other than the holder ends the hold too; only the log line
            // differs.
            if (_holder->id == client.id) {
                log_line = kLogPrefix + std::string("PTT off from ") + client.label();
            } else {
                log_line = kLogPrefix + std::string("PTT off from ") + client.label() +
                           " (held by " + _holder->label() + ")";
            }
            _holder.reset();
            _keyed_at.reset();
        }
        // `done` is moved away here, so each path that refuses has to return before this line.
        Job job{write, client, std::move(done)};
        // An unkey never waits behind other changes.
        if (is_unkey(write)) {
            _jobs.push_front(std::move(job));
        } else {
            _jobs.push_back(std::move(job));
        }
    }
    _wake.notify_one();
    if (!log_line.empty()) _log(log_line);
}

void SharedRadio::set_allow_ptt(bool allowed) {
    std::optional<ClientRef> released;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        _allow_ptt = allowed;
        if (!allowed && _holder && !_stopping) {
            // Copied first, because _queue_unkey_locked() clears the holder and the log line still
            // needs its name.
            released = _holder;
            _queue_unkey_locked();
        }
    }
    _wake.notify_one();
    if (released) {
        _log(kLogPrefix + std::string("radio unkeyed — PTT from clients is no longer allowed (held by ") +
             released->label() + ")");
    }
}

bool SharedRadio::allow_ptt() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _allow_ptt;
}

std::optional<std::uint64_t> SharedRadio::ptt_holder() const {
    std::lock_guard<std::mutex> guard(_mutex);
    if (!_holder) return std::nullopt;
    return _holder->id;
}

void SharedRadio::release_ptt(const ClientRef& client, const std::string& why) {
    {
        std::lock_guard<std::mutex> guard(_mutex);
        // The id must match, so a departing client cannot end a hold that belongs to another.
        // After shutdown() began, its own unkey covers the holder.
        if (!_holder || _holder->id != client.id || _stopping) return;
        _queue_unkey_locked();
    }
    _wake.notify_one();
    _log(kLogPrefix + std::string("radio unkeyed — ") + client.label() + " " + why);
}

void SharedRadio::release_any_ptt(const std::string& why) {
    std::optional<ClientRef> released;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        if (!_holder || _stopping) return;
        released = _holder;
        _queue_unkey_locked();
    }
    _wake.notify_one();
    _log(kLogPrefix + std::string("radio unkeyed — ") + why + " (held by " + released->label() + ")");
}

void SharedRadio::link_up() {
    {
        std::lock_guard<std::mutex> guard(_mutex);
        if (!_unkey_owed || _stopping) return;
        _unkey_owed = false;
        // No client and no callback marks an unkey of the program's own; _run() then reports a
        // failure only in the log.
        _jobs.push_front(Job{RadioWrite::ptt(false), std::nullopt, nullptr});
    }
    _wake.notify_one();
    _log(kLogPrefix + std::string("sending the MOX off owed since the link was lost"));
}

void SharedRadio::link_lost() {
    std::optional<ClientRef> released;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        if (!_holder) return;
        released = _holder;
        _holder.reset();
        _keyed_at.reset();
        _unkey_owed = true;
    }
    _log(kLogPrefix + std::string("PTT of ") + released->label() +
         " released — radio link lost; MOX off will be sent when it is back");
}

void SharedRadio::snapshot_applied(const Snapshot& snap) {
    std::optional<ClientRef> released;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        // Only a snapshot begun at or after the keying counts. Keyed at 50.0, one begun at 49.7
        // that reads unkeyed is ignored, while one begun at 50.1 ends the hold. Nothing is queued,
        // as the radio already reads unkeyed.
        if (!_holder || !_keyed_at || snap.mox || *_keyed_at > snap.read_started_at) return;
        released = _holder;
        _holder.reset();
        _keyed_at.reset();
    }
    _log(kLogPrefix + std::string("PTT hold of ") + released->label() +
         " ended — the radio reads unkeyed");
}

void SharedRadio::shutdown() {
    {
        std::lock_guard<std::mutex> guard(_mutex);
        if (_stopping) {
            // Already stopped (or stopping on another thread, which joins).
        } else {
            _stopping = true;
            // Queued in the same locked step that sets _stopping, so the worker finds this job
            // before it can see an empty queue and leave.
            if (_holder) _queue_unkey_locked();
        }
    }
    _wake.notify_one();
    // A thread cannot join itself, so a call from a callback on the worker skips the join.
    if (_worker.joinable() && _worker.get_id() != std::this_thread::get_id()) _worker.join();
}

// The caller holds _mutex, and must wake the worker after releasing it.
void SharedRadio::_queue_unkey_locked() {
    _holder.reset();
    _keyed_at.reset();
    _jobs.push_front(Job{RadioWrite::ptt(false), std::nullopt, nullptr});
}

void SharedRadio::_run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty()) return;  // stopping, nothing left
            job = std::move(_jobs.front());
            _jobs.pop_front();
            // While stopping, only unkeys still go to the radio; other jobs are answered with
            // ShuttingDown, so their callbacks run too.
            if (_stopping && !is_unkey(job.write)) {
                lock.unlock();
                if (job.done) job.done(WriteOutcome::failed(ShareError::ShuttingDown, "Tidewell is closing"));
                continue;
            }
        }
        // Runs without the lock, so other threads can submit or release while the radio is busy.
        const WriteOutcome outcome = _execute(job.write);
        if (job.write.kind == RadioWrite::Kind::Ptt && job.write.on && job.client) {
            std::lock_guard<std::mutex> guard(_mutex);
            // The hold may have ended or changed hands during the exchange, so it is checked again
            // before it is touched.
            if (_holder && _holder->id == job.client->id) {
                if (outcome.ok()) {
                    // Taken after the exchange returned, so a snapshot begun while the keying was
                    // under way cannot end the hold.
                    _keyed_at = _clock.now();
                } else {
                    _holder.reset();  // the keying never reached the radio
                }
            }
        }
        if (!outcome.ok() && job.client && job.write.kind == RadioWrite::Kind::Ptt) {
            _log(kLogPrefix + std::string("PTT ") + (job.write.on ? "on" : "off") + " from " +
                 job.client->label() + " failed: " + outcome.message);
        }
        if (!outcome.ok() && !job.client && is_unkey(job.write)) {
            _log(kLogPrefix + std::string("MOX off failed: ") + outcome.message);
        }
        if (job.done) job.done(outcome);
    }
}

WriteOutcome SharedRadio::_execute(const RadioWrite& write) {
    // The mode command addresses the radio's main side (the active VFO) or its sub side
    // (the other one), not VFO A or B.
    const auto now = view();
    // Read at execution, not at submit, since an earlier job in the queue may have switched the
    // active VFO.
    const char active = now ? now->active : 'A';
    try {
        _run_write(write, [&write, active](YaesuCAT& link) {
            switch (write.kind) {
                case RadioWrite::Kind::Frequency:
                    if (write.vfo == 'B') {
                        link.set_vfo_b(write.hz);
                    } else {
                        link.set_vfo_a(write.hz);
                    }
                    break;
                case RadioWrite::Kind::Mode:
                    // With B active, a mode for B goes through set_mode() with "B", and a mode for
                    // A is sent as "MD1" plus the mode's code.
                    if (write.vfo == active) {
                        link.set_mode(write.mode, std::string(1, active));
                    } else {
                        link.write_only("MD1" + std::string(1, *mode_to_code(write.mode)));
                    }
                    break;
                case RadioWrite::Kind::ActiveVfo:
                    link.set_active_vfo(std::string(1, write.vfo));
                    break;
                case RadioWrite::Kind::Split:
                    link.set_split(write.on);
                    break;
                case RadioWrite::Kind::Power:
                    link.set_power(write.power);
                    break;
                case RadioWrite::Kind::Ptt:
                    link.set_mox(write.on);
                    break;
            }
        });
    } catch (const NotConnectedError&) {
        // Link failures become outcomes here; an exception leaving the worker's function would
        // terminate the program.
        return away();
    } catch (const std::exception& error) {
        return WriteOutcome::failed(ShareError::RadioFailed, error.what());
    }
    return WriteOutcome::done();
}

void SharedRadio::_log(const std::string& line) const {
    if (_log_sink) _log_sink(line);
}

}  // namespace tidewell
