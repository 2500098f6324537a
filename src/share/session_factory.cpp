/*
 * Picks the session class for a protocol. The rigctld session keeps a reference to the host, so
 * the host must outlive it.
 */
#include "share/session_factory.h"

#include "share/rigctld/rigctld_session.h"
#include "share/xmlrpc/xmlrpc_session.h"

namespace tidewell {

std::unique_ptr<ProtocolSession> make_session(ShareProtocol protocol, SessionHost& host) {
    switch (protocol) {
        case ShareProtocol::Rigctld:
            break;
        case ShareProtocol::XmlRpc:
            return std::make_unique<XmlRpcSession>(host);
    }
    // Standing after the switch, this also serves a value outside the enum.
    return std::make_unique<RigctldSession>(host);
}

}  // namespace tidewell
