#pragma once
// The show game's overlay: which event runs and how to join it, the countdown with its ticks,
// the time left, the player's result, a guide towards the goal, a hint and the standings. A
// fixed tree of nodes built once; every frame decides per slot whether it shows and what it
// says, and writes only what changed.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "kovali/games/games.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/shows/rules_voice.hpp"
#include "kovali/shows/show_sounds.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// The systems ShowHudPlugin adds, in every schedule it adds to; the app orders the set.
struct ShowHudSet {};

// Builds the overlay at start-up and updates it every frame.
class ShowHudPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

namespace show_hud {

namespace ecs = engine::ecs;

// Component: the overlay's top panel (title, clock, status and guide), which other features'
// panels at the top of the window may push down through its top margin.
struct TopPanel {};

// Component: which slot of the overlay a node is.
enum class Slot : std::uint8_t {
    Root = 0,
    Title = 1,
    Clock = 2,
    Status = 3,
    Headline = 4,
    Detail = 5,
    Hint = 6,
    HintBox = 7,
    Standings = 8,
    Guide = 9,
    JoinCard = 10,
    JoinTitle = 11,
    JoinInstructions = 12,
    JoinPrompt = 13
};
inline constexpr std::size_t slot_count = 14;

struct Entry {
    bool shown = false;
    std::string text;
    friend bool operator==(const Entry&, const Entry&) = default;
};
using SlotTable = std::array<Entry, slot_count>;

// A countdown cue to play this frame.
struct CountCue {
    show_visuals::Cue cue = show_visuals::Cue::Tick;
    float volume = 0.0F;
};

// A player entity as the overlay sees it.
struct PlayerSpot {
    std::uint32_t id = 0;
    std::string_view name;
    glm::vec3 position{0.0F};
};

// Everything one frame reads.
struct Scene {
    const WorldState& world;
    const ArcadeState& arcade;
    const MissionState& mission;
    double stage_clock = 0.0;  // ms of game time
    double now = 0.0;          // the real clock that stamped the round, seconds
    std::span<const PlayerSpot> players;
    std::optional<glm::mat3> camera;  // the main camera's global rotation and scale
    bool counts_aloud = false;
    bool keys_held = false;  // a conversation or the chat line takes the keys (J among them)
};

// One frame's outcome: the slots after `plain`, whether the clock is urgent and the cue.
struct Frame {
    SlotTable slots;
    bool urgent = false;
    std::optional<CountCue> cue;
};

// The slot table of one frame; `last_count` is the countdown number kept across frames.
Frame compose(const Scene& scene, std::optional<std::uint64_t>& last_count);

// Whole seconds left of `base_ms` measured from `observed_at`, rounded up.
std::uint64_t secs_left(std::uint64_t base_ms, double observed_at, double now);
// 1st, 2nd, 3rd, 4th, 11th ...
std::string ordinal(std::uint32_t n);
// Every character as exactly one ASCII character.
std::string plain(std::string_view text);
// The standings panel's text; empty without pawns.
std::string standings(const kovali_gameplay::ShowView& show, std::span<const PlayerSpot> players,
                      std::optional<std::uint32_t> local);
// The direction word and distance to the goal point from `position` under the camera.
std::string guide(glm::vec3 goal, glm::vec3 position, const glm::mat3& camera);

// The bundle of one text slot: centred, word-wrapped, the default font at `size`.
struct Label {
    Slot slot;
    engine::ui::Text text;
};
Label label(Slot slot, float size, engine::ui::Color colour);

void setup(ecs::Commands commands);

using SlotQuery = ecs::Query<const Slot&, ecs::Maybe<engine::ui::Text&>, engine::ui::UiVisibility&,
                             engine::ui::Node&>;
using TopQuery = ecs::Query<engine::ui::UiVisibility&, ecs::With<TopPanel>, ecs::Without<Slot>>;
using PlayerQuery = ecs::Query<const Player&, const engine::transform::Transform&>;
using CameraQuery = ecs::Query<const engine::transform::GlobalTransform&,
                               ecs::With<engine::render::Camera>, ecs::Without<PortraitCamera>>;

// Writes the table into the nodes: visibility, display and text when they differ, the
// pulsing join prompt and the clock's colour every frame.
void write(const Frame& frame, float elapsed, SlotQuery& nodes);
// The top panel hidden while none of its lines shows, so that no empty box stands there.
void write_top(const Frame& frame, TopQuery& top);

void update(ecs::Commands commands, std::optional<ecs::Res<show_visuals::ShowSounds>> sounds,
            std::optional<ecs::Res<RulesVoice>> voice,
            ecs::Local<std::optional<std::uint64_t>> last_count, ecs::Res<engine::time::Time> time,
            std::optional<ecs::Res<engine::time::RealTime>> real, ecs::Res<WorldState> world,
            ecs::Res<ArcadeState> arcade, ecs::Res<MissionState> mission, ecs::Res<ShowStage> stage,
            std::optional<ecs::Res<KeyboardOwner>> owner, PlayerQuery players, CameraQuery cameras,
            SlotQuery nodes, TopQuery top);

}  // namespace show_hud

}  // namespace kovali
