/*
 * Joins chunk streaming to the running game. Each run of update gathers the local player's id and
 * position, the clock and a way to send network commands, and passes them to run_frame, which does
 * the streaming work. A second system works out the same position, asks whether the city has
 * settled around it, and prints a line only when the watch reports a turn.
 */
#include "kovali/city/chunk_residency.hpp"

#include <cstdio>

#include <fmt/format.h>

namespace world_chunks {

namespace {

// Where the local player's entity is: its newest received pose, else its transform.
std::optional<glm::vec3> local_position(
    const kovali::WorldState& world,
    const engine::ecs::Query<const kovali::Player&, const engine::transform::Transform&>& players) {
    if (!world.local_player)
        return std::nullopt;
    for (auto [player, transform] : players) {
        if (player.id != *world.local_player)
            continue;
        if (!player.buffer.empty())
            return player.buffer.newest().position;
        return transform.translation;
    }
    // The local player is known by id, but no entity carries that id; callers get no position
    // rather than a made-up origin.
    return std::nullopt;
}

}  // namespace

void update(engine::ecs::ResMut<WorldChunks> chunks,
            engine::ecs::ResMut<city_stream::CityStream> city,
            engine::ecs::Res<kovali::WorldState> world,
            engine::ecs::Query<const kovali::Player&, const engine::transform::Transform&> players,
            engine::ecs::Res<engine::time::Time> time,
            std::optional<engine::ecs::Res<kovali::network::Bridge>> bridge) {
    const kovali::network::Bridge* network = bridge ? &**bridge : nullptr;
    const Focus focus{world->local_player, local_position(*world, players)};
    run_frame(*chunks, *city, world->world_ready, focus, time->elapsed_secs_f64(),
              [network](kovali::network::Command command) {
                  // Without a bridge the command is dropped and false is returned, the same answer
                  // as a send that failed.
                  return network != nullptr && network->send(std::move(command));
              });
}

void report_settle(
    engine::ecs::Res<WorldChunks> chunks, engine::ecs::Res<city_stream::CityStream> city,
    engine::ecs::Res<kovali::WorldState> world,
    engine::ecs::Query<const kovali::Player&, const engine::transform::Transform&> players,
    engine::ecs::Local<city_stream::SettleWatch> watch) {
    const bool settled = city_stream::city_settled(*city, *chunks, local_position(*world, players));
    using Turn = city_stream::SettleWatch::Turn;
    const Turn turn = watch->turn(settled);
    if (turn == Turn::none)
        return;
    fmt::print("{} generation={} ready={}/{}\n",
               turn == Turn::settled ? "CITY_SETTLED" : "CITY_UNSETTLED", city->generation,
               city->stats.ready, city->stats.planned);
    // Output to a pipe is buffered in blocks, so without the flush a program waiting for this line
    // could see it much later.
    std::fflush(stdout);
}

}  // namespace world_chunks
