// The answer to rigctld's "\dump_state": what Hamlib's network client learns about the
// radio when it opens (protocol version 1: the fixed lines, then settings, then "done").
#pragma once

#include <string>

namespace tidewell {

const std::string& rigctld_dump_state();

}  // namespace tidewell
