#pragma once
// When the streamed city around the player has settled, and a watch that tells each settle
// once: a run waits on the line it prints instead of a fixed while.

#include <optional>

#include <glm/vec3.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"

namespace city_stream {

// The stream has nothing left to bring in: something planned, all of it ready, no load, proxy
// or failure left.
[[nodiscard]] bool stream_settled(const CityStreamStats& stats);

// The city is settled around the local player at `player` (none before its entity exists): the
// stream has settled and, in a regional world, the chunks around the player are resident.
[[nodiscard]] bool city_settled(const CityStream& city, const world_chunks::WorldChunks& chunks,
                                std::optional<glm::vec3> player);

// Tells each turn once: `settled` on the first update that finds the city settled after one
// that did not, or after none; `unsettled` on the first that finds it no longer settled.
class SettleWatch {
  public:
    enum class Turn { none, settled, unsettled };
    [[nodiscard]] Turn turn(bool settled);

  private:
    bool settled_ = false;
};

}  // namespace city_stream
