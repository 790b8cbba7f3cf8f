#pragma once

#include <cstdint>
#include <string>

namespace kovali {

// One chunk download request. It travels to the network thread and comes back unchanged with
// its result; (generation, sequence) is its key.
struct ChunkRequest {
    std::string id;        // "c_{x}_{z}"
    std::string revision;  // the atlas revision it was planned against
    std::uint64_t generation = 0;
    std::uint64_t sequence = 0;

    bool operator==(const ChunkRequest&) const = default;
};

}  // namespace kovali
