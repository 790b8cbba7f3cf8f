#pragma once
// The interaction step on its own, for tests and custom schedules (see interaction.hpp for the
// rules). Keeps what it needs between frames in the UiPointerState resource.

#include <vector>

#include <engine/ecs/world.hpp>
#include <engine/ui/interaction.hpp>

namespace engine::ui {

struct UiPointerState {
    bool was_pressed = false;
    std::vector<ecs::Entity> pressed;
};

void update_interactions(ecs::World& world);

}  // namespace engine::ui
