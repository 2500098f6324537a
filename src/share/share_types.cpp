/*
 * Builds the radio writes that sessions submit, and the texts that name a client. Each factory
 * fills in the kind and just the fields record_patch_for uses for it, leaving the rest at their
 * defaults. Values are stored unchecked, so range checks belong to the caller.
 */
#include "share/share_types.h"

namespace tidewell {

const char* protocol_name(ShareProtocol protocol) {
    // Any value other than Rigctld reads as XML-RPC.
    return protocol == ShareProtocol::Rigctld ? "rigctld" : "XML-RPC";
}

std::string ClientRef::label() const {
    return std::string(protocol_name(protocol)) + " client " + address;
}

RadioWrite RadioWrite::frequency(char vfo, std::int64_t hz) {
    RadioWrite w;
    w.kind = Kind::Frequency;
    w.vfo = vfo;
    w.hz = hz;
    return w;
}

RadioWrite RadioWrite::set_mode(char vfo, std::string mode) {
    RadioWrite w;
    w.kind = Kind::Mode;
    w.vfo = vfo;
    // The parameter is already the function's own copy, so moving it spares a second one.
    w.mode = std::move(mode);
    return w;
}

RadioWrite RadioWrite::active_vfo(char vfo) {
    RadioWrite w;
    w.kind = Kind::ActiveVfo;
    w.vfo = vfo;
    return w;
}

RadioWrite RadioWrite::split(bool on) {
    RadioWrite w;
    w.kind = Kind::Split;
    w.on = on;
    return w;
}

RadioWrite RadioWrite::set_power(int percent) {
    RadioWrite w;
    w.kind = Kind::Power;
    w.power = percent;
    return w;
}

RadioWrite RadioWrite::ptt(bool on) {
    RadioWrite w;
    w.kind = Kind::Ptt;
    w.on = on;
    return w;
}

}  // namespace tidewell
