// Changing the test process's environment the same way on every system (one source file
// per platform).
#pragma once

namespace tidewell::testing {

void set_environment_variable(const char* name, const char* value);
void unset_environment_variable(const char* name);

// Makes the C library read TZ again.
void reread_time_zone();

}  // namespace tidewell::testing
