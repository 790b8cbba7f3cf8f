/*
 * Answers where a contestant may be, starts and counts as live, all relative to the session's
 * origin in x and z but with absolute heights.
 */
#include <cmath>

#include "kovali/gameplay/arena/rules.hpp"

namespace kovali_gameplay::arena {

bool in_box(const Session& session, Vec3 p) {
    const float dz = p.z - session.origin.z;
    return std::fabs(p.x - session.origin.x) <= 6.8f && dz >= -43.5f && dz <= 4.8f &&
           p.y >= 0.25f && p.y <= 17.0f;
}

Vec3 start_spot(const Session& session, std::uint32_t id) {
    // Four lanes 2.5 apart, centred on the origin: ids 0 to 3 start at -3.75, -1.25, 1.25 and
    // 3.75, and id 4 shares lane 0.
    const float lane = static_cast<float>(id % 4) * 2.5f - 3.75f;
    return {session.origin.x + lane, 0.85f, session.origin.z + 1.0f};
}

std::uint32_t recovery_limit(Kind kind) {
    return kind == Kind::SkylineObby ? 20 : 3;
}

std::vector<std::uint32_t> live(const Session& session) {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, c] : session.contestants) {
        if (c.done)
            continue;
        const auto p = session.positions.find(id);
        if (p != session.positions.end() && in_box(session, p->second))
            ids.push_back(id);
    }
    return ids;
}

}  // namespace kovali_gameplay::arena
