#include "kovali/app/first_picture.hpp"

#include <optional>
#include <utility>
#include <vector>

#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/ui/node.hpp>

#include "kovali/hud/hud.hpp"

namespace kovali {

namespace ecs = engine::ecs;
namespace ui = engine::ui;

void show_first_picture(ecs::World& world) {
    // Before the world is ready only the connecting card is shown: every other root is hidden
    // for this one picture and given back what it had, for the first frame's systems to decide.
    std::vector<std::pair<ecs::Entity, std::optional<ui::UiVisibility>>> held;
    for (auto [entity, node] : ecs::Query<ecs::Entity, const ui::Node&>(world)) {
        const ecs::Parent* parent = world.get<ecs::Parent>(entity);
        const game_hud::Part* part = world.get<game_hud::Part>(entity);
        if ((parent != nullptr && world.has<ui::Node>(parent->get())) ||
            (part != nullptr && *part == game_hud::Part::Connecting))
            continue;
        const ui::UiVisibility* visibility = world.get<ui::UiVisibility>(entity);
        held.emplace_back(entity, visibility != nullptr
                                      ? std::optional<ui::UiVisibility>(*visibility)
                                      : std::nullopt);
    }
    for (const auto& [entity, before] : held)
        world.insert(entity, ui::UiVisibility{ui::Visibility::hidden});
    engine::render::present_interface(world);
    for (const auto& [entity, before] : held) {
        if (before)
            world.insert(entity, *before);
        else
            world.remove<ui::UiVisibility>(entity);
    }
}

}  // namespace kovali
