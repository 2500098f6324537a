/*
 * Counts a session's requests and keeps a short printable copy of the latest.
 */
#include "share/session.h"

namespace tidewell {

void ProtocolSession::note_request(std::string_view text) {
    constexpr std::size_t kShown = 40;
    ++_requests;
    _last_command.clear();
    for (const char c : text) {
        // Forty bytes fit whole; a forty-first adds the ellipsis instead.
        if (_last_command.size() >= kShown) {
            _last_command += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        _last_command += (byte >= 0x20 && byte < 0x7f) ? c : '?';
    }
}

}  // namespace tidewell
