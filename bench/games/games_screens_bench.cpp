// The city games screens per frame with 64 players in the game view: composing every text, and
// the whole screens chain with the panel open, against a 16.7 ms frame; over frames in which
// nothing changes no text may be rewritten.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/text.hpp>
#include <engine/window/window.hpp>

#include "../support/ui_frames.hpp"
#include "kovali/games/arcade_screens.hpp"
#include "kovali/games/city_games.hpp"
#include "kovali/games/games_texts.hpp"

namespace {

namespace ecs = engine::ecs;
// The round, the world state and the avatars must agree on this id. It lies within 1 to 64, so the
// local player is one of the participants.
constexpr std::uint32_t local_id = 7;

// A live code breaker round the local player joined, its view listing 64 players.
kovali::ArcadeState live_round() {
    protocol::RoundState round;
    round.round_id = "r1";
    round.game_id = "code_breaker";
    round.phase = protocol::RoundPhase::Active;
    round.phase_remaining_ms = 60000;
    protocol::ArcadeVenue venue;
    venue.enabled = true;
    venue.game_id = "code_breaker";
    // The zone covers x from 7 to 13 and z from 17 to 23. The text benchmark places the player at
    // its centre, and the avatar of local_id in the screens benchmark stands at x 7, on its edge.
    venue.start = protocol::RoundZone{
        .center_x = 10.0F, .center_z = 20.0F, .half_x = 3.0F, .half_y = 2.0F, .half_z = 3.0F};
    venue.finish = venue.start;
    venue.capacity = 64;
    kovali::ArcadeState arcade;
    for (std::uint32_t id = 1; id <= 64; ++id) {
        protocol::RoundParticipant participant;
        participant.player_id = id;
        participant.status = protocol::ParticipantStatus::Active;
        round.participants.push_back(participant);
    }
    arcade.observe(&round, &venue, local_id, 0.0);
    kovali_gameplay::GameView view;
    view.game_id = "code_breaker";
    view.title = "Code Breaker";
    view.instructions = std::string(400, 'i');
    view.remaining_ms = 50000;
    for (std::uint32_t id = 1; id <= 64; ++id) {
        kovali_gameplay::Progress entry;
        entry.player_id = id;
        // Spreads the scores over 0 to 10 out of id order, with ties: ids 1, 2 and 3 score 4, 8
        // and 1. A list sorted by score therefore differs from one sorted by id.
        entry.score = (id * 37) % 11;
        entry.step = id % 5;
        entry.target = 8;
        entry.hint = std::string(100, 'h');
        view.players.push_back(std::move(entry));
    }
    // The view is stored directly instead of being read from JSON, so parsing plays no part in
    // these benchmarks.
    arcade.view = std::move(view);
    arcade.joined = true;
    // Joining is set by hand as well, and this must be the id of the round above for the two to
    // agree.
    arcade.joined_round = "r1";
    return arcade;
}

void BM_GamesTextsCompose64(benchmark::State& state) {
    const kovali::ArcadeState arcade = live_round();
    const kovali::Invitation invitation;
    const kovali::PuzzleInput puzzle{{1, 2}};
    std::vector<std::string> names;
    std::vector<kovali::games_texts::PlayerName> named;
    for (std::uint32_t id = 1; id <= 64; ++id)
        names.push_back("Resident name " + std::to_string(id));
    // A second loop, run once names is complete: growing that vector can move its strings, which
    // would break any entry that only refers to them. Id 1 is at index 0.
    for (std::uint32_t id = 1; id <= 64; ++id)
        named.push_back({id, names[id - 1]});
    for (auto _ : state) {
        // Both steps are timed, composing the texts and arranging them into slots. The inputs stay
        // the same in every pass, and the position is the centre of the start zone.
        auto texts = kovali::games_texts::slots(kovali::games_texts::compose(
            {arcade, invitation, puzzle, true, 0.5, glm::vec3{10.0F, 0.0F, 20.0F}, true, false,
             std::nullopt, named, std::nullopt}));
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_GamesTextsCompose64)->Unit(benchmark::kMicrosecond);

// The app is put together from single resources instead of a running client, so whatever the
// screens read has to be inserted here before the first frame.
void BM_GamesScreensIdle64(benchmark::State& state) {
    engine::app::App app;
    app.insert_resource(engine::input::ButtonInput<engine::input::KeyCode>{});
    app.insert_resource(engine::time::RealTime{});
    app.insert_resource(city_stream::CityStream{});
    const auto core = std::make_shared<engine::asset::detail::HandleCore>();
    app.insert_resource(engine::asset::Assets<engine::mesh::Mesh>(core));
    app.insert_resource(engine::asset::Assets<engine::mesh::StandardMaterial>(core));
    kovali::WorldState world;
    world.world_ready = true;
    world.local_player = local_id;
    app.insert_resource(std::move(world));
    app.insert_resource(live_round());
    app.insert_resource(kovali::MissionState{});
    kovali::GamesUi games;
    games.open = true;
    // Matches the joined flag set in live_round, so the screens start with the join already behind
    // them.
    games.was_joined = true;
    app.insert_resource(std::move(games));
    engine::window::Window window;
    window.focused = true;
    app.world().spawn(std::move(window));
    // Avatars stand in a row along z 20, each at the x of its id, with the same names as in the
    // text benchmark.
    for (std::uint32_t id = 1; id <= 64; ++id)
        app.world().spawn(kovali::Player{"Resident name " + std::to_string(id), {}, "Idle", id},
                          engine::transform::Transform::from_xyz(static_cast<float>(id), 0, 20));
    app.add_plugins(kovali::CityGamesPlugin{});
    ui_frames::start(state, app);
    const std::size_t changed = ui_frames::measure(state, app);
    state.counters["texts_changed"] = static_cast<double>(changed);
    // The benchmark is also a check: a single rewritten text in the measured frames turns the
    // result into an error instead of a time.
    if (changed != 0)
        state.SkipWithError("frames in which nothing changed rewrote a text");
}
// The number of passes is fixed, so texts_changed covers the same 100 frames in every run and can
// be compared between runs.
BENCHMARK(BM_GamesScreensIdle64)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
