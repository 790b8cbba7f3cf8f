#pragma once
// The third-person camera: `camera` places the main 3D camera behind the local player, the car
// the player drives or the air taxi the player rides, keeps it out of every solid the player can
// stand beside (city buildings and props, the other cars, a stage's solid props), smooths it,
// widens the view with speed and, on foot, turns the reticle into the aim angles the input sample
// carries. The frame's work is two plain functions, the system only gathers their inputs and writes
// their results.

#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/view_effects.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Resource: the orbit the player chose (mouse and wheel) and the camera's turns.
struct Orbit {
    float yaw = 0.0F;  // the camera stands at (sin yaw, cos yaw) from the followed point
    float pitch = 0.1F;
    float distance = 7.0F;
};

// Resource: the camera's smoothing state; cleared until the first frame with a local player.
struct CameraRig {
    std::optional<float> height{};
    std::optional<glm::vec3> last_target{};
    float distance = 0.0F;  // used last frame, after collision and smoothing
    float speed = 0.0F;     // smoothed horizontal speed of the followed point
};

namespace camera_view {

// A distance query along a unit direction up to a maximum; none without a hit. A view of a
// callable that outlives it, taken implicitly like a function reference, so that a frame
// allocates nothing.
class Ray {
  public:
    template <class F>
    Ray(const F& f)
        : object_(&f), call_([](const void* o, glm::vec3 origin, glm::vec3 direction, float max) {
              return (*static_cast<const F*>(o))(origin, direction, max);
          }) {}
    std::optional<float> operator()(glm::vec3 origin, glm::vec3 direction, float max) const {
        return call_(object_, origin, direction, max);
    }

  private:
    const void* object_;
    std::optional<float> (*call_)(const void*, glm::vec3, glm::vec3, float);
};

// A position and rotation of a followed vehicle.
struct Pose {
    glm::vec3 position{0.0F};
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
};

// A staged mission as the start turn needs it.
struct MissionStart {
    bool city = false;
    std::uint64_t run = 0;
    glm::vec3 origin{0.0F};
    std::optional<glm::vec3> goal{};  // of the local player's pawn, relative to the origin
};

// What the system found this frame.
struct Scene {
    glm::vec3 player{0.0F};
    std::optional<Pose> car{};   // the car the local player drives
    std::optional<Pose> ride{};  // the air taxi carrying the local player
    std::optional<MissionStart> mission{};
    float grapple_range = 0.0F;
    float dt = 0.0F;
};

// The camera's memory between frames.
struct Memory {
    std::uint64_t handled_run = 0;  // the mission run whose start turn was applied
    std::optional<glm::vec3> ride_position{};
};

// What every camera of the frame shares.
struct Shot {
    glm::vec3 focus{0.0F};
    glm::vec3 player{0.0F};
    std::optional<glm::quat> vehicle{};  // the followed vehicle's rotation; none on foot
    float min_distance = 0.0F;
    float lift = 0.0F;
    float reach = 0.0F;  // of the aim and the grapple
    float dt = 0.0F;
};

// A camera's pose and vertical field of view.
struct View {
    glm::vec3 translation{0.0F};
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    float fov = 0.0F;
    // Set by `step` when the camera's point lies more than 30 m from where the camera was: the
    // picture of the last frame shows another place, so temporal anti-aliasing drops it.
    bool history_reset = false;
};

// The nearer of two hits.
[[nodiscard]] std::optional<float> nearer_hit(std::optional<float> a, std::optional<float> b);

// A car's body as the camera meets it: a box `size` (width x, height y, length z) standing on
// the pose's position, turned with it.
struct CarBody {
    Pose pose{};
    glm::vec3 size{0.0F};
};

// Distance along a unit ray to the car's box within `max`; none when it misses or starts inside.
[[nodiscard]] std::optional<float> car_hit(const CarBody& car, glm::vec3 origin,
                                           glm::vec3 direction, float max);

// The first part of a frame: the turns after an air-taxi ride and at a mission start, the
// speed, the focus height and what the cameras share.
[[nodiscard]] Shot frame(const Scene& scene, Orbit& orbit, CameraRig& rig, Memory& memory);

// One camera's new view; updates the rig's distance and, on foot, the aim. `blocking` meets
// what the camera must stay out of, `solid` what the reticle's ray stops at.
[[nodiscard]] View step(const Shot& shot, const Orbit& orbit, const View& current, CameraRig& rig,
                        Aim& aim, Ray blocking, Ray solid);

}  // namespace camera_view

// Per-frame system after `controls`.
void camera(engine::ecs::Res<WorldState> world, engine::ecs::Res<MissionState> mission,
            engine::ecs::Res<engine::time::Time> time,
            std::optional<engine::ecs::Res<Vehicles>> vehicles,
            std::optional<engine::ecs::Res<AirView>> air,
            std::optional<engine::ecs::Res<city_stream::CityStream>> city,
            std::optional<engine::ecs::Res<ShowStage>> stage, engine::ecs::ResMut<Orbit> orbit,
            engine::ecs::ResMut<CameraRig> rig, engine::ecs::ResMut<Aim> aim,
            engine::ecs::Query<const Player&, const engine::transform::Transform&> players,
            engine::ecs::Query<const Car&, const engine::transform::Transform&> cars,
            engine::ecs::Query<engine::render::Camera&, engine::transform::Transform&,
                               engine::ecs::Maybe<engine::render::TemporalAntiAliasing&>,
                               engine::ecs::Without<PortraitCamera>>
                cameras,
            engine::ecs::Local<camera_view::Memory> memory);

}  // namespace kovali
