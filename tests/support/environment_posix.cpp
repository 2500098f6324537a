/*
 * Each helper is one direct call into the POSIX C library.
 */
#include <stdlib.h>
#include <time.h>

#include "support/environment.h"

namespace tidewell::testing {

// The 1 lets setenv replace a value already set.
void set_environment_variable(const char* name, const char* value) {
    ::setenv(name, value, 1);
}

void unset_environment_variable(const char* name) {
    ::unsetenv(name);
}

void reread_time_zone() {
    ::tzset();
}

}  // namespace tidewell::testing
