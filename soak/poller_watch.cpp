#include "soak/poller_watch.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace tidewell::soak {

namespace {

// Threads that have not paused for this long have ended; their record can go.
constexpr double FORGET_AFTER_S = 300.0;

// A number of the calling thread that is never handed out again: the system reuses the
// ids of ended threads, which would join two pollers' lives into one.
std::uint64_t thread_serial() {
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t serial = next++;
    return serial;
}

// Two threads were alive together when their lives share a stretch of time, or when both
// are inside a pause right now. A poller that replaces another starts only after the old
// one has ended, so its first pause comes after the old one's last.
bool alive_together(const auto& a, const auto& b, double now) {
    const double a_end = a.pausing ? now : a.last;
    const double b_end = b.pausing ? now : b.last;
    return std::max(a.first, b.first) < std::min(a_end, b_end) || (a.pausing && b.pausing);
}

}  // namespace

PollerWatch::PollerWatch(std::shared_ptr<Clock> inner, double main_pause_s, double sm_pause_s)
    : _inner(std::move(inner)),
      _main_pause(main_pause_s),
      _sm_pause(sm_pause_s),
      _origin(_inner->now()) {}

bool PollerWatch::sleep_while(double seconds, const std::atomic<bool>& keep_running) {
    // The pollers pass their named pauses unchanged, so equality picks them out.
    const bool is_main = seconds == _main_pause;
    const bool is_sm = seconds == _sm_pause;
    if (!is_main && !is_sm) return _inner->sleep_while(seconds, keep_running);

    const Role role = is_main ? MAIN : SM;
    if (keep_running.load()) {
        if (is_main) {
            _last_poll_at = _inner->now();
            ++_polls;
        } else {
            ++_sm_reads;
        }
    }
    _note(role, true);
    const bool result = _inner->sleep_while(seconds, keep_running);
    _note(role, false);
    return result;
}

void PollerWatch::_note(Role role, bool entering) {
    std::lock_guard<std::mutex> guard(_mutex);
    const double now = _inner->now();
    const std::uint64_t self = thread_serial();
    auto& spans = _spans[role];

    std::erase_if(spans, [&](const Span& s) {
        return s.thread != self && !s.pausing && now - s.last > FORGET_AFTER_S;
    });
    auto it =
        std::find_if(spans.begin(), spans.end(), [&](const Span& s) { return s.thread == self; });
    if (it == spans.end()) {
        spans.push_back({self, now, now, false, false});
        it = spans.end() - 1;
    }
    it->last = now;
    it->pausing = entering;

    for (auto& other : spans) {
        if (other.thread == self || other.flagged || it->flagged) continue;
        if (!alive_together(*it, other, now)) continue;
        // Count the pair once, on the younger thread.
        Span& younger = other.first > it->first ? other : *it;
        younger.flagged = true;
        ++_overlaps;
        if (_first_overlap.empty()) {
            std::ostringstream note;
            note << std::fixed << std::setprecision(2) << (role == MAIN ? "main" : "S-meter")
                 << " pollers: one alive from " << other.first - _origin << " s to "
                 << other.last - _origin << " s, another from " << it->first - _origin << " s";
            _first_overlap = note.str();
        }
    }
}

std::string PollerWatch::first_overlap() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _first_overlap;
}

}  // namespace tidewell::soak
