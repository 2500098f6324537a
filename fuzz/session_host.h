// A session host for the sharing protocols' fuzz targets: a fixed radio (or none), every
// radio write finished at once in the order started, and the session's bytes collected.
// Feeding the same input whole or in pieces must give the same bytes back, since a
// client's reads may be cut anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "share/session.h"

namespace tidewell::fuzzing {

class SessionFuzzHost : public SessionHost {
  public:
    explicit SessionFuzzHost(bool radio_here) {
        if (!radio_here) return;
        RadioView v;
        v.hz_a = 14'074'000;
        v.hz_b = 7'074'000;
        v.mode_a = "DATA-U";
        v.mode_b = "LSB";
        v.power = 50;
        v.s_meter = 143;
        v.keyer_wpm = 20;
        _radio = v;
    }

    std::optional<RadioView> view() override { return _radio; }
    void submit(const RadioWrite&) override {
        check(!_pending, "a second write started before the first one finished");
        check(!closed, "a write started after the close");
        _pending = true;
    }
    void send(std::string_view bytes) override {
        check(!closed, "bytes sent after the close");
        sent.append(bytes);
    }
    void close() override { closed = true; }

    // Hands `bytes` to the session, then finishes whatever writes that started; each
    // second outcome is a refusal, so both paths are taken.
    void feed(ProtocolSession& session, std::string_view bytes) {
        session.receive(bytes);
        while (_pending) {
            _pending = false;
            session.write_finished(++_writes % 2 ? WriteOutcome::done()
                                                 : WriteOutcome::failed(ShareError::PttNotAllowed, "refused"));
        }
    }

    std::string sent;
    bool closed = false;

  private:
    std::optional<RadioView> _radio;
    bool _pending = false;
    std::uint64_t _writes = 0;
};

// Runs the session made by `make` over `input` whole and in pieces cut where `cuts`
// says (each byte of it a piece length), and checks both give the same bytes; returns them.
template <typename Make>
std::string same_whole_or_in_pieces(Make make, bool radio_here, std::string_view input, std::string_view cuts) {
    SessionFuzzHost whole_host(radio_here);
    auto whole = make(whole_host);
    whole_host.feed(*whole, input);

    SessionFuzzHost pieces_host(radio_here);
    auto pieces = make(pieces_host);
    std::size_t at = 0, cut = 0;
    while (at < input.size()) {
        const std::size_t n = cuts.empty() ? input.size() : 1 + static_cast<unsigned char>(cuts[cut++ % cuts.size()]);
        pieces_host.feed(*pieces, input.substr(at, n));
        at += n;
    }
    check(whole_host.sent == pieces_host.sent, "the replies depend on how the input was cut");
    check(whole_host.closed == pieces_host.closed, "the close depends on how the input was cut");
    return whole_host.sent;
}

}  // namespace tidewell::fuzzing
