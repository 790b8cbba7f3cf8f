#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "kovali/world/atlas.hpp"

namespace kovali::world::regions {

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

std::vector<std::string> WorldAtlas::desired_chunks(GroundPoint center, float radius) const {
    if (!std::isfinite(center.x) || !std::isfinite(center.z) || !std::isfinite(radius) ||
        radius < 0.0f) {
        return {};
    }
    std::unordered_map<std::string_view, const ChunkDescriptor*> by_id;
    by_id.reserve(chunks.size());
    for (const ChunkDescriptor& c : chunks)
        by_id.emplace(c.id, &c);

    struct Selected {
        float distance;
        const ChunkDescriptor* chunk;
    };
    std::vector<Selected> selected;
    std::unordered_set<std::string_view> seen;
    auto select = [&](const ChunkDescriptor& c) {
        if (seen.insert(c.id).second)
            selected.push_back({distance_sq(center, c), &c});
    };
    const float reach = radius * radius;
    for (const ChunkDescriptor& c : chunks) {
        if (!(reach >= distance_sq(center, c)))
            continue;
        select(c);
        for (const std::string& dependency : c.dependencies) {
            auto found = by_id.find(dependency);
            if (found != by_id.end())
                select(*found->second);
        }
    }
    std::sort(selected.begin(), selected.end(), [](const Selected& a, const Selected& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.chunk->id < b.chunk->id;  // byte order, a prefix first
    });
    std::vector<std::string> ids;
    ids.reserve(selected.size());
    for (const Selected& s : selected)
        ids.push_back(s.chunk->id);
    return ids;
}

}  // namespace kovali::world::regions
