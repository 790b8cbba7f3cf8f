/*
 * Turns the player's situation into the row of interaction prompts. prompts() gathers world,
 * mission, vehicle and panel state into one Surroundings value, hud_model::interaction_prompts()
 * turns that into a list, and the chip, key and label entities then pick their entry by index. It
 * also keeps HudState::entered_at, the time the world became ready, and reads the grapple_ready
 * flag that reticle() stores in the same resource.
 */
#include "kovali/hud/hud_prompts.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "kovali/hud/prompts.hpp"
#include "kovali/missions/missions.hpp"

namespace kovali::game_hud {

namespace ui = engine::ui;

namespace {

constexpr float reach = 5.0F;

template <class T>
bool is_open(const std::optional<ecs::Res<T>>& panel) {
    return panel && (*panel)->open;
}

// Height is ignored: (0, 10, 0) and (3, 50, 4) are 5 apart.
float flat_distance(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

void show(ecs::Mut<ui::Node>& node, bool shown) {
    const ui::Display display = shown ? ui::Display::flex : ui::Display::none;
    if (node.read().display != display)
        node->display = display;
}

// The text is left alone when it already is exactly one span with the wanted string. Otherwise
// extra spans are dropped and the first one's string is replaced.
void write(ecs::Mut<ui::Text>& text, const std::string& wanted) {
    const ui::Text& current = text.read();
    if (current.spans.size() == 1 && current.spans[0].text == wanted)
        return;
    ui::Text& next = *text;
    next.spans.resize(1);
    next.spans[0].text = wanted;
}

}  // namespace

void prompts(std::optional<ecs::Res<engine::time::RealTime>> clock, ecs::Res<WorldState> world,
             ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
             std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<AirView>> air,
             std::optional<ecs::Res<MouseLook>> mouse_look, std::optional<ecs::Res<HackOffer>> hack,
             std::optional<ecs::Res<FightOffer>> fight,
             std::optional<ecs::Res<KeyboardOwner>> owner, std::optional<ecs::Res<Navigation>> map,
             std::optional<ecs::Res<GamesUi>> games, std::optional<ecs::Res<HomesUi>> homes,
             std::optional<ecs::Res<RadioUiState>> radio, ecs::ResMut<HudState> hud,
             PlayerPoses players, ecs::Query<const Car&, const engine::transform::Transform&> cars,
             ecs::Query<ui::Node&, const PromptChip&> chips,
             ecs::Query<ui::Node&, const PromptKey&> caps,
             ecs::Query<ui::Text&, const PromptKeyText&> keys,
             ecs::Query<ui::Text&, const PromptLabel&> labels) {
    const double now = clock ? (*clock)->elapsed_secs_f64() : 0.0;
    // The entry time is set once when the world becomes ready and cleared when it stops being
    // ready, so a second entry counts seconds_in_world from 0 again.
    if (!world->world_ready) {
        if (hud.read().entered_at)
            hud->entered_at.reset();
    } else if (!hud.read().entered_at) {
        hud->entered_at = now;
    }
    const HudState& state = hud.read();
    const MissionState& mission = *missions;

    hud_model::Surroundings around;
    const std::optional<glm::vec3> here = local_position(*world, players);
    around.local_player = here.has_value();
    around.in_game = arcade->joined;
    around.driving = vehicles && (*vehicles)->driving.has_value();
    around.conversation_busy = keyboard::holds_feature_keys(keyboard::of(owner));
    around.panel_open = is_open(map) || is_open(games) || is_open(homes) || is_open(radio) ||
                        state.phone_open || state.help_open;
    // Kept alive for the views the surroundings hold.
    const std::optional<std::pair<std::uint32_t, std::string>> other =
        here ? mission_visuals::nearest_other(*world, players) : std::nullopt;
    // Without a position none of these nearby facts can be measured, so they keep their defaults
    // and local_player is false.
    if (here) {
        // Cars with driver_id 0 count when they are less than 5 units away in full 3D: 4.9 is in
        // reach, exactly 5 is not.
        for (auto [car, transform] : cars)
            if (car.state.driver_id == 0 && glm::distance(transform.translation, *here) < reach)
                around.car_in_reach = true;
        if (other)
            around.nearby = hud_model::Surroundings::Other{other->first, other->second};
        if (const mission_state::Site* site = mission.at_terminal(*here))
            around.terminal = hud_model::Surroundings::Terminal{site->title, site->ready_in_s};
        // Carries two distances: the one nearest() reports and the horizontal one to the site's
        // terminal.
        if (const auto nearest = mission.nearest(*here))
            around.nearest_site =
                hud_model::Surroundings::NearestSite{nearest->site->title, nearest->distance,
                                                     flat_distance(*here, nearest->site->terminal)};
        if (const mission_state::Offer* offer = mission.offer_at(*here))
            around.offer =
                hud_model::Surroundings::Offer{offer->title, offer->description, offer->price};
    }
    if (air)
        around.air = hud_model::Surroundings::Air{
            .aboard = (*air)->ride.has_value(),
            .ready = (*air)->ready.has_value(),
            .picker_open = (*air)->picker,
            .can_skip = mission.air && mission.air->can_skip,
        };
    around.mission_running = mission.view.has_value();
    around.mission_in_city = mission.view && mission.view->city;
    around.crew = mission.crew;
    if (hack && (*hack)->text)
        around.hack = *(*hack)->text;
    if (fight && (*fight)->name)
        around.rob = *(*fight)->name;
    around.grapple_ready = state.grapple_ready;
    if (mouse_look && (*mouse_look)->enabled)
        around.pointer = hud_model::Surroundings::Pointer{.freed = (*mouse_look)->released};
    // entered_at is unset while the world is not ready, which leaves seconds_in_world at its
    // default.
    if (state.entered_at)
        around.seconds_in_world = now - *state.entered_at;

    const std::vector<hud_model::Prompt> list = hud_model::interaction_prompts(around);
    // Null past the end of the list: with two prompts, indexes 0 and 1 give an entry and index 2
    // gives null, so the third chip is hidden and its texts are emptied.
    const auto at = [&list](std::size_t i) { return i < list.size() ? &list[i] : nullptr; };
    static const std::string empty;
    for (auto [node, chip] : chips)
        show(node, at(chip.index) != nullptr);
    // A prompt without a key keeps its chip and label but loses the key cap.
    for (auto [node, cap] : caps)
        show(node, at(cap.index) != nullptr && !at(cap.index)->key.empty());
    for (auto [text, key] : keys)
        write(text, at(key.index) ? at(key.index)->key : empty);
    for (auto [text, label] : labels)
        write(text, at(label.index) ? at(label.index)->label : empty);
}

}  // namespace kovali::game_hud
