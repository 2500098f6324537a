// The one state record and its publication. The station writes it from its own thread
// (every mutator below is for that thread alone); anyone reads a consistent copy, or
// subscribes and is called on the station thread after each publication.
//
// Accepted writes are laid over what the radio last told, field by field, until a
// reading that began after the write was done has come in: a snapshot drops every such
// write (whether it confirms the value or the radio refused it), a fast frequency read
// drops the write's frequency of that VFO. A reading that began before the write says
// nothing about it, so the write stays laid over it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cat/snapshot.h"
#include "station/radio_record.h"

namespace tidewell {

class RecordBoard {
  public:
    using Listener = std::function<void(const RadioRecord&)>;

    // The record as published last, writes laid over.
    RadioRecord current() const;

    // The listener is called on the station thread with every publication from now on;
    // it must return quickly (post to its own thread) and never wait for the station.
    std::uint64_t subscribe(Listener listener);
    // After this returns the listener is never called again, and no call of it is under
    // way (unless this is called from within a listener, on the station thread).
    void unsubscribe(std::uint64_t id);

    // --- the station thread only; each publishes and returns the new sequence ---------
    // A link was opened: what was known belongs to the old one.
    std::uint64_t link_up();
    std::uint64_t link_down();
    std::uint64_t link_lost(const std::string& error);
    std::uint64_t take_snapshot(const Snapshot& snap);
    std::uint64_t take_s_meter(int raw);
    // `read_started_at`: the link's clock just before the read went out.
    std::uint64_t take_frequency(Vfo vfo, std::int64_t hz, double read_started_at);
    // A write the radio took, done at `done_at` on the link's clock.
    std::uint64_t take_write(const RecordPatch& patch, double done_at);

  private:
    struct LaidWrite {
        RecordPatch patch;
        double done_at;
    };

    RadioRecord _view_locked() const;
    // Raises the sequence, and calls the listeners with the new record (outside _mutex).
    std::uint64_t _publish(std::unique_lock<std::mutex> held);

    mutable std::mutex _mutex;
    RadioRecord _told;               // what the radio last told, with the link state
    // The latest reading of a VFO's frequency alone (a fast read, or a snapshot's VFOs as
    // soon as it read them), so a snapshot that read its VFOs earlier does not undo it.
    struct FastRead {
        Vfo vfo;
        std::int64_t hz;
        double started_at;
    };
    std::optional<FastRead> _last_fast;
    std::vector<LaidWrite> _writes;  // oldest first, so a later write wins

    // Held while listeners are called, so unsubscribe() can wait for a call under way.
    std::mutex _delivery;
    std::atomic<std::thread::id> _delivering{};
    std::mutex _listeners_mutex;
    std::map<std::uint64_t, Listener> _listeners;
    std::uint64_t _next_listener = 1;
};

}  // namespace tidewell
