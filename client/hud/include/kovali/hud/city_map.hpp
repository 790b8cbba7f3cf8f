#pragma once
// The city map and travel: Tab opens a panel with the city's overview picture, the player's dot
// and the destinations nine to a page; choosing one asks the server to move the player there
// and the status line follows the request until it arrives, times out or a new city comes.
// Also the unattended city tour of `--smoke-city`, which travels to far destinations in turn
// and checks the city streamed in around each.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/window/window.hpp>
#include <glm/vec3.hpp>

#include "kovali/city/world_chunks.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/world_contract/presentation.hpp"

namespace city_stream {
struct CityStream;
}
namespace kovali::network {
class Bridge;
}

namespace kovali {

struct WorldState;
struct Player;
struct Settings;

using Destination = world_contract::presentation::Destination;

namespace city_navigation {

inline constexpr std::size_t per_page = 9;
inline constexpr float arrival_radius = 3.0F;
inline constexpr double confirm_timeout_s = 18.0;
inline constexpr double final_status_s = 10.0;
inline constexpr float overview_side = 500.0F;

// Resource beside `Navigation`: the request in flight and the panel's state.
struct MapState {
    std::optional<Destination> pending;  // a copy of the destination requested
    double requested_at = 0.0;           // real seconds, when `pending` was sent
    // Real seconds at which an arrival or time-out line was set; it is cleared 10 s later.
    std::optional<double> final_at;
    std::optional<engine::ecs::Entity> panel;  // the open map's root node
    std::size_t page = 0;
    std::uint64_t panel_generation = 0;  // the city install the panel was built for
    std::uint64_t city_generation = 0;   // the city install of the request or the last reset
    bool dirty = false;                  // the panel must be built again
};

// What a map button does.
struct MapAction {
    struct Travel {
        std::string id;
        friend bool operator==(const Travel&, const Travel&) = default;
    };
    struct Page {
        int step = 1;  // -1 or +1
        friend bool operator==(const Page&, const Page&) = default;
    };
    std::variant<Travel, Page> kind;
};

// The player's dot on the overview picture.
struct MapMarker {};

// The number of pages of `count` destinations, at least 1.
std::size_t page_count(std::size_t count);
// `page` moved by `step` pages, wrapping around both ends.
std::size_t turn_page(std::size_t page, int step, std::size_t count);

// A button with the label in a text child; the caller attaches it.
engine::ecs::Entity map_button(engine::ecs::Commands& commands, std::string label,
                               MapAction action);

using Keys = engine::input::ButtonInput<engine::input::KeyCode>;
using MapButtons = engine::ecs::Query<const engine::ui::Interaction&, const MapAction&,
                                      engine::ecs::Changed<engine::ui::Interaction>>;
using PlayerPlaces = engine::ecs::Query<const Player&, const engine::transform::Transform&>;

// Keys, buttons and sending the travel request.
void controls(engine::ecs::Commands commands, engine::ecs::Res<Keys> keys,
              engine::ecs::Query<const engine::window::Window&> windows,
              engine::ecs::Res<WorldState> world,
              std::optional<engine::ecs::ResMut<KeyboardOwner>> owner,
              std::optional<engine::ecs::Res<city_stream::CityStream>> city,
              std::optional<engine::ecs::Res<network::Bridge>> bridge,
              std::optional<engine::ecs::Res<engine::time::RealTime>> clock,
              engine::ecs::ResMut<Navigation> navigation, engine::ecs::ResMut<MapState> map,
              MapButtons buttons);

// Builds the open map's panel when needed and moves the player's dot every frame.
void render(engine::ecs::Commands commands, engine::ecs::Res<Navigation> navigation,
            engine::ecs::ResMut<MapState> map,
            std::optional<engine::ecs::Res<city_stream::CityStream>> city,
            std::optional<engine::ecs::ResMut<engine::asset::AssetServer>> assets,
            engine::ecs::Res<WorldState> world, PlayerPlaces players,
            engine::ecs::Query<engine::ui::Node&, engine::ecs::With<MapMarker>> markers);

// Follows the request in flight: arrival, time-out, or a silent end with a new city.
void travel_status(std::optional<engine::ecs::Res<engine::time::RealTime>> clock,
                   engine::ecs::Res<WorldState> world,
                   std::optional<engine::ecs::Res<city_stream::CityStream>> city,
                   engine::ecs::Query<const Player&> players,
                   engine::ecs::ResMut<Navigation> navigation, engine::ecs::ResMut<MapState> map);

// The overview-picture place (u, v), each 0..1, of a world point: through the atlas bounds in a
// regional world, else through the city's ground half size (north up).
glm::vec2 overview_point(const city_stream::CityStream* city, glm::vec3 point);

// ---- The unattended tour ----

inline constexpr float far_distance = 1000.0F;
inline constexpr std::size_t max_far_stops = 3;
inline constexpr double min_stay_s = 2.0;
inline constexpr double request_timeout_s = 90.0;
inline constexpr double pause_s = 3.0;

// Resource; the tour's progress. Complete and failed are final.
struct CityTour {
    std::deque<Destination> queue;
    std::optional<Destination> current;
    double sent_at = 0.0;
    std::uint64_t plans_at_send = 0;
    std::set<std::string> verified_regions;
    std::uint64_t visits = 0;
    double next_at = 0.0;
    bool complete = false;
    bool failed = false;
    bool planned = false;
    // Stop screenshots still to come from the renderer: the ticket and the file.
    std::vector<std::pair<engine::render::ScreenshotTicket, std::filesystem::path>> shots;
};

// The stops of a whole city: the first three destinations more than 1,000 m from `start`, then
// the one nearest to it.
std::deque<Destination> whole_city_stops(
    const world_contract::presentation::CityPresentation& presentation, glm::vec3 start);
// The stop's id with every character but ASCII letters, digits and "-" turned into "_".
std::string slug(std::string_view id);
// The per-stop screenshot beside `shot`: "<stem>-<slug>.<extension>".
std::filesystem::path stop_screenshot(const std::filesystem::path& shot, std::string_view id);
// "Vec3(12.5, 1.0, -40.25)": each coordinate in the shortest form that reads back exactly, with
// no exponent and a digit after the point.
std::string vec3_text(glm::vec3 v);
// The city around the player is loaded: no load in flight, every planned piece spawned, no
// proxy waiting, and in a regional world the chunks around the player resident.
bool scene_ready(const city_stream::CityStream& city, const world_chunks::WorldChunks* chunks,
                 glm::vec3 player);

// Where the tour's lines go; standard output and error in the game.
struct TourLines {
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
};

// Each frame with `--smoke-city`: plans the stops once the scene is ready, sends one travel
// request at a time, counts a visit when the player stands at the stop in a freshly streamed
// scene, and saves each stop's screenshot when the renderer delivers it.
void smoke_tour(engine::ecs::Res<Settings> settings, engine::ecs::Res<WorldState> world,
                std::optional<engine::ecs::Res<city_stream::CityStream>> city,
                engine::ecs::Res<engine::time::RealTime> clock,
                std::optional<engine::ecs::Res<network::Bridge>> bridge,
                std::optional<engine::ecs::Res<TourLines>> lines,
                std::optional<engine::ecs::ResMut<engine::render::Screenshots>> screenshots,
                PlayerPlaces players,
                std::optional<engine::ecs::Res<world_chunks::WorldChunks>> chunks,
                engine::ecs::ResMut<CityTour> tour);

// The Update sets of the navigation systems, in their frame order: the map's keys and the
// travel status line, the map's drawing, the unattended tour.
struct NavigationControlsSet {};
struct NavigationRenderSet {};
struct CityTourSet {};

// Inserts Navigation, MapState and CityTour unless present and runs `controls` and
// `travel_status` (NavigationControlsSet), `render` (NavigationRenderSet) and `smoke_tour`
// (CityTourSet) each frame in that order.
class CityNavigationPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace city_navigation

}  // namespace kovali
