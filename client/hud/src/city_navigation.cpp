/*
 * Drives the city map: opens and closes its panel, lets the player pick a destination by digit key
 * or button, and follows the trip until it ends. `controls` reads the input, sends the travel
 * command and stores the trip as pending in `MapState`; `travel_status`, chained after it, turns
 * that trip into an arrival or a timeout message. `render` then builds or rebuilds the panel from
 * the streamed city's presentation and places the player's dot on the picture. `Navigation`
 * carries the open flag and the status line, while `MapState` holds the panel entity, the page,
 * the dirty flag and the trip. The city's generation ties both panel and trip to one installed
 * city, so a change of city drops them.
 */
#include "kovali/hud/city_map.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include <engine/ecs/name.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/ui/image_asset.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/city/chunk_interest.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/companion/companion.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/command.hpp"
#include "kovali/world/world.hpp"

namespace kovali::city_navigation {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::input::KeyCode;
using ui::Color;
using ui::Val;

namespace {

constexpr Color text_colour = Color::srgb(0.94F, 0.95F, 0.96F, 1.0F);
constexpr Color button_colour = Color::srgb(0.16F, 0.24F, 0.28F, 1.0F);
constexpr Color panel_colour = Color::srgb(0.05F, 0.08F, 0.11F, 0.97F);
constexpr Color dot_colour = Color::srgb(0.95F, 0.18F, 0.16F, 1.0F);
constexpr float dot_side = 10.0F;

// The position in this array is the offset of the destination on the current page, so it must stay
// in step with the numbers that `build_panel` prints.
constexpr std::array<KeyCode, 9> digits = {KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3,
                                           KeyCode::Digit4, KeyCode::Digit5, KeyCode::Digit6,
                                           KeyCode::Digit7, KeyCode::Digit8, KeyCode::Digit9};

ui::Text text(std::string content, float size) {
    return ui::Text::of(std::move(content), ui::TextFont::sized(size), text_colour);
}

// Whether the map may take the keyboard this frame.
bool keyboard_free(const WorldState& world,
                   const ecs::Query<const engine::window::Window&>& windows,
                   const KeyboardOwner* owner) {
    if (!world.world_ready)
        return false;
    // One focused window is enough; with no window at all the keyboard does not count as free.
    bool focused = false;
    for (const auto& window : windows)
        focused = focused || window.focused;
    if (!focused)
        return false;
    return !keyboard::dialogue_owns_keyboard(owner);
}

// Does nothing when no panel exists. The stored id is cleared together with the despawn, because
// `render` and `controls` take its presence to mean that the panel is there.
void close_panel(ecs::Commands& commands, MapState& map) {
    if (map.panel) {
        commands.entity(*map.panel).despawn_recursive();
        map.panel.reset();
    }
}

std::optional<glm::vec3> local_translation(const WorldState& world, PlayerPlaces& players) {
    if (!world.local_player)
        return std::nullopt;
    for (auto [player, transform] : players)
        if (player.id == *world.local_player)
            return transform.translation;
    return std::nullopt;
}

// Spawns the whole panel afresh from `navigation` and the city; nothing is updated in place, so
// the caller closes the old panel first. A city without a presentation, or no city, gets a panel
// with a single line of text.
void build_panel(ecs::Commands& commands, MapState& navigation, const city_stream::CityStream* city,
                 engine::asset::AssetServer* assets) {
    ui::Node root;
    root.position_type = ui::PositionType::absolute;
    root.left = Val::Px(130.0F);
    root.top = Val::Px(125.0F);
    root.width = Val::Px(960.0F);
    root.height = Val::Px(560.0F);
    root.padding = ui::UiRect::all(Val::Px(22.0F));
    root.column_gap = Val::Px(24.0F);
    root.row_gap = Val::Px(24.0F);
    ecs::EntityCommands panel = commands.spawn(root, ui::BackgroundColor{panel_colour},
                                               ui::ZIndex{30}, ecs::Name("City map"));
    const world_contract::presentation::CityPresentation* presentation =
        city != nullptr && city->presentation ? &*city->presentation : nullptr;
    if (presentation == nullptr) {
        panel.spawn_child(ui::Node{},
                          text("This city has no overview or travel destinations.\nTab closes "
                               "the map.",
                               22.0F));
    } else {
        ui::Node picture;
        picture.width = Val::Px(overview_side);
        picture.height = Val::Px(overview_side);
        // The dot's offsets are computed from `overview_side`, so a picture shrunk by the row
        // layout would show the player in the wrong place.
        picture.flex_shrink = 0.0F;
        ui::ImageAsset overview;
        // Without an asset server the image stays unset, but the dot and the destination list are
        // still built.
        if (assets != nullptr)
            overview.image =
                assets->load<engine::mesh::Image>("city/" + presentation->overview_image);
        ecs::EntityCommands image = panel.spawn_child(picture, std::move(overview));
        // A child of the picture, so its offsets count from the picture's top left corner. It
        // starts without any; `render` finds it by `MapMarker` and sets them.
        ui::Node dot;
        dot.position_type = ui::PositionType::absolute;
        dot.width = Val::Px(dot_side);
        dot.height = Val::Px(dot_side);
        image.spawn_child(dot, ui::BorderRadius::all(Val::Percent(50.0F)),
                          ui::BackgroundColor{dot_colour}, ui::ZIndex{31}, MapMarker{});

        ui::Node list;
        list.flex_direction = ui::FlexDirection::column;
        list.width = Val::Px(370.0F);
        list.row_gap = Val::Px(8.0F);
        ecs::EntityCommands column = panel.spawn_child(list);
        const auto& destinations = presentation->destinations;
        const std::size_t pages = page_count(destinations.size());
        // The stored page may lie past the end of this city's list. `page_count` is at least 1, so
        // the subtraction cannot wrap.
        navigation.page = std::min(navigation.page, pages - 1);
        column.spawn_child(ui::Node{},
                           text(fmt::format("{}\nTab closes | 1-9 travel\nDestinations {}/{}",
                                            presentation->city_name, navigation.page + 1, pages),
                                21.0F));
        const std::size_t first = navigation.page * per_page;
        // Numbers restart at 1 on each page: the third entry reads 3 whatever the page, and
        // `controls` maps Digit3 back to `page * per_page + 2`.
        for (std::size_t i = first; i < std::min(first + per_page, destinations.size()); ++i) {
            const Destination& d = destinations[i];
            column.add_child(map_button(commands, fmt::format("{}  {}", i - first + 1, d.label),
                                        MapAction{MapAction::Travel{d.id}}));
        }
        // Both buttons appear on every page of a longer list, since `turn_page` wraps round at
        // either end.
        if (destinations.size() > per_page) {
            column.add_child(
                map_button(commands, "< Previous destinations", MapAction{MapAction::Page{-1}}));
            column.add_child(
                map_button(commands, "Next destinations >", MapAction{MapAction::Page{1}}));
        }
    }
    // These three fields are what `render` compares to decide on a rebuild. The generation is 0
    // without a city, as it is there; a different fallback would rebuild the panel every frame.
    navigation.panel = panel.id();
    navigation.dirty = false;
    navigation.panel_generation = city != nullptr ? city->generation : 0;
}

}  // namespace

// Division rounded up, but never below 1, so an empty list still has a page to show and
// `turn_page` never takes a remainder by zero. With nine per page, 10 destinations give (10 + 8) /
// 9 = 2.
std::size_t page_count(std::size_t count) {
    return std::max<std::size_t>((count + per_page - 1) / per_page, 1);
}

// Moves by one page and wraps; only the sign of `step` counts, and zero goes forward. With 3
// pages, stepping back from page 0 gives (0 + 2) % 3 = 2. The first remainder brings a page left
// over from a longer list into range.
std::size_t turn_page(std::size_t page, int step, std::size_t count) {
    const std::size_t pages = page_count(count);
    // Adding pages - 1 instead of subtracting keeps the unsigned sum from wrapping below 0.
    const std::size_t back = step < 0 ? pages - 1 : 1;
    return (page % pages + back) % pages;
}

// The button is spawned without a parent; the caller attaches the returned entity. `controls`
// later reads the `MapAction` stored on it.
ecs::Entity map_button(ecs::Commands& commands, std::string label, MapAction action) {
    ui::Node node;
    node.min_height = Val::Px(30.0F);
    node.padding = ui::UiRect::all(Val::Px(6.0F));
    ecs::EntityCommands button =
        commands.spawn(node, ui::BackgroundColor{button_colour}, ui::Button{}, std::move(action));
    button.spawn_child(ui::Node{}, text(std::move(label), 16.0F));
    return button.id();
}

void controls(ecs::Commands commands, ecs::Res<Keys> keys,
              ecs::Query<const engine::window::Window&> windows, ecs::Res<WorldState> world,
              std::optional<ecs::ResMut<KeyboardOwner>> owner,
              std::optional<ecs::Res<city_stream::CityStream>> city,
              std::optional<ecs::Res<network::Bridge>> bridge,
              std::optional<ecs::Res<engine::time::RealTime>> clock,
              ecs::ResMut<Navigation> navigation, ecs::ResMut<MapState> map_res,
              MapButtons buttons) {
    const bool was_open = navigation.read().open;
    const bool free = keyboard_free(*world, windows, keyboard::of(owner));
    const bool tab = free && keys->just_pressed(KeyCode::Tab);
    const bool escape = was_open && keys->just_pressed(KeyCode::Escape);
    // Tab flips the state and Escape only closes. Losing the keyboard, by an unready world, lost
    // focus or a conversation, closes an open map too: closed with Tab gives true, open with Tab
    // gives false, open without either key stays true.
    const bool open = free && (was_open != tab) && !escape;
    if (open != was_open)
        navigation->open = open;
    keyboard::tell(owner, &KeyboardOwner::map, open);
    if (tab)
        map_res->dirty = true;
    if (!open) {
        if (map_res.read().panel)
            close_panel(commands, *map_res);
        return;
    }
    if (!city || !(**city).presentation)
        return;
    const world_contract::presentation::CityPresentation& presentation = *(**city).presentation;
    const auto& destinations = presentation.destinations;

    std::optional<std::string> chosen;
    for (std::size_t d = 0; d < digits.size(); ++d) {
        if (!keys->just_pressed(digits[d]))
            continue;
        const std::size_t index = map_res.read().page * per_page + d;
        // A digit past the end of the list clears the choice, so on a short last page it does
        // nothing. If several digits go down in one frame, the last one in array order decides.
        chosen = index < destinations.size() ? std::optional(destinations[index].id) : std::nullopt;
    }
    // Buttons are read after the digits, so a pressed destination button wins over a digit of the
    // same frame.
    for (auto [interaction, action] : buttons) {
        if (interaction != ui::Interaction::pressed)
            continue;
        if (const auto* page = std::get_if<MapAction::Page>(&action.kind)) {
            MapState& map = *map_res;
            map.page = turn_page(map.page, page->step, destinations.size());
            map.dirty = true;
        } else if (const auto* travel = std::get_if<MapAction::Travel>(&action.kind)) {
            chosen = travel->id;
        }
    }
    if (!chosen)
        return;
    const Destination* destination = presentation.destination(*chosen);
    if (destination == nullptr || !bridge)
        return;
    // If the command is not accepted, nothing below runs: the map stays open and no trip is
    // recorded, so the player can pick again.
    if (!(**bridge).send(network::Command{network::Command::Travel{destination->id}}))
        return;
    // The player stops at once rather than walking on until the server moves them.
    (**bridge).publish(protocol::ClientInput{});
    navigation->status = fmt::format("Travelling to {}...", destination->label);
    navigation->open = false;
    // The owner was told above that the map is open; this corrects it in the same frame, now that
    // the trip has closed the map.
    keyboard::tell(owner, &KeyboardOwner::map, false);
    MapState& map = *map_res;
    // Starting a trip replaces an earlier one and drops its final line, so `pending` and
    // `final_at` are not set together. The current generation is stored as well, or
    // `travel_status` could take the trip for one from another city and discard it.
    map.pending = *destination;
    map.final_at.reset();
    map.city_generation = (**city).generation;
    map.requested_at = clock ? (**clock).elapsed_secs_f64() : 0.0;
    close_panel(commands, map);
}

// Maps a world position to fractions of the picture, from 0 at the left and top to 1 at the right
// and bottom. Without an atlas the city is taken as a square centred on the origin, with z growing
// upwards: for a half size of 200, x = 100 and z = 100 give 100 / 200 * 0.5 + 0.5 = 0.75 and 0.5 -
// 0.25 = 0.25.
glm::vec2 overview_point(const city_stream::CityStream* city, glm::vec3 point) {
    if (city != nullptr && city->atlas) {
        const chunk_interest::MapPoint p = city->map_point(point);
        return {p.u, p.v};
    }
    // The floor of 1 keeps the division valid when there is no city or its size is 0.
    const float half = std::max(city != nullptr ? city->ground_half_size : 0.0F, 1.0F);
    // Clamping holds the dot on the picture's edge for a player outside the ground. A NaN would
    // pass through the clamp, so non-finite values go to the middle instead.
    const auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0F, 1.0F) : 0.5F; };
    return {unit(point.x / half * 0.5F + 0.5F), unit(0.5F - point.z / half * 0.5F)};
}

