/*
 * Refuses commands by prefix, and turns a reply into one or two timed emissions: doubled first,
 * then wrapped once in stray bytes, then split.
 */
#include "sim/sim_faults.h"

namespace tidewell {

bool Faults::refuses(std::string_view command) const {
    if (error_all) return true;
    for (const auto& prefix : error_commands) {
        if (!prefix.empty() && command.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

std::vector<Emission> shape_reply(const Faults& faults, const std::string& reply) {
    if (reply.empty()) return {};
    std::string body = faults.doubled ? reply + reply : reply;
    body = faults.stray_before + body + faults.stray_after;

    const double late = faults.late_ms / 1000.0;
    if (faults.split_ms <= 0 || body.size() < 2) return {{late, body}};
    // An odd byte goes to the second half: "SM0123;" becomes "SM0" and "123;".
    const std::size_t half = body.size() / 2;
    const double rest = (faults.late_ms + faults.split_ms) / 1000.0;
    return {{late, body.substr(0, half)}, {rest, body.substr(half), true}};
}

}  // namespace tidewell
