/*
 * Decides whether one more entity of a kind fits under its cap, and which planned ids still need
 * preparing as proxies. Both answers come from the stream's live maps and change nothing.
 */
#include <unordered_set>

#include "kovali/city/city_stream.hpp"

namespace city_stream {

using city_scheduler::ObjectKind;
using city_scheduler::PlannerLimits;

namespace {

// Live entities plus retiring records of a kind: the figures equal the planner's caps.
std::size_t budget(ObjectKind kind, bool proxy) {
    switch (kind) {
        case ObjectKind::Building:
            return proxy ? PlannerLimits::proxy_cap : PlannerLimits::building_cap;
        case ObjectKind::Road:
            return PlannerLimits::road_cap;
        case ObjectKind::Prop:
            return PlannerLimits::prop_cap;
    }
    return 0;
}

}  // namespace

bool CityStream::has_room(ObjectKind kind, bool proxy) const {
    // Entities still queued for despawning block new ones of whatever kind.
    if (!despawn_queue.empty()) {
        return false;
    }
    const std::size_t limit = budget(kind, proxy);
    std::size_t count = 0;
    // Retiring entities still take up room, so they count until they leave this list.
    for (const Retiring& r : retiring) {
        if (r.kind == static_cast<std::uint8_t>(kind) && r.proxy == proxy) {
            ++count;
        }
    }
    if (count >= limit) {
        return false;
    }
    if (index) {
        for (const auto& [id, entity] : proxy ? proxies : details) {
            const city_scheduler::CityObject* object = index->object(id);
            // An id the index no longer knows is not counted; the count stops as soon as it
            // reaches the limit.
            if (object != nullptr && object->kind == kind && ++count >= limit) {
                return false;
            }
        }
    }
    return count < limit;
}

std::vector<std::uint32_t> CityStream::pending_proxy_ids() const {
    std::vector<std::uint32_t> out;
    std::unordered_set<std::uint32_t> kept;
    for (const std::vector<std::uint32_t>* list : {&plan.detail_ids, &plan.proxy_ids}) {
        for (const std::uint32_t id : *list) {
            // Detail ids go first and `kept` drops repeats: details {1, 2} and proxies {2, 3} with
            // 1 ready give {2, 3}.
            if (!ready.contains(id) && !proxies.contains(id) && kept.insert(id).second) {
                out.push_back(id);
            }
        }
    }
    return out;
}

}  // namespace city_stream
