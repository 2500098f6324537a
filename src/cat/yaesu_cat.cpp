// The transport half of YaesuCAT: connecting, one locked exchange per command, finding
// the command's own reply, the write recovery, tries again of a read, and the traffic hook.
#include "cat/yaesu_cat.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string>

#include "radio/quoted_reply.h"

namespace tidewell {

namespace {

constexpr double SETTLE_AFTER_OPEN = 0.2;
constexpr double WAIT_BEFORE_RETRY = 0.15;

// The reply's prefix: what a read command's answer begins with, the command itself.
std::string_view own_prefix(std::string_view sent, std::string_view given) {
    if (!given.empty()) return given;
    return sent.ends_with(';') ? sent.substr(0, sent.size() - 1) : sent;
}

}  // namespace

YaesuCAT::YaesuCAT() : YaesuCAT(open_system_port, steady_clock()) {}

YaesuCAT::YaesuCAT(PortOpener opener, std::shared_ptr<Clock> clock)
    : _opener(std::move(opener)), _clock(std::move(clock)) {}

YaesuCAT::~YaesuCAT() {
    disconnect();
}

bool YaesuCAT::is_connected() const {
    return _connected.load();
}

void YaesuCAT::connect(const std::string& port, int baud, bool rts) {
    if (!_opener) throw SerialSupportMissingError();
    {
        // A new link, perhaps to a radio in another mode: every read gets all its tries,
        // and the keyer speed is read afresh.
        std::lock_guard<std::mutex> memory(_memory_mutex);
        _refused_reads.clear();
        _keyer_wpm.reset();
        _keyer_tried_at.reset();
    }
    std::lock_guard<std::mutex> guard(_lock);
    _close_locked();
    _ser = _opener(port, baud);  // an opening error leaves the link disconnected
    _connected.store(_ser && _ser->is_open());
    if (!_ser) return;
    try {
        _ser->set_rts(rts);
    } catch (const std::exception&) {
        // Some adapters and pseudo-terminals have no RTS line; the radio does not need it.
    }
    _clock->sleep(SETTLE_AFTER_OPEN);
    _flush_locked();
}

void YaesuCAT::disconnect() {
    // Refuse new exchanges before waiting for the lock: busy workers would otherwise keep
    // taking it back between their commands and hold the closing thread off for seconds.
    _connected.store(false);
    std::lock_guard<std::mutex> guard(_lock);
    _close_locked();
}

void YaesuCAT::flush_buffers() {
    std::lock_guard<std::mutex> guard(_lock);
    _flush_locked();
}

void YaesuCAT::_close_locked() noexcept {
    _connected.store(false);
    if (!_ser) return;
    _ser->close();
    _ser.reset();
}

void YaesuCAT::_flush_locked() noexcept {
    if (!_ser || !_ser->is_open()) return;
    try {
        _ser->discard_input();
        _ser->discard_output();
    } catch (const std::exception&) {
        // Stale bytes are dropped again before every exchange anyway.
    }
}

void YaesuCAT::_write_with_recovery(std::string_view bytes) {
    try {
        _ser->write_and_drain(bytes);
        return;
    } catch (const PermissionDeniedError&) {
        // The radio's USB driver now and then refuses a write after a disturbance;
        // clearing both sides and one retry is enough to get it going again.
    }
    try {
        _ser->discard_output();
        _ser->discard_input();
    } catch (const std::exception&) {
    }
    _clock->sleep(WAIT_BEFORE_RETRY);
    _ser->write_and_drain(bytes);
}

std::string YaesuCAT::query(std::string_view command, bool expect_reply, double delay) {
    if (!expect_reply) {
        write_only(command);
        return std::string();
    }
    return exchange(command, delay).text;
}

// The command with exactly one ";" at its end.
std::string YaesuCAT::_framed(std::string_view command) const {
    if (!is_connected()) throw NotConnectedError();
    std::string sent(command);
    if (!sent.ends_with(';')) sent.push_back(';');
    return sent;
}

void YaesuCAT::_send_locked(const std::string& sent, bool keep_pending) {
    // Outside connect, the flag is false with a port held only while a disconnect waits
    // for the lock: step aside for it.
    if (!_ser || !_ser->is_open() || !_connected.load()) {
        _connected.store(false);
        throw NotConnectedError();
    }
    try {
        // Late answers to earlier commands are not this one's.
        if (!keep_pending) _ser->discard_input();
    } catch (const std::exception&) {
    }
    _write_with_recovery(sent);
}

void YaesuCAT::write_only(std::string_view command) {
    const std::string sent = _framed(command);
    std::lock_guard<std::mutex> guard(_lock);
    _send_locked(sent);
    _last_write_at.store(_clock->now());
    // Under the lock, so the log shows write-only commands in wire order.
    if (const TrafficHook hook = _current_hook()) hook(sent, std::string());
}

YaesuCAT::Reply YaesuCAT::exchange(std::string_view command, double delay,
                                   std::string_view reply_prefix) {
    return _counted_exchange(command, delay, reply_prefix, ExchangeWay{});
}

YaesuCAT::Reply YaesuCAT::_counted_exchange(std::string_view command, double delay,
                                            std::string_view reply_prefix, ExchangeWay way) {
    std::size_t foreign = 0;
    Reply reply = _exchange(command, delay, reply_prefix, way, foreign);
    {
        std::lock_guard<std::mutex> guard(_stats_mutex);
        ++_stats.exchanges;
        if (reply.late) ++_stats.late;
        if (reply.status == ReplyScan::Status::Refused) ++_stats.refused;
        if (reply.status == ReplyScan::Status::Pending) ++_stats.unanswered;
        _stats.foreign_lines += foreign;
    }
    return reply;
}

YaesuCAT::Reply YaesuCAT::_exchange(std::string_view command, double delay,
                                    std::string_view reply_prefix, ExchangeWay way,
                                    std::size_t& foreign) {
    const std::string sent = _framed(command);
    const std::string prefix(own_prefix(sent, reply_prefix));

    Reply reply;
    {
        std::lock_guard<std::mutex> guard(_lock);
        _send_locked(sent, way.keep_pending);
        _clock->sleep(delay);
        std::string raw = _ser->read_available();
        ReplyScan scan = scan_reply(raw, prefix);
        // The delay paces the exchange; a reply still on its way after it is worth the
        // rest of the port's read time-out before it counts as missing.
        const double give_up = _clock->now() + READ_TIMEOUT_S;
        // (Half a step of slack, so the last read is not lost to rounding of the clock.)
        while (way.await_late && scan.status == ReplyScan::Status::Pending &&
               _clock->now() < give_up - READ_POLL_S / 2) {
            _clock->sleep(READ_POLL_S);
            raw += _ser->read_available();
            scan = scan_reply(raw, prefix);
            reply.late = scan.status != ReplyScan::Status::Pending;
        }
        reply.text = std::move(scan.text);
        reply.status = scan.status;
        foreign = scan.foreign_lines;
        reply.arrived = std::move(scan.arrived);
    }
    // The log shows what came instead of a missing reply; a refused setting's "?;" is
    // shown as the radio sent it, while a read's "?;" is removed from its text.
    std::string logged = reply.status == ReplyScan::Status::Answered ? reply.text : reply.arrived;
    if (!way.await_late && reply.status == ReplyScan::Status::Refused) logged = "?;";
    if (const TrafficHook hook = _current_hook()) hook(sent, logged);
    return reply;
}

void YaesuCAT::write_checked(std::string_view command) {
    // A set has no answer of its own: only a "?;" within the reply delay says anything,
    // so nothing is awaited beyond it.
    std::size_t foreign = 0;
    const Reply reply = _exchange(command, DEFAULT_DELAY, "?", {.await_late = false}, foreign);
    if (reply.status != ReplyScan::Status::Refused) return;
    {
        std::lock_guard<std::mutex> guard(_stats_mutex);
        ++_stats.refused_sets;
    }
    std::string shown(command);
    if (!shown.ends_with(';')) shown.push_back(';');
    throw RadioRefusedError("The radio refused " + shown + " in its present mode.");
}

void YaesuCAT::read_reply(std::string_view command,
                          const std::function<void(const std::string&)>& take, double delay,
                          std::string_view reply_prefix) {
    const int tries = _refusal_expected(command) ? 1 : READ_TRIES;
    for (int attempt = 1;; ++attempt) {
        // A later try keeps what came in since the one before: the answer that try missed
        // may be on its way, and it is this read's own.
        const Reply reply =
            _counted_exchange(command, delay, reply_prefix, {.keep_pending = attempt > 1});
        const bool last = attempt >= tries;
        const bool refused = reply.status == ReplyScan::Status::Refused;
        if (reply.status == ReplyScan::Status::Answered || last) {
            try {
                take(reply.text);
                _note_refusal(command, false);
                return;
            } catch (const Error& error) {
                if (last && refused) {
                    _note_refusal(command, true);
                    throw RadioRefusedError(error.what());
                }
                if (last) throw;
            }
        }
        {
            std::lock_guard<std::mutex> guard(_stats_mutex);
            ++_stats.retries;
        }
        _clock->sleep(RETRY_PAUSE_S);
    }
}

bool YaesuCAT::_refusal_expected(std::string_view command) const {
    std::lock_guard<std::mutex> guard(_memory_mutex);
    return std::find(_refused_reads.begin(), _refused_reads.end(), command) != _refused_reads.end();
}

void YaesuCAT::_note_refusal(std::string_view command, bool refused) {
    std::lock_guard<std::mutex> guard(_memory_mutex);
    const auto found = std::find(_refused_reads.begin(), _refused_reads.end(), command);
    if (refused && found == _refused_reads.end()) _refused_reads.emplace_back(command);
    if (!refused && found != _refused_reads.end()) _refused_reads.erase(found);
}

YaesuCAT::Stats YaesuCAT::stats() const {
    std::lock_guard<std::mutex> guard(_stats_mutex);
    return _stats;
}

std::int64_t YaesuCAT::parse_int_suffix(std::string_view reply, std::string_view prefix) {
    if (!reply.starts_with(prefix) || !reply.ends_with(';')) {
        throw UnexpectedReplyError("Unexpected reply for " + std::string(prefix) + ": " +
                                   quoted_reply(reply));
    }
    // The prefix may itself end with ";" (reply "FA;" for prefix "FA;"): no number then.
    const std::string_view body =
        reply.size() > prefix.size() ? reply.substr(prefix.size(), reply.size() - prefix.size() - 1)
                                     : std::string_view();
    std::string_view text = trim_blanks(body);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    const bool all_digits =
        !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!all_digits) {
        throw NumberFormatError("No whole number in reply for " + std::string(prefix) + ": " +
                                quoted_reply(reply));
    }
    const std::string digits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (err != std::errc() || end != digits.data() + digits.size()) {
        throw NumberFormatError("Number out of range in reply for " + std::string(prefix) + ": " +
                                quoted_reply(reply));
    }
    return value;
}

std::string YaesuCAT::get_id() {
    std::string id;
    try {
        read_reply("ID", [&](const std::string& reply) {
            id = reply;  // kept whole when it is not of the form
            if (!reply.starts_with("ID") || !reply.ends_with(';')) {
                throw UnexpectedReplyError("no identity in the reply");
            }
            id = reply.substr(2, reply.size() - 3);
        });
    } catch (const UnexpectedReplyError&) {
        // An empty reply tells the caller the radio did not answer.
    }
    return id;
}

void YaesuCAT::power_off() {
    write_only("PS0");
}

void YaesuCAT::set_cat_log_callback(TrafficHook hook) {
    std::lock_guard<std::mutex> guard(_hook_mutex);
    _cat_log_callback = std::move(hook);
}

YaesuCAT::TrafficHook YaesuCAT::_current_hook() const {
    std::lock_guard<std::mutex> guard(_hook_mutex);
    return _cat_log_callback;
}

}  // namespace tidewell
