/*
 * Lists ids in previous that current lacks, in no defined order; ids found only in current are
 * ignored.
 */
#include "client_core/removed.hpp"

namespace client_core {

std::vector<std::uint32_t> removed(const std::unordered_set<std::uint32_t>& previous,
                                   const std::unordered_set<std::uint32_t>& current) {
    std::vector<std::uint32_t> gone;
    for (std::uint32_t id : previous) {
        if (!current.contains(id))
            gone.push_back(id);
    }
    return gone;
}

}  // namespace client_core
