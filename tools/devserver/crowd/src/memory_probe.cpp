#include "memory_probe.hpp"

#include <fstream>
#include <string>

#include <unistd.h>

namespace crowd {

std::optional<std::uint64_t> resident_bytes(pid_t pid) {
    // statm: total program size, then the resident pages.
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(statm >> size >> resident))
        return std::nullopt;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace crowd
