#include <windows.h>

#include <array>
#include <cstdio>

#include "kovali/platform/diagnostics.hpp"

namespace kovali::platform {

std::string current_thread_name() {
    // Thread descriptions exist only on newer Windows; the fatal-error text needs no more.
    return "<unnamed>";
}

void write_backtrace_to_stderr() {
    std::array<void*, 64> frames{};
    const USHORT count =
        CaptureStackBackTrace(0, static_cast<DWORD>(frames.size()), frames.data(), nullptr);
    for (USHORT i = 0; i < count; ++i)
        std::fprintf(stderr, "  %2u: %p\n", i, frames[i]);
}

}  // namespace kovali::platform
