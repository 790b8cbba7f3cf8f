/*
 * Gathers, for several radii at once, the chunks near a ground point together with the chunks they
 * depend on. A first walk over the atlas lists the direct hits and notes their dependency ids in a
 * bit mask per id; ids already listed are then struck off, and a second walk fetches the rest.
 * Dependencies are followed one level deep: a chunk added by the second walk brings in none of its
 * own. The lists hold pointers into the atlas, which must outlive them.
 */
#include "chunk_reach.hpp"

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace chunk_interest::detail {

using kovali::world::regions::ChunkDescriptor;

std::vector<Reach> chunks_in_reach(const kovali::world::regions::WorldAtlas& atlas,
                                   kovali::world::GroundPoint point, std::span<const float> radii) {
    std::vector<Reach> lists(radii.size());
    // A point that is not finite still gives one list per radius, all empty, so callers can index
    // the result by radius.
    if (!std::isfinite(point.x) || !std::isfinite(point.z)) {
        return lists;
    }
    std::vector<std::unordered_set<std::string_view>> seen(radii.size());
    // Dependency id -> the radii (bit k for radius k) whose lists still need it.
    std::unordered_map<std::string_view, unsigned> wanted;
    for (const ChunkDescriptor& chunk : atlas.chunks) {
        const float distance_sq = kovali::world::regions::distance_sq(point, chunk);
        for (std::size_t k = 0; k < radii.size(); ++k) {
            const float radius = radii[k];
            // The negated comparison also turns away a NaN distance.
            if (!std::isfinite(radius) || radius < 0.0f || !(radius * radius >= distance_sq)) {
                continue;
            }
            if (seen[k].insert(chunk.id).second) {
                lists[k].push_back(&chunk);
            }
            for (const std::string& dependency : chunk.dependencies) {
                // Bit k stands for radius k, so the number of radii must not exceed the bits of an
                // unsigned.
                wanted[dependency] |= 1u << k;
            }
        }
    }
    std::size_t open = 0;
    for (auto& [id, bits] : wanted) {
        for (std::size_t k = 0; k < radii.size(); ++k) {
            if ((bits & (1u << k)) != 0 && seen[k].contains(id)) {
                bits &= ~(1u << k);
            }
        }
        open += bits != 0 ? 1 : 0;
    }
    // The first chunk of each wanted id stands for it, as in the atlas's own id lookup.
    for (const ChunkDescriptor& chunk : atlas.chunks) {
        if (open == 0) {
            break;
        }
        // An id that no chunk carries keeps `open` above zero, and the walk then runs to the end
        // of the atlas.
        const auto it = wanted.find(chunk.id);
        if (it == wanted.end() || it->second == 0) {
            continue;
        }
        for (std::size_t k = 0; k < radii.size(); ++k) {
            if ((it->second & (1u << k)) != 0 && seen[k].insert(chunk.id).second) {
                lists[k].push_back(&chunk);
            }
        }
        // Clearing the mask makes a later chunk with the same id fall through the check above.
        it->second = 0;
        --open;
    }
    return lists;
}

}  // namespace chunk_interest::detail
