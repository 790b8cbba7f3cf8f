#pragma once
// The jobs panel and the job beacon: the panel on the right lists the job offers or the held job
// with its task and numbered choices, each sent to the server as a job command; the beacon is a
// pulsing golden column on the task's target.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/visibility.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/window/window.hpp>

#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Resource of the jobs panel; the HUD phone's jobs tile opens it too, and the weapon digit keys
// yield while it is open.
struct JobsUi {
    bool open = false;
};

// The systems JobsPlugin adds, in every schedule it adds to; the app orders the set.
struct JobsSet {};

// Inserts JobsUi unless present; adds `jobs::setup` to Startup and the chain `keys`, `panel`,
// `beacon` to Update.
class JobsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace jobs {

namespace ecs = engine::ecs;

struct Panel {};
struct Line {
    std::uint32_t index = 0;
};
struct Beacon {};

struct Choice {
    char key = '1';
    std::string command;
    std::string label;
    friend bool operator==(const Choice&, const Choice&) = default;
};

inline constexpr std::size_t line_count = 12;

// The choices the panel numbers: the held job's, or one per offer (up to eight).
std::vector<Choice> choices(const MissionState& mission);
// The panel's text lines at `now`, at most twelve.
std::vector<std::string> lines(const MissionState& mission, double now);

// What colour a line of the panel shows in.
enum class Tone : std::uint8_t { title, choice, plain };
Tone tone(std::uint32_t index, std::string_view text);

void keys(ecs::Res<engine::input::ButtonInput<engine::input::KeyCode>> keyboard,
          ecs::Query<const engine::window::Window&> windows, ecs::Res<WorldState> world,
          ecs::Res<MissionState> missions, std::optional<ecs::Res<KeyboardOwner>> owner,
          std::optional<ecs::Res<network::Bridge>> bridge, ecs::ResMut<JobsUi> ui);

void panel(ecs::Res<JobsUi> ui, ecs::Res<MissionState> missions,
           std::optional<ecs::Res<engine::time::RealTime>> clock,
           ecs::Query<engine::ui::UiVisibility&, ecs::With<Panel>> panels,
           ecs::Query<const Line&, engine::ui::Text&> texts);

void beacon(
    ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
    std::optional<ecs::Res<engine::time::Time>> time,

    ecs::Query<engine::transform::Transform&, engine::render::Visibility&, ecs::With<Beacon>>
        beacons);

void setup(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
           ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials);

}  // namespace jobs

}  // namespace kovali
