#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace client_core {

// The ids of `previous` that `current` no longer holds, in the iteration order of `previous`.
[[nodiscard]] std::vector<std::uint32_t> removed(const std::unordered_set<std::uint32_t>& previous,
                                                 const std::unordered_set<std::uint32_t>& current);

}  // namespace client_core
