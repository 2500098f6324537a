// The process's identity towards the desktop shell. On Windows the explicit application
// user-model ID groups the program's windows and pinned shortcut under one taskbar button
// with its own icon; other systems have no such call. One source file per platform.
#pragma once

#include <string_view>

namespace tidewell {

// Sets the ID on Windows; does nothing elsewhere. A failure is ignored: the taskbar then
// groups the program the way it would by default, which is no reason to tell the operator.
void set_app_user_model_id(std::string_view id) noexcept;

}  // namespace tidewell