void render(ecs::Commands commands, ecs::Res<Navigation> navigation, ecs::ResMut<MapState> map_res,
            std::optional<ecs::Res<city_stream::CityStream>> city,
            std::optional<ecs::ResMut<engine::asset::AssetServer>> assets,
            ecs::Res<WorldState> world, PlayerPlaces players,
            ecs::Query<ui::Node&, ecs::With<MapMarker>> markers) {
    const MapState& seen = map_res.read();
    const city_stream::CityStream* stream = city ? &**city : nullptr;
    const std::uint64_t generation = stream != nullptr ? stream->generation : 0;
    // A closed map is never built here; `controls` removes its panel. An open one is rebuilt on a
    // page turn or when another city is installed.
    if (navigation->open && (!seen.panel || seen.dirty || seen.panel_generation != generation)) {
        MapState& map = *map_res;
        close_panel(commands, map);
        build_panel(commands, map, stream, assets ? &**assets : nullptr);
    }
    // Without the local player's entity the dot marks the world's origin.
    const glm::vec3 here = local_translation(*world, players).value_or(glm::vec3(0.0F));
    const glm::vec2 uv = overview_point(stream, here);
    // Half the dot's side is taken off so that its centre, not its corner, lies on the point.
    const Val left = Val::Px(uv.x * overview_side - dot_side / 2.0F);
    const Val top = Val::Px(uv.y * overview_side - dot_side / 2.0F);
    for (auto node : markers) {
        if (node.read().left == left && node.read().top == top)
            continue;
        node->left = left;
        node->top = top;
    }
}

