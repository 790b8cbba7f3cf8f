#pragma once
// The companion's widget: a panel in the window's lower right corner with a title line, a live
// portrait of the companion drawn by a camera of its own into a texture, and a row of buttons;
// and the memory panel of its notes. `setup` spawns it all once, `render` rewrites sizes,
// visibility and texts from `Muse` every frame.

#include <optional>
#include <string>

#include <engine/asset/asset_server.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "kovali/companion/muse.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/world/world.hpp"

namespace kovali::muse {

// The portrait texture's size in pixels.
inline constexpr std::uint32_t kPortraitWidth = 256;
inline constexpr std::uint32_t kPortraitHeight = 320;
// The portrait camera's own exposure (EV100), fixed like its studio light: the portrait's ambient
// light (brightness 20) fills the face's shadows at about a quarter of its colour.
inline constexpr float kPortraitEv100 = 6.0F;
// The portrait world's render layer (bit 1) and how far below the city it stands.
inline constexpr std::uint32_t kPortraitLayers = 1u << 1;
inline constexpr float kPortraitDepth = 100.0F;
// The avatar the first portrait shows.
inline constexpr std::size_t kFirstFace = 1;

// Where a portrait avatar stands: below the city, facing the portrait camera.
[[nodiscard]] engine::transform::Transform portrait_avatar_place();

// The title line: the upper-cased name with " / B" while collapsed; open, the name, the
// initiative and the conversation's status (or the companion's when that is empty).
[[nodiscard]] std::string title_text(const Muse& muse, const NpcUi& npc);
// The memory panel: the notes of the current page, the visited regions and the commands.
[[nodiscard]] std::string memory_text(const Muse& muse);

// Height of the portrait camera for an avatar of the library (its head bone's rest height,
// below the city); the standard height without that avatar or its head bone.
[[nodiscard]] float portrait_camera_height(const avatar::Library* library, std::size_t index);

void setup(engine::ecs::Commands commands,
           std::optional<engine::ecs::ResMut<engine::asset::AssetServer>> server,
           std::optional<engine::ecs::Res<avatar::Library>> library);

using ShellNodes = engine::ecs::Query<engine::ui::Node&, engine::ui::UiVisibility&,
                                      engine::ecs::With<Shell>, engine::ecs::Without<MemoryPanel>>;
using PortraitNodes =
    engine::ecs::Query<engine::ui::Node&, engine::ecs::With<PortraitImage>,
                       engine::ecs::Without<Shell>, engine::ecs::Without<ButtonRow>>;
using RowNodes =
    engine::ecs::Query<engine::ui::Node&, engine::ecs::With<ButtonRow>, engine::ecs::Without<Shell>,
                       engine::ecs::Without<PortraitImage>>;
using LabelTexts = engine::ecs::Query<engine::ui::Text&, engine::ecs::With<Label>,
                                      engine::ecs::Without<MemoryPanel>>;
using MemoryNodes =
    engine::ecs::Query<engine::ui::Text&, engine::ui::UiVisibility&, engine::ecs::With<MemoryPanel>,
                       engine::ecs::Without<Shell>, engine::ecs::Without<Label>>;
using PortraitCameras =
    engine::ecs::Query<engine::ecs::Entity, engine::render::Camera&,
                       engine::ecs::Maybe<const engine::render::CameraTextureFailed&>,
                       engine::ecs::With<PortraitCamera>>;

// The memory of having said that the portrait could not be drawn.
struct PortraitNotice {
    bool said = false;
};

void render(engine::ecs::Res<Muse> muse, engine::ecs::Res<NpcUi> npc, ShellNodes shells,
            PortraitNodes portraits, RowNodes rows, LabelTexts labels, MemoryNodes memories,
            PortraitCameras cameras, engine::ecs::Local<PortraitNotice> notice);

}  // namespace kovali::muse
