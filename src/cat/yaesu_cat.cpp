// The transport half of YaesuCAT: connecting, one locked exchange per command, reply
// cleaning, the write recovery and the traffic hook.
#include "cat/yaesu_cat.h"

#include <charconv>
#include <exception>
#include <string>

#include "cat/quoted_reply.h"

namespace tidewell {

namespace {

constexpr double SETTLE_AFTER_OPEN = 0.2;
constexpr double WAIT_BEFORE_RETRY = 0.15;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
           (c >= 0x1c && c <= 0x1f);
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// ASCII only, blanks trimmed, and any "?;" (command rejected) answers at the front
// removed: they belong to this or an earlier command, never to the value asked for.
std::string clean_reply(const std::string& raw) {
    std::string ascii;
    ascii.reserve(raw.size());
    for (char c : raw) {
        if (static_cast<unsigned char>(c) < 0x80) ascii.push_back(c);
    }
    std::string_view text = trim_blanks(ascii);
    while (text.starts_with("?;")) {
        text.remove_prefix(2);
        while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    }
    return std::string(text);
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
    if (!is_connected()) throw NotConnectedError();
    std::string sent(command);
    if (!sent.ends_with(';')) sent.push_back(';');

    std::string raw;
    {
        std::lock_guard<std::mutex> guard(_lock);
        // Outside connect, the flag is false with a port held only while a disconnect
        // waits for the lock: step aside for it.
        if (!_ser || !_ser->is_open() || !_connected.load()) {
            _connected.store(false);
            throw NotConnectedError();
        }
        try {
            _ser->discard_input();  // late answers to earlier commands are not our reply
        } catch (const std::exception&) {
        }
        _write_with_recovery(sent);
        if (!expect_reply) {
            // Under the lock, so the log shows write-only commands in wire order.
            if (const TrafficHook hook = _current_hook()) hook(sent, std::string());
            return std::string();
        }
        _clock->sleep(delay);
        raw = _ser->read_available();
    }

    std::string reply = clean_reply(raw);
    if (const TrafficHook hook = _current_hook()) hook(sent, reply);
    return reply;
}

void YaesuCAT::write_only(std::string_view command) {
    query(command, false);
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
    const std::string reply = query("ID");
    if (reply.starts_with("ID") && reply.ends_with(';')) {
        return reply.substr(2, reply.size() - 3);
    }
    return reply;  // an empty reply tells the caller the radio did not answer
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
