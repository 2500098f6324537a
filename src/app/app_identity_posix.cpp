#include "app/app_identity.h"

namespace tidewell {

void set_app_user_model_id(std::string_view) noexcept {
    // No such notion outside Windows: desktop files name the program there.
}

}  // namespace tidewell