void travel_status(std::optional<ecs::Res<engine::time::RealTime>> clock,
                   ecs::Res<WorldState> world,
                   std::optional<ecs::Res<city_stream::CityStream>> city,
                   ecs::Query<const Player&> players, ecs::ResMut<Navigation> navigation,
                   ecs::ResMut<MapState> map_res) {
    const MapState& seen = map_res.read();
    const std::uint64_t generation = city ? (**city).generation : 0;
    const double now = clock ? (**clock).elapsed_secs_f64() : 0.0;
    // A lost world or a new city ends any trip and goes back to the first page. The generation is
    // stored here, so a new city takes this branch for one frame, while an unready world takes it
    // every frame.
    if (!world->world_ready || seen.city_generation != generation) {
        // Skips the writes once everything is already reset, as during a long wait for the world.
        if (seen.pending || seen.city_generation != generation || seen.page != 0 || !seen.dirty ||
            seen.final_at) {
            MapState& map = *map_res;
            map.pending.reset();
            map.final_at.reset();
            map.city_generation = generation;
            map.page = 0;
            map.dirty = true;
        }
        if (!navigation.read().status.empty())
            navigation->status.clear();
        return;
    }
    // A final line gives way after a while, so the notices it outranks can show again.
    if (seen.final_at && now - *seen.final_at >= final_status_s) {
        navigation->status.clear();
        map_res->final_at.reset();
        return;
    }
    if (!seen.pending)
        return;
    // Arrival is judged by the newest buffered position, not by the `Transform` that places the
    // dot. With no local player or an empty buffer it stays unset, and only the timeout can end
    // the trip.
    std::optional<glm::vec3> latest;
    if (world->local_player)
        for (const auto& player : players)
            if (player.id == *world->local_player && !player.buffer.empty()) {
                latest = player.buffer.newest().position;
                break;
            }
    // Copied, because `seen` refers to the same `MapState` whose `pending` is reset below.
    const Destination target = *seen.pending;
    const glm::vec3 goal{target.position.x, target.position.y, target.position.z};
    // Arrival is tested before the timeout, so a player who is there on the very frame the time
    // runs out still gets the arrival line. The distance includes height.
    if (latest && glm::length(*latest - goal) <= arrival_radius) {
        navigation->status = fmt::format("Arrived at {}.", target.label);
    } else if (now - seen.requested_at >= confirm_timeout_s) {
        navigation->status =
            fmt::format("Travel to {} was not confirmed. Press Tab to retry.", target.label);
    } else {
        return;
    }
    // Either outcome ends the trip; `final_at` starts the time for which its line stays up.
    MapState& map = *map_res;
    map.pending.reset();
    map.final_at = now;
}

void CityNavigationPlugin::build(engine::app::App& app) {
    app.init_resource<Navigation>();
    app.init_resource<MapState>();
    app.init_resource<CityTour>();
    app.configure_sets(engine::app::Update, ecs::set<NavigationControlsSet>());
    // Rendering after the controls lets an opened map or a turned page be built in the same frame.
    app.configure_sets(engine::app::Update,
                       ecs::set<NavigationRenderSet>().after<NavigationControlsSet>());
    app.configure_sets(engine::app::Update, ecs::set<CityTourSet>().after<NavigationRenderSet>());
    // `controls` comes first so that `travel_status` sees a trip in the frame it begins.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&controls>(), ecs::system<&travel_status>())
                        .in_set<NavigationControlsSet>());
    app.add_systems(engine::app::Update, ecs::system<&render>().in_set<NavigationRenderSet>());
    app.add_systems(engine::app::Update, ecs::system<&smoke_tour>().in_set<CityTourSet>());
}

}  // namespace kovali::city_navigation
