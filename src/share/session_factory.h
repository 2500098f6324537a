// The session for a protocol.
#pragma once

#include <memory>

#include "share/session.h"
#include "share/share_types.h"

namespace tidewell {

std::unique_ptr<ProtocolSession> make_session(ShareProtocol protocol, SessionHost& host);

}  // namespace tidewell
