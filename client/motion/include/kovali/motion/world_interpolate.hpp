#pragma once
// Places every player entity each frame: remote players 100 ms of frame clock behind their
// snapshots, the local player at the movement predictor's pose while prediction is on.

#include <optional>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "client_core/prediction.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/world/world.hpp"

namespace kovali::world {

// How far behind the frame clock remote players are drawn.
inline constexpr double interpolation_delay = 0.1;

// The collision query of the predictor: the nearer hit of the city's colliders and the show
// stage's solid boxes, each only when given.
[[nodiscard]] prediction::RayQuery collision_ray(const city_stream::CityStream* city,
                                                 const ShowStage* stage);

// The local player's walking animation while the predictor moves it: the server's idle, walk
// and run (swim and tread) follow the predicted motion; action animations stay.
[[nodiscard]] std::optional<std::string_view> predicted_animation(std::string_view server,
                                                                  bool moving, bool running);

void interpolate(engine::ecs::Res<engine::time::Time> time,
                 engine::ecs::Res<engine::time::RealTime> real, engine::ecs::Res<WorldState> world,
                 std::optional<engine::ecs::ResMut<prediction::LocalPrediction>> prediction,
                 std::optional<engine::ecs::Res<city_stream::CityStream>> city,
                 std::optional<engine::ecs::Res<ShowStage>> stage,
                 engine::ecs::Query<Player&, engine::transform::Transform&> players,
                 engine::ecs::Local<double> last_line);

}  // namespace kovali::world

namespace kovali {

// The Update set in which the players are placed for the frame.
struct WorldMotionSet {};

// Adds `world::interpolate` to Update in `WorldMotionSet`.
class WorldMotionPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
