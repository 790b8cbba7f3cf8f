#pragma once
// The vitals HUD: the panel at the top left (health, wanted stars and police state, credits,
// weapon slots), the street-fight opponent card, floating hit numbers over damaged players and
// the red glow along the screen edges. `setup` spawns every node once; the chain `track`,
// `draw`, `target`, `numbers`, `edges` then rewrites them each frame from `Vitals`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/image.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/image_asset.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/val.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/window.hpp>

#include "kovali/games/games.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/shows/shows.hpp"
#include "kovali/weapons/vitals.hpp"

namespace kovali {
struct WorldState;
struct Player;
struct Fighter;
struct HudState;
struct Navigation;
struct GamesUi;
struct HomesUi;
struct PortraitCamera;
namespace hud_visibility {
struct Preference;
}
namespace weapons {
struct Armed;
}
}  // namespace kovali

namespace kovali::vitals_hud {

inline constexpr std::size_t hit_slots = 14;
inline constexpr std::size_t edge_bands = 4;
inline constexpr std::size_t star_count = 5;
inline constexpr std::size_t weapon_slots = 4;

struct HitNumber {
    glm::vec3 position{0.0F};
    std::uint32_t amount = 0;
    float age = 0.0F;
};

struct Opponent {
    std::uint32_t id = 0;
    vitals::Gauge gauge;
};

// Resource; written only by `track`.
struct Vitals {
    vitals::Purse purse;
    std::vector<HitNumber> hit_numbers;  // oldest first, at most 14
    std::optional<Opponent> opponent;
    std::optional<vitals::Police> police;
    std::unordered_map<std::uint32_t, float> last_health;
    vitals::Gauge health;
    std::uint32_t health_now = 0;
    std::uint16_t health_max = 0;
    std::uint8_t wanted_stars = 0;
};

enum class Kind : std::uint8_t {
    VitalsPanel,
    Heart,
    HealthTrail,
    HealthFill,
    HealthBar,
    HealthText,
    Star,
    PoliceLabel,
    PoliceMeter,
    PoliceMeterFill,
    CreditsText,
    CreditsChange,
    WeaponRow,
    WeaponSlot,
    WeaponKey,
    WeaponKeyText,
    WeaponName,
    PoliceHint,
    OpponentPanel,
    OpponentBar,
    OpponentName,
    OpponentTag,
    OpponentTrail,
    OpponentFill,
    HitNumber,
    EdgeGlow,
};

// Component of every node the vitals systems update; `index` for the repeated ones.
struct Piece {
    Kind kind = Kind::VitalsPanel;
    std::size_t index = 0;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// The three 40 x 40 white icons, their alpha the coverage of 16 samples per pixel.
engine::mesh::Image heart_icon();
engine::mesh::Image star_icon();
engine::mesh::Image coin_icon();

// A bar under `parent`: a rounded frame with the trail, the fill, a gloss and four ticks.
void bar(engine::ecs::EntityCommands& parent, Piece frame, Piece trail, Piece fill,
         engine::ui::Val width, float height);
// The bar's fill: 0 healthy green, 1 hurt amber, anything else critical red.
engine::ui::BackgroundGradient bar_fill(int band);
// The red band along one screen edge (0 top, 1 right, 2 bottom, 3 left) at an intensity.
engine::ui::BackgroundGradient edge_glow(std::size_t edge, float intensity);
// 0 above 0.5, 1 above 0.25, else 2.
int band(float value);

// The opponent card's tag and its colour.
struct Tag {
    std::string_view text;
    engine::ui::Color color;
};
Tag tag(float value, const Fighter* fighter);

// How a hit number is drawn at its age.
struct NumberLook {
    float size = 0.0F;  // font size, pixels
    float rise = 0.0F;  // pixels above its point
    engine::ui::Color color;
};
NumberLook number_look(std::uint32_t amount, float age);

// The edge glow's intensity for a flash, a health value and the clock.
float edge_intensity(float flash, float value, float t);

using ImageStore = engine::asset::Assets<engine::mesh::Image>;

void setup(engine::ecs::Commands commands, engine::ecs::ResMut<ImageStore> images);

void track(engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Res<WorldState> world,
           engine::ecs::Res<MissionState> missions, engine::ecs::Res<ArcadeState> arcade,
           engine::ecs::ResMut<Vitals> vitals,
           engine::ecs::Query<const Player&, const engine::transform::Transform&,
                              engine::ecs::Maybe<const Fighter&>>
               players);

using DrawNodes = engine::ecs::Query<
    const Piece&, engine::ui::Node&, engine::ecs::Maybe<engine::ui::UiVisibility&>,
    engine::ecs::Maybe<engine::ui::BackgroundColor&>, engine::ecs::Maybe<engine::ui::BorderColor&>,
    engine::ecs::Maybe<engine::ui::BoxShadow&>, engine::ecs::Maybe<engine::ui::BackgroundGradient&>,
    engine::ecs::Maybe<engine::ui::Text&>, engine::ecs::Maybe<engine::ui::ImageAsset&>>;

void draw(engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Res<WorldState> world,
          engine::ecs::Res<MissionState> missions, engine::ecs::Res<ArcadeState> arcade,
          engine::ecs::Res<Vitals> vitals, std::optional<engine::ecs::Res<weapons::Armed>> armed,
          std::optional<engine::ecs::Res<HudState>> hud,
          std::optional<engine::ecs::Res<hud_visibility::Preference>> preference,
          std::optional<engine::ecs::Res<Navigation>> map,
          std::optional<engine::ecs::Res<GamesUi>> games,
          std::optional<engine::ecs::Res<HomesUi>> homes, DrawNodes nodes);

void target(engine::ecs::Res<WorldState> world, engine::ecs::Res<Vitals> vitals,
            std::optional<engine::ecs::Res<HudState>> hud,
            std::optional<engine::ecs::Res<hud_visibility::Preference>> preference,
            engine::ecs::Query<const Player&, engine::ecs::Maybe<const Fighter&>> players,
            DrawNodes nodes);

void numbers(
    engine::ecs::Res<Vitals> vitals,
    std::optional<engine::ecs::Res<hud_visibility::Preference>> preference,
    engine::ecs::Query<const engine::render::Camera&, const engine::transform::GlobalTransform&,
                       engine::ecs::Without<PortraitCamera>>
        cameras,
    engine::ecs::Query<const engine::window::Window&,
                       engine::ecs::With<engine::window::PrimaryWindow>>
        windows,
    engine::ecs::Query<const Piece&, engine::ui::Node&, engine::ui::UiVisibility&,
                       engine::ui::Text&>
        slots);

void edges(
    engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Res<WorldState> world,
    engine::ecs::Res<Vitals> vitals,
    std::optional<engine::ecs::Res<hud_visibility::Preference>> preference,
    engine::ecs::Query<const Piece&, engine::ui::UiVisibility&, engine::ui::BackgroundGradient&>
        bands);

// The systems VitalsHudPlugin adds, in every schedule it adds to; the app orders the set.
struct VitalsHudSet {};

// Per-frame system: the city games strip (18 px from the top) below the vitals panel where the
// two share columns, so the strip never covers the health and credits lines, and further below
// the city game invitation where the strip would run into it (a small window's right column);
// the show's top panel (18 px from the top) below the vitals panel too.
void below_vitals(
    engine::ecs::Query<const engine::ui::ComputedNode&, const Piece&> pieces,
    engine::ecs::Query<const engine::ui::ComputedNode&, engine::ecs::With<arcade::InvitationPopup>>
        invitation,
    engine::ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&,
                       engine::ecs::With<arcade::GamesHud>,
                       engine::ecs::Without<show_hud::TopPanel>>
        strip,
    engine::ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&,
                       engine::ecs::With<show_hud::TopPanel>,
                       engine::ecs::Without<arcade::GamesHud>>
        show_top);

// Adds `Vitals`, `setup` at start-up, the per-frame chain and `below_vitals`.
class VitalsHudPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::vitals_hud
