/*
 * Returns the calling process's id as an unsigned 32-bit number.
 */
#include "kovali/platform/process_id.hpp"

#include <unistd.h>

namespace kovali::platform {

std::uint32_t process_id() {
    return static_cast<std::uint32_t>(getpid());
}

}  // namespace kovali::platform
