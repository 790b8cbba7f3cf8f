#pragma once

#include <string>

namespace kovali::platform {

// The calling thread's name, or "<unnamed>".
std::string current_thread_name();

// Writes the calling thread's stack to standard error, one frame a line (best effort).
void write_backtrace_to_stderr();

}  // namespace kovali::platform
