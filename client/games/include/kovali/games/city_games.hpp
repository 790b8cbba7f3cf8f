#pragma once
// The city games client as one engine plug-in: the games' input side first in each frame, their
// screens and markers after it.

#include <optional>

#include <engine/app/app.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>

#include "kovali/games/arcade.hpp"

namespace kovali {

// The systems CityGamesPlugin adds, in every schedule it adds to; the app orders the set.
struct CityGamesSet {};

// Keeps a `GamesUi` and an `ArcadeState` inserted before it; feeds the `ArcadeState` in
// PreUpdate after `WorldReceiveSet`.
class CityGamesPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace arcade {

// Applies the world's messages of this frame to the games mirror, unless the homes do.
void intake(engine::ecs::MessageReader<world::MirrorEvent> events,
            engine::ecs::ResMut<ArcadeState> arcade, engine::ecs::Res<engine::time::RealTime> real,
            std::optional<engine::ecs::Res<ArcadeFedByHomes>> homes);

}  // namespace arcade

}  // namespace kovali
