/*
 * Works out where the third-person camera stands and looks, and what the reticle aims at. `camera`
 * finds the local player, the followed vehicle and the staged mission, then calls `frame` once to
 * advance the smoothed speed and height and fix the focus point. After gathering nearby cars it
 * runs `step` for the cameras in its query, which pulls the view in front of obstacles and, on
 * foot, updates the aim. `Orbit`, `CameraRig` and `Memory` carry state between frames, and `step`
 * relies on the speed and focus that `frame` has just produced, so their order matters.
 */
#include "kovali/controls/camera.hpp"

#include <engine/render/view_effects.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client_core/camera_rig.hpp"
#include "client_core/prediction.hpp"
#include "client_core/quaternion.hpp"

namespace kovali {

namespace camera_view {

namespace {

// Floor for the aim's reach: a grapple range of 0 still lets the reticle's ray look for walls 46 m
// out.
constexpr float min_reach = 46.0F;
// A minimum, not a fixed distance: an orbit of 7 m becomes 8 m behind a car, while one of 12 m
// stays 12 m.
constexpr float car_distance = 8.0F;
constexpr float car_lift = 2.0F;
constexpr float taxi_distance = 13.0F;
constexpr float taxi_lift = 3.2F;
constexpr float eye_height = 0.55F;
constexpr float vehicle_focus = 1.2F;
constexpr float turn_pitch = 0.3F;
constexpr float ride_forget = 30.0F;
constexpr float mission_near = 200.0F;
constexpr float teleport_speed = 90.0F;
constexpr float height_snap = 6.0F;
constexpr float speed_rate = 6.0F;
constexpr float height_rate = 12.0F;
constexpr float distance_rate = 5.0F;
constexpr float pose_rate = 8.0F;
constexpr float fov_rate = 5.0F;
// Gap kept between the camera and whatever blocks it, so that the view does not end up right on a
// surface.
constexpr float margin = 0.35F;
constexpr float closest = 0.9F;
constexpr float near_share = 0.8F;  // reticle hits nearer than this share of the distance
constexpr float aim_default = 70.0F;
constexpr float aim_slack = 4.0F;
constexpr float grapple_min = 3.5F;
constexpr float muzzle = 0.5F;
constexpr float fov_epsilon = 0.0001F;
// A camera that moves farther than this in one frame starts its anti-aliasing history anew (m).
constexpr float history_jump = 30.0F;
// The vehicle camera blends linearly only when the rotations are this close.
constexpr float pose_parallel_dot = 0.9999999F;
constexpr float base_fov = std::numbers::pi_v<float> / 4.0F;

float horizontal(glm::vec3 a, glm::vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Share of the remaining gap to close in `dt` seconds. The exponential makes smoothing independent
// of frame rate: two half-length frames close as much as one full frame. With k = 6 and dt = 1/60
// the share is about 0.095; with dt = 0 it is 0, and a negative dt would move away from the goal.
float rate(float k, float dt) {
    return 1.0F - std::exp(-k * dt);
}

// Overwrites the yaw and pitch the player chose but leaves the zoom distance alone.
void turn(Orbit& orbit, float yaw) {
    orbit.yaw = yaw;
    orbit.pitch = turn_pitch;
}

}  // namespace

std::optional<float> nearer_hit(std::optional<float> a, std::optional<float> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

// Slab test: the ray's entry and exit distances are narrowed axis by axis, and a gap between them
// means a miss. For a car 4 m long at the origin and a ray from 10 m behind its centre along its
// length, entry is 8 and exit 12, so the result is 8; with `max` 5 the exit is cut to 5 and there
// is no hit.
std::optional<float> car_hit(const CarBody& car, glm::vec3 origin, glm::vec3 direction, float max) {
    // In the car's own frame its body spans [-w/2, w/2] x [0, h] x [-l/2, l/2].
    const glm::quat back = glm::inverse(car.pose.rotation);
    const glm::vec3 o = back * (origin - car.pose.position);
    const glm::vec3 d = back * direction;
    const glm::vec3 lo(-car.size.x / 2.0F, 0.0F, -car.size.z / 2.0F);
    const glm::vec3 hi(car.size.x / 2.0F, car.size.y, car.size.z / 2.0F);
    // The comparison is strict, so an origin exactly on a face is not inside and can give a hit at
    // 0.
    if (glm::all(glm::greaterThan(o, lo)) && glm::all(glm::lessThan(o, hi)))
        return std::nullopt;
    // Starting at 0 rather than at minus infinity rules out boxes behind the origin: their exit
    // distance is negative and falls below it.
    float near = 0.0F;
    float far = max;
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this pair of faces never crosses them, and dividing by its component
        // would give infinity or NaN. It misses if it starts outside the pair; otherwise this axis
        // sets no limit.
        if (std::abs(d[axis]) < 1e-9F) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis])
                return std::nullopt;
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis];
        float t1 = (hi[axis] - o[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return std::nullopt;
    }
    return near;
}

Shot frame(const Scene& scene, Orbit& orbit, CameraRig& rig, Memory& memory) {
    Shot shot;
    shot.reach = std::max(scene.grapple_range, min_reach);
    shot.player = scene.player;
    shot.dt = scene.dt;
    glm::vec3 target = scene.player;
    // Driving wins over riding when both are present. With neither, `shot.vehicle` stays empty,
    // which is how the later steps recognise a player on foot.
    if (scene.car) {
        target = scene.car->position;
        shot.vehicle = scene.car->rotation;
        shot.min_distance = car_distance;
        shot.lift = car_lift;
    } else if (scene.ride) {
        target = scene.ride->position;
        shot.vehicle = scene.ride->rotation;
        shot.min_distance = taxi_distance;
        shot.lift = taxi_lift;
    }

    // The last ride position outlives the ride, so the turn can be tried again each frame after
    // the player leaves. It is dropped once a yaw is found, or once the player is 30 m away
    // horizontally, where facing the taxi's old place no longer matters.
    if (scene.ride) {
        memory.ride_position = scene.ride->position;
    } else if (memory.ride_position) {
        if (auto yaw = camera_rig::step_out_yaw(scene.player, *memory.ride_position)) {
            turn(orbit, *yaw);
            memory.ride_position.reset();
        } else if (horizontal(scene.player, *memory.ride_position) >= ride_forget) {
            memory.ride_position.reset();
        }
    }

    // The run is marked as handled only when a turn was applied, so a player still too far from
    // the origin, or without a usable yaw, gets another try next frame. Afterwards the player's
    // own orbit is left alone for that run. The goal is relative to the origin, hence the
    // subtraction below.
    if (scene.mission && !scene.mission->city && scene.mission->run != memory.handled_run &&
        scene.mission->goal && glm::distance(scene.player, scene.mission->origin) < mission_near) {
        if (auto yaw =
                camera_rig::entry_yaw(scene.player - scene.mission->origin, *scene.mission->goal)) {
            turn(orbit, *yaw);
            memory.handled_run = scene.mission->run;
        }
    }

    // A jump is not speed: 3 m in 1/60 s reads as 180 m/s and is ignored, leaving the old speed in
    // place. A move of 0.5 m reads as 30 m/s and lifts a speed of 0 to about 2.9. The floor under
    // `dt` avoids dividing by zero.
    if (rig.last_target) {
        const float s = horizontal(*rig.last_target, target) / std::max(scene.dt, 0.001F);
        if (s < teleport_speed)
            rig.speed += (s - rig.speed) * rate(speed_rate, std::max(scene.dt, 0.0F));
    }
    // Stored even after an ignored jump, so that the next frame measures from the new place.
    rig.last_target = target;

    const float h = scene.player.y + eye_height;
    // On foot only the height is eased, which softens steps and kerbs while x and z follow
    // exactly. A difference of 6 m or more, as after a teleport, is taken at once instead of
    // gliding there.
    if (!shot.vehicle && rig.height) {
        if (std::abs(*rig.height - h) < height_snap)
            *rig.height += (h - *rig.height) * rate(height_rate, std::max(scene.dt, 0.0F));
        else
            rig.height = h;
        shot.focus = glm::vec3(scene.player.x, *rig.height, scene.player.z);
    } else {
        // Kept at the player's height during a ride as well, so that easing does not start from a
        // stale height after stepping out.
        rig.height = h;
        shot.focus = shot.vehicle ? target + glm::vec3(0.0F, vehicle_focus, 0.0F)
                                  : glm::vec3(scene.player.x, h, scene.player.z);
    }
    return shot;
}

View step(const Shot& shot, const Orbit& orbit, const View& current, CameraRig& rig, Aim& aim,
          Ray blocking, Ray solid) {
    const bool vehicle = shot.vehicle.has_value();
    const float k_dist = rate(distance_rate, shot.dt);
    const float k_pose = rate(pose_rate, shot.dt);
    const float k_fov = rate(fov_rate, std::max(shot.dt, 0.0F));

    // On foot a negative pitch does not sink the camera below the focus: it stays level and the
    // amount becomes an upward tilt. A pitch of -0.3 thus gives pitch 0 and tilt 0.3.
    float yaw = orbit.yaw;
    float pitch = std::max(orbit.pitch, 0.0F);
    float d = orbit.distance;
    float lift = 0.0F;
    float tilt = std::max(-orbit.pitch, 0.0F);
    if (vehicle) {
        // In a vehicle the orbit's yaw is relative to its heading, so the camera swings round with
        // it. The pitch may fall to -0.15 because the lift makes up for it: at 8 m behind a car
        // the camera is still about 0.8 m above the focus.
        yaw = prediction::yaw_of(*shot.vehicle) + orbit.yaw;
        pitch = std::max(orbit.pitch, -0.15F);
        d = std::max(orbit.distance, shot.min_distance);
        lift = shot.lift;
        tilt = 0.0F;
    }

    const glm::vec3 offset(std::sin(yaw) * d * std::cos(pitch), d * std::sin(pitch) + lift,
                           std::cos(yaw) * d * std::cos(pitch));
    const float length = glm::length(offset);
    const glm::vec3 u = offset / std::max(length, 0.001F);

    // The cast runs past the wanted place by the margin, so a wall just behind it counts too. With
    // a length of 7, a hit at 7.2 gives 6.85 and a hit at 0.5 gives 0.9, the closest allowed
    // unless the orbit itself is shorter.
    float d_c = length;
    if (auto t = blocking(shot.focus, u, length + margin))
        d_c = std::max(std::min(*t - margin, length), std::min(length, closest));
    // Moving in is immediate, since easing would leave the camera inside the obstacle for some
    // frames; moving out is eased. From 3 m towards 7 m, a 1/60 s frame reaches about 3.3 m. A
    // stored distance of 0 means there is nothing to ease from.
    if (d_c >= rig.distance && rig.distance > 0.0F)
        d_c = rig.distance + (d_c - rig.distance) * k_dist;
    rig.distance = d_c;

    const glm::vec3 c = shot.focus + u * d_c;
    const glm::quat look =
        glm::quatLookAtRH(glm::normalize(shot.focus - c), glm::vec3(0.0F, 1.0F, 0.0F));
    // Multiplying on the right turns about the camera's own x axis, so the tilt raises the view
    // whatever the yaw.
    const glm::quat q = look * glm::angleAxis(tilt, glm::vec3(1.0F, 0.0F, 0.0F));

    if (vehicle) {
        aim.grapple_ready = false;
    } else {
        const glm::vec3 w = q * camera_rig::reticle_ray(current.fov);
        // Hits between the camera and the player do not count: the cast starts past them, so
        // a lamp post there does not hide a wall behind it.
        const float skip = near_share * rig.distance;
        const float length_w = rig.distance + shot.reach + aim_slack;
        const auto hit = solid(c + w * skip, w, length_w - skip);
        // The hit is measured from the shifted start of the cast, so the skipped stretch is added
        // back to get the distance from the camera.
        const float aim_distance = hit ? skip + *hit : aim_default;
        const glm::vec3 target = c + w * aim_distance;
        const glm::vec3 eye = shot.player + glm::vec3(0.0F, muzzle, 0.0F);
        // The camera stands away from the player, so its ray cannot serve as the firing direction;
        // the angles are taken from the player's eye to the point the reticle meets. Without
        // angles the previous aim stays.
        if (auto angles = camera_rig::aim_angles(eye, target)) {
            aim.yaw = angles->yaw;
            aim.pitch = angles->pitch;
            const glm::vec3 fire(std::sin(angles->yaw) * std::cos(angles->pitch),
                                 std::sin(angles->pitch),
                                 std::cos(angles->yaw) * std::cos(angles->pitch));
            // A second cast from the player, because something beside the camera's ray may stand
            // in the line of fire. A grapple needs a wall from 3.5 m up to the reach.
            const auto wall = solid(eye, fire, shot.reach);
            aim.grapple_ready = wall && *wall >= grapple_min;
        }
    }

    View next = current;
    // Measured to the wanted point, not the blended one, so in a vehicle the flag repeats until
    // the view has caught up to within 30 m.
    next.history_reset = glm::distance(current.translation, c) > history_jump;
    // On foot the pose is taken unblended, because the aim was computed from exactly this point
    // and rotation.
    if (vehicle) {
        next.translation = current.translation + (c - current.translation) * k_pose;
        next.rotation = interpolation::slerp(current.rotation, q, k_pose, pose_parallel_dot);
    } else {
        next.translation = c;
        next.rotation = q;
    }
    const float target_fov = base_fov * camera_rig::speed_widening(rig.speed, vehicle);
    const float fov = current.fov + (target_fov - current.fov) * k_fov;
    // Tiny changes are dropped and `next` keeps the current value, so the caller can compare the
    // two exactly to see whether to write the lens.
    if (std::abs(fov - current.fov) > fov_epsilon)
        next.fov = fov;
    return next;
}

}  // namespace camera_view

namespace {

// Cars farther from the followed point than this cannot come between it and the camera (m).
constexpr float car_reach = 30.0F;
// At most this many nearby cars are tested, so that a frame allocates nothing.
constexpr std::size_t car_cap = 16;

// Without a pawn for the local player, or when that pawn has no goal, `goal` stays empty and
// `frame` makes no start turn.
std::optional<camera_view::MissionStart> mission_start(const MissionState& mission,
                                                       std::uint32_t local) {
    if (!mission.view)
        return std::nullopt;
    const auto& show = mission.view->show;
    camera_view::MissionStart start{mission.view->city, mission.view_serial,
                                    glm::vec3(show.origin.x, show.origin.y, show.origin.z)};
    for (const auto& pawn : show.pawns) {
        if (pawn.id == local) {
            if (pawn.goal)
                start.goal = glm::vec3(pawn.goal->x, pawn.goal->y, pawn.goal->z);
            break;
        }
    }
    return start;
}

}  // namespace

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
            engine::ecs::Local<camera_view::Memory> memory) {
    // Leaving here or below keeps the rig, aim and cameras as they were.
    if (!world->local_player)
        return;
    const std::uint32_t local = *world->local_player;
    std::optional<glm::vec3> player;
    for (auto [p, transform] : players) {
        if (p.id == local) {
            player = transform.translation;
            break;
        }
    }
    if (!player)
        return;

    camera_view::Scene scene;
    scene.player = *player;
    scene.dt = time->delta_secs();
    scene.grapple_range = mission->grapple_range;
    scene.mission = mission_start(*mission, local);
    if (vehicles && (*vehicles)->driving) {
        for (auto [car, transform] : cars) {
            if (car.id == *(*vehicles)->driving) {
                scene.car = camera_view::Pose{transform.translation, transform.rotation};
                break;
            }
        }
    }
    if (air && (*air)->ride)
        scene.ride = camera_view::Pose{(*air)->ride->position, (*air)->ride->rotation};

    // Called once, outside the camera loop, because it advances the speed and height smoothing.
    // The car search below also needs its focus.
    const camera_view::Shot shot = camera_view::frame(scene, *orbit, *rig, *memory);

    // The cars near the followed point but the one driven, which the camera follows.
    std::array<camera_view::CarBody, car_cap> bodies{};
    std::size_t nearby = 0;
    // Takes the first 16 cars in range in query order, not the nearest 16.
    for (auto [car, transform] : cars) {
        if (nearby == bodies.size())
            break;
        if (vehicles && (*vehicles)->driving == car.id)
            continue;
        if (glm::distance(transform.translation, shot.focus) > car_reach)
            continue;
        const world_contract::Vec3& size = car.spec.size;
        bodies[nearby++] = {{transform.translation, transform.rotation},
                            glm::vec3(size.x, size.y, size.z)};
    }
    const city_stream::CityStream* streamed = city ? &**city : nullptr;
    const ShowStage* drawn = stage ? &**stage : nullptr;
    const std::span<const camera_view::CarBody> near_cars(bodies.data(), nearby);
    const auto cast = [streamed, drawn, near_cars](bool with_cars) {
        return [streamed, drawn, near_cars, with_cars](glm::vec3 origin, glm::vec3 direction,
                                                       float max) {
            std::optional<float> hit;
            if (streamed)
                hit = streamed->ray(origin, direction, max, false);
            if (drawn)
                hit = camera_view::nearer_hit(hit, drawn->ray(origin, direction, max));
            if (with_cars)
                for (const camera_view::CarBody& body : near_cars)
                    hit = camera_view::nearer_hit(
                        hit, camera_view::car_hit(body, origin, direction, max));
            return hit;
        };
    };
    // The camera stays out of every module, the stage and the cars; the reticle meets the city
    // and the stage.
    const auto blocking = cast(true);
    const auto solid = cast(false);
    for (auto [lens, transform, antialiasing] : cameras) {
        const camera_view::View current{transform.read().translation, transform.read().rotation,
                                        lens.read().fov_y};
        const camera_view::View next =
            camera_view::step(shot, *orbit, current, *rig, *aim, blocking, solid);
        // In a vehicle only position and rotation are written; on foot the whole transform is
        // replaced.
        if (shot.vehicle) {
            transform->translation = next.translation;
            transform->rotation = next.rotation;
        } else {
            *transform = engine::transform::Transform::from_translation(next.translation)
                             .with_rotation(next.rotation);
        }
        if (next.fov != current.fov)
            lens->fov_y = next.fov;
        if (antialiasing && next.history_reset)
            antialiasing->reset = true;
    }
}

}  // namespace kovali
