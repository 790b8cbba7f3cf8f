#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::arena {

ArenaObject obj(const Session& session, std::string id, std::string_view shape, Vec3 offset,
                Vec3 half, std::string_view role, bool solid, std::uint32_t color) {
    ArenaObject o;
    o.id = std::move(id);
    o.shape = std::string(shape);
    // Heights are absolute: the origin's y is not added.
    o.center = {offset.x + session.origin.x, offset.y, offset.z + session.origin.z};
    o.half = half;
    o.yaw = 0.0f;
    o.color = color;
    o.emissive = solid ? 0.15f : 1.0f;
    o.solid = solid;
    o.active = true;
    o.role = std::string(role);
    o.label = o.role;
    std::replace(o.label.begin(), o.label.end(), '_', ' ');
    return o;
}

const ArenaObject& find(const std::vector<ArenaObject>& objects, std::string_view id) {
    for (const ArenaObject& o : objects) {
        if (o.id == id)
            return o;
    }
    // The layouts always carry the ids the rules ask for; anything else is a bug.
    std::fputs("arena object contract\n", stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kovali_gameplay::arena
