/*
 * Sends the poll reads at a fixed pace without waiting for their replies, and sorts each reply by
 * when it came. Every read sent joins the list in flight; listen collects bytes during a slot,
 * attribute matches complete lines to waiting reads, and expire removes those that waited too
 * long. A read leaves the list exactly once, so after a finished run the refused, on-time, late
 * and missing counts add up to the reads. Foreign lines belong to no read and stand outside that
 * sum.
 */
#include "catcheck/poll_count.h"

#include <algorithm>
#include <cstdio>

#include "catcheck/reply_parse.h"
#include "radio/quoted_reply.h"

namespace tidewell::catcheck {

namespace {

// Good for one run, because run moves the result out. _flight stays in sending order, which the
// oldest and newest rules of attribute depend on.
class Poller {
  public:
    explicit Poller(Session& session) : _session(session), _link(session.link()) {}

    PollRun run(double seconds) {
        const double start = _link.clock().now();
        if (const std::string before = _link.take(); !before.empty()) {
            _session.note("arrived before the poll began: " + quoted_raw(before));
        }
        // The time is looked at only between cycles. A cycle takes about 21 × 0.06 + 0.8 = 2.06 s,
        // so 20 s gives ten: the tenth starts at about 18.5 s and the poll ends near 20.6 s.
        while (_link.clock().now() - start < seconds || _run.counts.cycles == 0) {
            for (std::string_view head : POLL_READS) {
                _link.check_stop();
                const std::string command = with_semicolon(head);
                _link.write(command);
                // Raised before the read is recorded, so the read's slot equals _slot only while
                // its own 60 ms last. That equality is what attribute calls on time.
                ++_slot;
                _flight.push_back({std::string(head), _link.clock().now(), _link.elapsed(), _slot});
                ++_run.counts.reads;
                std::string raw;
                listen(POLL_PACE, &raw);
                if (_run.counts.cycles == 0) _run.first_cycle.emplace_back(command, raw);
            }
            ++_slot;  // the pause is a slot of its own: what comes in it is late
            listen(POLL_PAUSE, nullptr);
            ++_run.counts.cycles;
        }
        while (!_flight.empty()) listen(CheckLink::READ_STEP * 10, nullptr);
        // The loop above ends because expire drops whatever stays unanswered. The move is spelled
        // out since a member is not moved by a plain return.
        return std::move(_run);
    }

  private:
    // sent is for measuring how long a reply took; at is the time shown in the report. They count
    // from different starting points and must not be mixed.
    struct InFlight {
        std::string head;
        double sent;  // on the clock
        double at;    // since the check began
        int slot;
    };

    void listen(double duration, std::string* raw) {
        Clock& clock = _link.clock();
        const double start = clock.now();
        for (;;) {
            const std::string bytes = _link.take();
            const double now = clock.now();
            if (raw) *raw += bytes;
            // Lines are matched before expire runs, so a reply picked up just as its read passes
            // the limit still counts as late, not missing.
            for (const std::string& line : _lines.feed(bytes)) attribute(line, now, bytes);
            expire(now);
            const double left = duration - (now - start);
            // The tolerance absorbs floating-point remainders that would otherwise cost another
            // round with a sleep of almost nothing.
            if (left <= 1e-9) break;
            clock.sleep(std::min(CheckLink::READ_STEP, left));
        }
    }

    // A refusal carries no name: it goes to the newest read still waiting, which is the
    // one just sent whenever the radio refuses at once. A named line goes to the oldest
    // waiting read of its name, since the radio answers in order.
    // `bytes` is the read that completed the line, kept with anything unusual.
    void attribute(const std::string& line, double now, const std::string& bytes) {
        auto target = _flight.end();
        if (line == "?;") {
            if (!_flight.empty()) target = std::prev(_flight.end());
        } else {
            // No head in POLL_READS is the beginning of another, so a line can fit the reads of
            // one name only.
            target = std::find_if(_flight.begin(), _flight.end(), [&](const InFlight& read) {
                return line.size() > read.head.size() && line.starts_with(read.head);
            });
        }
        PollCounts& counts = _run.counts;
        const double at = _link.elapsed();
        const std::string raw = " (raw bytes " + quoted_raw(bytes) + ")";
        if (target == _flight.end()) {
            ++counts.foreign;
            _run.events.push_back({at, "a line that answers none of the reads in flight: " +
                                           quoted_reply(line) + raw});
            return;
        }
        const std::string sent = target->head + ";";
        const double took = now - target->sent;
        if (line == "?;") {
            // A refusal counts as refused in whatever slot it comes; it is not also counted as
            // late.
            ++counts.refused;
            _run.events.push_back({target->at, sent + " answered '?;'" + raw});
        } else if (target->slot == _slot) {
            ++counts.on_time;
        } else {
            ++counts.late;
            counts.latest = std::max(counts.latest, took);
            _run.events.push_back({target->at, sent + " answered only after " +
                                                   seconds_text(took) + ": " +
                                                   quoted_reply(line) + raw});
        }
        _flight.erase(target);
    }

    // A read exactly at the limit is kept. If its reply comes after removal and no read of that
    // name is waiting, that line is foreign, so one reply after 1.2 s can add one missing and one
    // foreign.
    void expire(double now) {
        for (auto it = _flight.begin(); it != _flight.end();) {
            if (now - it->sent <= POLL_LATE_LIMIT) {
                ++it;
                continue;
            }
            ++_run.counts.missing;
            _run.events.push_back({it->at, it->head + "; had no reply within " +
                                               seconds_text(POLL_LATE_LIMIT)});
            it = _flight.erase(it);
        }
    }

    Session& _session;
    CheckLink& _link;
    LineBuffer _lines;
    std::vector<InFlight> _flight;
    PollRun _run;
    int _slot = 0;
};

std::string percent(int share, int whole) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", whole > 0 ? 100.0 * share / whole : 0.0);
    return buf;
}

}  // namespace

PollRun run_poll(Session& session, double seconds) {
    return Poller(session).run(seconds);
}

std::string poll_verdict(const PollCounts& c) {
    std::string text = std::to_string(c.reads) + " reads in " + std::to_string(c.cycles) +
                       " cycles: " + std::to_string(c.refused) + " answered \"?;\" (" +
                       percent(c.refused, c.reads) + "), " + std::to_string(c.late) + " late (" +
                       percent(c.late, c.reads);
    if (c.late > 0) text += ", the latest after " + seconds_text(c.latest);
    text += "), " + std::to_string(c.missing) + " missing, " + std::to_string(c.foreign) +
            " foreign " + (c.foreign == 1 ? "line" : "lines") + "; " +
            std::to_string(c.on_time) + " on time";
    return text;
}

}  // namespace tidewell::catcheck
