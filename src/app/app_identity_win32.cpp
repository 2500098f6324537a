#include <shobjidl.h>
#include <windows.h>

#include "app/app_identity.h"
#include "radio/win32_error.h"

namespace tidewell {

void set_app_user_model_id(std::string_view id) noexcept {
    try {
        const std::wstring wide = utf8_to_wide(id);
        [[maybe_unused]] const HRESULT ignored =
            ::SetCurrentProcessExplicitAppUserModelID(wide.c_str());
    } catch (...) {
        // Out of memory for a 32-character string: still not worth stopping the start.
    }
}

}  // namespace tidewell
