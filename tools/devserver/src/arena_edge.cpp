#include "arena_edge.hpp"

#include <string>
#include <utility>

namespace devserver {
namespace {

namespace gp = kovali_gameplay;

// The playable box around the origin, as the arena rules judge it: x within this much of the
// origin, z from this far down the course to this far behind the start.
constexpr float kHalfWidth = 6.8f;
constexpr float kAhead = 43.5f;
constexpr float kBehind = 4.8f;
// A rail: this tall and this thick, in violet, unlike anything the courses draw.
constexpr float kHalfHeight = 0.2f;
constexpr float kHalfThickness = 0.08f;
constexpr std::uint32_t kViolet = 0x694fff;

gp::ArenaObject rail(std::string id, gp::Vec3 centre, float half_x, float half_z) {
    gp::ArenaObject rail;
    rail.id = std::move(id);
    rail.shape = "box";
    rail.center = centre;
    rail.half = {half_x, kHalfHeight, half_z};
    rail.color = kViolet;
    rail.emissive = 1.0f;
    rail.active = true;
    rail.role = "edge";
    rail.label = "arena edge";
    return rail;
}

}  // namespace

std::vector<gp::ArenaObject> arena_edge(gp::Vec3 origin) {
    const float y = origin.y + kHalfHeight;
    const float middle = origin.z + (kBehind - kAhead) / 2.0f;
    const float half_length = (kBehind + kAhead) / 2.0f;
    return {
        rail("edge-left", {origin.x - kHalfWidth, y, middle}, kHalfThickness, half_length),
        rail("edge-right", {origin.x + kHalfWidth, y, middle}, kHalfThickness, half_length),
        rail("edge-start", {origin.x, y, origin.z + kBehind}, kHalfWidth, kHalfThickness),
        rail("edge-end", {origin.x, y, origin.z - kAhead}, kHalfWidth, kHalfThickness),
    };
}

}  // namespace devserver
