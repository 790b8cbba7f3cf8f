/*
 * Judges whether city streaming has come to rest, from the stream's counters and the chunk
 * metadata round the player, and reports only the changes of that state.
 */
#include "kovali/city/city_settle.hpp"

#include <utility>

namespace city_stream {

bool stream_settled(const CityStreamStats& s) {
    // The planned > 0 test keeps an empty plan, where ready equals planned at zero, from counting
    // as settled.
    return s.planned > 0 && s.ready == s.planned && s.loads == 0 && s.pending_proxies == 0 &&
           s.failed == 0;
}

bool city_settled(const CityStream& city, const world_chunks::WorldChunks& chunks,
                  std::optional<glm::vec3> player) {
    return player && stream_settled(city.stats) && chunks.local_scene_ready(city, *player);
}

SettleWatch::Turn SettleWatch::turn(bool settled) {
    const bool was = std::exchange(settled_, settled);
    if (settled == was)
        return Turn::none;
    return settled ? Turn::settled : Turn::unsettled;
}

}  // namespace city_stream
