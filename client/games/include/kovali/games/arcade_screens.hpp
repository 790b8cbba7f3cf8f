#pragma once
// What the player sees of the city games: the strip with the next event, the invitation pop-up,
// the guidance card with its arrow to the venue, the full games panel, the credits toast, and
// the glowing boxes in the city on the venue, the course and the targets. `setup` builds every
// node once; the per-frame systems only rewrite texts, colours, visibility, button display,
// the arrow's turn and the marker entities.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/games/arcade_controls.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/world/world.hpp"

namespace kovali::arcade {

// Roots of the five trees.
struct GamesHud {};
struct Panel {};
struct InvitationPopup {};
struct GuidanceHud {};
struct RewardToast {};
struct DirectionArrow {};

// A text node the panel system rewrites: 0 and 1 the pop-up, 2 to 5 the guidance card, 6 both
// join button labels, 7 to 9 the strip, 10 to 16 the panel card.
struct Slot {
    std::uint8_t index = 0;
};
// A text node of the reward toast, 0 to 4.
struct RewardSlot {
    std::uint8_t index = 0;
};

// The shared cube and the eight palette materials of the venue markers.
struct MarkerAssets {
    engine::asset::Handle<engine::mesh::Mesh> mesh;
    std::array<engine::asset::Handle<engine::mesh::StandardMaterial>, 8> materials;
};

// One marker entity: its key in the wanted set and the city installation it was made for.
struct Marker {
    std::string key;
    std::uint64_t generation = 0;
};

// The material of one palette colour: unlit, glowing at 1.3 times its linear colour.
engine::mesh::StandardMaterial marker_material(std::uint32_t rgb);

// Start-up: the marker assets, then the toast, strip, pop-up, guidance card and panel, hidden.
void setup(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
           ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials);

using Roots = ecs::Query<engine::ui::UiVisibility&, ecs::Has<Panel>, ecs::Has<GamesHud>,
                         ecs::Has<InvitationPopup>, ecs::Has<GuidanceHud>,
                         ecs::Or<ecs::With<Panel>, ecs::With<GamesHud>, ecs::With<InvitationPopup>,
                                 ecs::With<GuidanceHud>>>;
using MainCameras = ecs::Query<const engine::transform::GlobalTransform&,
                               ecs::With<engine::render::Camera>, ecs::Without<PortraitCamera>>;
using Arrows =
    ecs::Query<engine::ui::UiRotation&, engine::ui::UiVisibility&, ecs::With<DirectionArrow>>;
using SlotTexts = ecs::Query<const Slot&, engine::ui::Text&>;
using Buttons = ecs::Query<const Control&, ecs::Maybe<const engine::ui::Interaction&>,
                           engine::ui::Node&, engine::ui::BackgroundColor&>;

// Per frame, after the controls: which trees show, where the arrow points, every slot's text,
// the headline's colour, and each button's display and colour.
void update_ui(ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
               ecs::Res<MissionState> missions, ecs::Res<GamesUi> games,
               ecs::Res<engine::time::RealTime> clock, Players players, Roots roots,
               MainCameras cameras, Arrows arrows, SlotTexts slots, Buttons buttons);

// Per frame, after the panel: the credits toast while a notice exists and the world is there.
void update_reward_toast(ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
                         ecs::Res<engine::time::RealTime> clock,
                         ecs::Query<engine::ui::UiVisibility&, ecs::With<RewardToast>> toasts,
                         ecs::Query<const RewardSlot&, engine::ui::Text&> texts);

// Per frame, last: the marker entities follow the wanted set; a new city replaces them all.
void update_markers(ecs::Commands commands, ecs::Res<WorldState> world,
                    ecs::Res<ArcadeState> arcade, ecs::Res<city_stream::CityStream> city,
                    ecs::Res<GamesUi> games, ecs::Res<engine::time::RealTime> clock,
                    ecs::Res<MarkerAssets> assets, Players players,
                    ecs::Query<ecs::Entity, const Marker&, engine::transform::Transform&,
                               engine::mesh::MeshMaterial3d&, ecs::Without<Player>>
                        markers);

}  // namespace kovali::arcade
