#pragma once

// The resident memory of another process on this machine, read from /proc.

#include <cstdint>
#include <optional>

#include <sys/types.h>

namespace crowd {

// The resident set of process `pid` in bytes; none when it cannot be read (the process ended).
std::optional<std::uint64_t> resident_bytes(pid_t pid);

}  // namespace crowd
