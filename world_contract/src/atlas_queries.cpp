#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "kovali/world_contract/atlas.hpp"

namespace kovali::world_contract::regions {

namespace {

// The largest of 0, a and b, where a NaN difference counts as 0.
float outside(float a, float b) {
    float d = 0.0f;
    if (a > d)
        d = a;
    if (b > d)
        d = b;
    return d;
}

}  // namespace

float distance_sq(GroundPoint point, const ChunkDescriptor& chunk) {
    float dx = outside(chunk.bounds_min.x - point.x, point.x - chunk.bounds_max.x);
    float dz = outside(chunk.bounds_min.z - point.z, point.z - chunk.bounds_max.z);
    return dx * dx + dz * dz;
}

std::vector<const ChunkDescriptor*> WorldAtlas::desired_chunk_descriptors(GroundPoint center,
                                                                          float radius) const {
    if (!std::isfinite(center.x) || !std::isfinite(center.z) || !std::isfinite(radius) ||
        radius < 0.0f) {
        return {};
    }
    // Selected id -> the descriptor standing for it. The first time an id is reached decides:
    // a chunk within the radius stands for itself, a dependency for the first chunk carrying its
    // id. Dependencies are left null during the walk and filled in after it, so that only the
    // few ids reached are hashed, not the whole atlas.
    std::unordered_map<std::string_view, const ChunkDescriptor*> selected;
    std::size_t unresolved = 0;
    const float reach = radius * radius;
    for (const ChunkDescriptor& c : chunks) {
        if (!(reach >= distance_sq(center, c)))
            continue;
        selected.try_emplace(c.id, &c);
        for (const std::string& dependency : c.dependencies) {
            if (selected.try_emplace(dependency, nullptr).second)
                ++unresolved;
        }
    }
    for (auto it = chunks.begin(); unresolved != 0 && it != chunks.end(); ++it) {
        auto found = selected.find(it->id);
        if (found != selected.end() && found->second == nullptr) {
            found->second = &*it;
            --unresolved;
        }
    }

    struct Selected {
        float distance;
        const ChunkDescriptor* chunk;
    };
    std::vector<Selected> ordered;
    ordered.reserve(selected.size());
    for (const auto& [id, chunk] : selected) {
        if (chunk != nullptr)  // null: a dependency naming no listed chunk
            ordered.push_back({distance_sq(center, *chunk), chunk});
    }
    std::sort(ordered.begin(), ordered.end(), [](const Selected& a, const Selected& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.chunk->id < b.chunk->id;  // byte order, a prefix first
    });
    std::vector<const ChunkDescriptor*> result;
    result.reserve(ordered.size());
    for (const Selected& s : ordered)
        result.push_back(s.chunk);
    return result;
}

std::vector<std::string> WorldAtlas::desired_chunks(GroundPoint center, float radius) const {
    std::vector<std::string> ids;
    for (const ChunkDescriptor* chunk : desired_chunk_descriptors(center, radius))
        ids.push_back(chunk->id);
    return ids;
}

}  // namespace kovali::world_contract::regions
