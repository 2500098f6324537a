#include <stdlib.h>
#include <time.h>

#include "support/environment.h"

namespace tidewell::testing {

void set_environment_variable(const char* name, const char* value) {
    ::_putenv_s(name, value);
}

void unset_environment_variable(const char* name) {
    ::_putenv_s(name, "");  // an empty value removes the variable
}

void reread_time_zone() {
    ::_tzset();
}

}  // namespace tidewell::testing
