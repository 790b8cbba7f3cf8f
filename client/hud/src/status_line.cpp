/*
 * Gathers what is known about the city, the players, the frame time and the GPU into one Facts
 * record, turns it into a single string and writes that string into every text marked with Hud.
 * The collecting in hud is kept apart from the wording in status_line, which works on plain values
 * and never touches the world. The text function picks between an empty string, a short form for a
 * running round and the full form. An optional resource that is absent leaves its fields at a
 * fallback or at their initial value.
 */
#include "kovali/hud/status_line.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kovali/gameplay/kind.hpp"

namespace kovali::status_line {

namespace {

// Lower bound for the frame time before it is inverted. A clock delta of 0 is raised to 0.001 s
// and shows as 1000 FPS instead of dividing by zero; 0.02 s passes unchanged and shows as 50.
constexpr float max_frame_rate_seconds = 0.001F;

std::string full(const Facts& f, float fps) {
    const auto& c = f.counters;
    // The arguments fill the placeholders by position, so a new field has to go into both lists at
    // the same place. Two swapped strings would still compile. An empty field leaves its line
    // blank, which keeps the lines below it in place.
    return fmt::format(
        "{} | {}\n"
        "{} | x {:.0f} m / z {:.0f} m | Players {} | Avatars {} | {:.0f} FPS\n"
        "City: {} buildings / {} props / {} roads | {} proxies ({} silhouettes) | {} loads | "
        "{} lights\n"
        "{}\n"
        "WASD move | Shift run | Space jump | RMB orbit | Wheel zoom | Tab map | H HUD\n"
        "Q punch | E kick | R cast | F roll | G fly | U unstuck | F5 reconnect\n"
        "{}\n{}\n{}\n{}\n{}\n{}\n{}",
        f.city, f.status, f.area, f.x, f.z, f.players, f.avatars, fps, c.buildings, c.props,
        c.roads, c.proxies, c.building_proxies, c.loads, c.lights, f.weather, f.asset_error,
        f.detail_error, f.chat_hint, f.travel, f.chunks, f.driving, f.gpu);
}

// Leaves out position, counters, weather and the GPU, but keeps both error fields so that loading
// errors still show during a round.
std::string brief(const Facts& f, float fps) {
    return fmt::format(
        "{} | {} | {:.0f} FPS\n"
        "WASD move | Shift run | P Games | F6 Radio | F10 Homes | H HUD\n"
        "{}\n{}",
        f.city, f.status, fps, f.asset_error, f.detail_error);
}

}  // namespace

std::string gpu_line(const std::vector<engine::render::PassTime>& times) {
    std::string line;
    for (const engine::render::PassTime& pass : engine::render::costliest_passes(times, 3))
        line += fmt::format("{}{} {:.0f} ms", line.empty() ? "GPU: " : " | ", pass.name,
                            pass.milliseconds);
    return line;
}

std::string text(const Facts& facts) {
    // An open panel wins over everything else. The caller still writes the empty string, which
    // clears the earlier text.
    if (facts.panel_open)
        return {};
    const float fps = 1.0F / std::max(facts.frame_seconds, max_frame_rate_seconds);
    if (facts.round_game_id) {
        // An id that yields no kind is treated like an ordinary game and gets the brief form,
        // while a show gets no text at all.
        const auto kind = kovali_gameplay::Kind::from_id(*facts.round_game_id);
        if (kind && kind->is_show())
            return {};
        return brief(facts, fps);
    }
    return full(facts, fps);
}

}  // namespace kovali::status_line

namespace kovali {

namespace {

constexpr const char* no_chat_hint = "Enter chat with people nearby | F1-F4 voice options";

// The first dereference unwraps the optional, the second goes through the resource handle. A panel
// whose resource is absent counts as closed.
template <class R>
bool is_open(const std::optional<R>& panel) {
    return panel && (*panel)->open;
}

}  // namespace

void hud(engine::ecs::Res<WorldState> world, engine::ecs::Res<ArcadeState> arcade,
         engine::ecs::Res<engine::time::RealTime> clock,
         std::optional<engine::ecs::Res<HudState>> hud_state,
         std::optional<engine::ecs::Res<city_stream::CityStream>> city,
         std::optional<engine::ecs::Res<Navigation>> map,
         std::optional<engine::ecs::Res<EnvironmentState>> environment,
         std::optional<engine::ecs::Res<Vehicles>> vehicles,
         std::optional<engine::ecs::Res<GamesUi>> games,
         std::optional<engine::ecs::Res<HomesUi>> homes,
         std::optional<engine::ecs::Res<RadioUiState>> radio,
         std::optional<engine::ecs::Res<Chat>> chat,
         std::optional<engine::ecs::Res<world_chunks::WorldChunks>> chunks,
         std::optional<engine::ecs::Res<engine::render::RenderStats>> render,
         engine::ecs::Query<const Player&, const engine::transform::Transform&> players,
         engine::ecs::Query<const avatar::Rig&, engine::ecs::Without<Face>> rigs,
         engine::ecs::Query<engine::ui::Text&, engine::ecs::With<Hud>> texts) {
    // Leaves before any text is rewritten. Without a HudState the line counts as switched on.
    if (hud_state && !(*hud_state)->status_line)
        return;
    status_line::Facts facts;
    facts.panel_open = is_open(map) || is_open(games) || is_open(homes) || is_open(radio);
    // Without a round the server sends none and the record stays empty.
    if (!arcade->round.round_id.empty())
        facts.round_game_id = arcade->round.game_id;
    facts.city = "Kovali city";
    if (city && (*city)->presentation)
        facts.city = (*city)->presentation->city_name;
    facts.status = world->status;
    // Stays empty until a player's id matches the local one. The loop runs on after the match
    // because it also counts the players.
    std::optional<glm::vec3> local;
    for (auto [player, transform] : players) {
        ++facts.players;
        if (!local && world->local_player && player.id == *world->local_player)
            local = transform.translation;
    }
    // Without a local player the origin stands in, for the coordinates as well as for the district
    // lookup.
    const glm::vec3 position = local.value_or(glm::vec3(0.0F));
    facts.x = position.x;
    facts.z = position.z;
    facts.area = city ? std::string((*city)->district(position)) : std::string("City");
    for ([[maybe_unused]] const avatar::Rig& rig : rigs)
        ++facts.avatars;
    facts.frame_seconds = clock->delta_secs();
    if (city) {
        facts.counters = (*city)->stats;
        facts.detail_error = (*city)->last_error;
    }
    if (environment)
        facts.weather = (*environment)->label();
    facts.asset_error = world->asset_error;
    // Without the chat there is no microphone, so push-to-talk is not offered.
    facts.chat_hint = chat ? (*chat)->hint() : std::string(no_chat_hint);
    if (map)
        facts.travel = (*map)->status;
    if (vehicles)
        facts.driving = (*vehicles)->status_line;
    if (chunks)
        facts.chunks = (*chunks)->status;
    if (render)
        facts.gpu = status_line::gpu_line((*render)->pass_times);

    // Built once, after all facts are in, so each marked text gets the same content.
    const std::string line = status_line::text(facts);
    for (auto text : texts)
        rewrite_text(text, line);
}

}  // namespace kovali
