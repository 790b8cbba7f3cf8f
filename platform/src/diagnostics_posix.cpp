/*
 * Supplies the current thread's name and a stack trace for diagnostics.
 */
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <array>

#include "kovali/platform/diagnostics.hpp"

namespace kovali::platform {

std::string current_thread_name() {
    std::array<char, 64> name{};
    if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0 || name[0] == '\0') {
        return "<unnamed>";
    }
    return name.data();
}

void write_backtrace_to_stderr() {
    std::array<void*, 64> frames{};
    const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
    // Writes straight to the descriptor without malloc, unlike backtrace_symbols, so a damaged
    // heap matters less here.
    backtrace_symbols_fd(frames.data(), count, STDERR_FILENO);
}

}  // namespace kovali::platform
