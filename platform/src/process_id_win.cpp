/*
 * Returns the calling process's id, already 32 bits on Windows.
 */
#include "kovali/platform/process_id.hpp"

#include <windows.h>

namespace kovali::platform {

std::uint32_t process_id() {
    return GetCurrentProcessId();
}

}  // namespace kovali::platform
