#pragma once

#include <cstdint>

namespace kovali::platform {

// The operating system's id of the current process.
std::uint32_t process_id();

}  // namespace kovali::platform
