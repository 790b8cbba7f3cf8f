// Shot tracers: a thinning beam with muzzle and impact flashes for the guns and the baton, a
// flying ball with a burst at its end for everything else.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include <engine/mesh/mesh_components.hpp>
#include <engine/render/visibility.hpp>

#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world.hpp"

namespace kovali::weapons {

namespace ecs = engine::ecs;
using engine::transform::Transform;

namespace {

// Shots shorter than this are not drawn at all.
constexpr float shortest_shot = 0.2F;
// Upper limit for how far in front of the shot's origin a tracer begins.
constexpr float muzzle_reach = 0.7F;
constexpr float ball_speed = 42.0F;

// Turns -Z onto `dir` with +Y kept up; a vertical beam keeps +Z up instead.
glm::quat facing(glm::vec3 dir) {
    const float length = glm::length(dir);
    // Written as a negated comparison so that a NaN length is caught along with zero; either would
    // spoil the division below.
    if (!(length > 0.0F) || !std::isfinite(length))
        return glm::quatLookAt(glm::vec3(0.0F, 0.0F, 1.0F), glm::vec3(0.0F, 1.0F, 0.0F));
    const glm::vec3 forward = dir / length;
    // quatLookAt needs an up vector that is not parallel to the view direction, otherwise their
    // cross product vanishes and the rotation is undefined.
    const glm::vec3 up =
        std::abs(forward.y) > 0.9999F ? glm::vec3(0.0F, 0.0F, 1.0F) : glm::vec3(0.0F, 1.0F, 0.0F);
    return glm::quatLookAt(forward, up);
}

struct Look {
    MeshHandle mesh;
    MaterialHandle material;
};

// Beams are pink for the rifle and cyan for the pistol and baton. A burst that ends a ball takes
// the ball's amber, while muzzle and impact flashes are warm white.
Look look(const Kit& kit, const Mark& mark, std::uint8_t weapon, bool ends_ball) {
    if (std::holds_alternative<Beam>(mark))
        return {kit.cube, weapon == 3 ? kit.pink : kit.cyan};
    if (std::holds_alternative<Ball>(mark))
        return {kit.sphere, kit.amber};
    return {kit.sphere, ends_ball ? kit.amber : kit.warm};
}

// Look and first transform are both read from `mark` before it is moved into the Streak. Placing
// it at age 0 here matters because the tracer is drawn before shots() first ages it.
void spawn(ecs::Commands& commands, const Kit& kit, Mark mark, float life, std::uint8_t weapon,
           bool ends_ball = false) {
    Look drawn = look(kit, mark, weapon, ends_ball);
    Transform at = placed(mark, 0.0F);
    commands.spawn(Streak{std::move(mark), 0.0F, life}, engine::mesh::Mesh3d{std::move(drawn.mesh)},
                   engine::mesh::MeshMaterial3d{std::move(drawn.material)}, at,
                   engine::render::NotShadowCaster{});
}

}  // namespace

// Computes a tracer's transform from `x`, the elapsed share of its life from 0 to 1. Nothing
// accumulates, so the result does not depend on the frame rate.
Transform placed(const Mark& mark, float x) {
    if (const Beam* beam = std::get_if<Beam>(&mark)) {
        const glm::vec3 span = beam->to - beam->from;
        // The beam thins linearly, a 0.07 wide one to 0.035 at half life, but keeps at least 2
        // percent so the scale never reaches zero.
        const float thickness = std::max(1.0F - x, 0.02F) * beam->width;
        Transform t = Transform::from_translation((beam->from + beam->to) * 0.5F);
        t.rotation = facing(span);
        t.scale = glm::vec3(thickness, thickness, std::max(glm::length(span), 0.01F));
        return t;
    }
    if (const Burst* burst = std::get_if<Burst>(&mark)) {
        Transform t = Transform::from_translation(burst->at);
        // The flash swells and then collapses: 0.5 of the radius at the start, 0.75 at half life
        // and 0.03 at the end.
        t.scale = glm::vec3(std::max(1.0F - x * x, 0.02F) * (0.5F + x) * burst->radius);
        return t;
    }
    const Ball& ball = std::get<Ball>(mark);
    Transform t = Transform::from_translation(ball.from * (1.0F - x) + ball.to * x);
    t.scale = glm::vec3(0.34F);
    return t;
}

void shots(ecs::Commands commands, std::optional<ecs::Res<Kit>> kit,
           ecs::Res<engine::time::Time> time, ecs::ResMut<WorldState> world,
           ecs::Query<ecs::Entity, Streak&, Transform&> tracers) {
    // Returns before the shot list is emptied, so shots that arrive earlier wait for the Kit.
    if (!kit)
        return;
    const Kit& k = **kit;
    // Tracers spawned below are first animated next frame, so the old ones go first.
    const float dt = time->delta_secs();
    for (auto [entity, streak, transform] : tracers) {
        Streak& s = *streak;
        s.age += dt;
        if (s.age < s.life) {
            *transform = placed(s.mark, s.age / s.life);
            continue;
        }
        // A ball that has run out leaves its burst at the target. Beams and bursts just vanish, so
        // a burst never starts another.
        if (const Ball* ball = std::get_if<Ball>(&s.mark))
            spawn(commands, k, Burst{ball->to, 1.1F}, 0.22F, 0, true);
        commands.entity(entity).despawn();
    }

    if (world.read().shots.empty())
        return;
    // Takes the list out of the world and leaves it empty, so each shot is drawn once.
    const std::vector<ShotSeen> seen = std::exchange(world->shots, {});
    for (const ShotSeen& shot : seen) {
        const glm::vec3 span = shot.to - shot.from;
        const float m = glm::length(span);
        // Also rejects a NaN length, and keeps the division by `m` below away from zero.
        if (!(m >= shortest_shot))
            continue;
        // Starts the tracer ahead of the origin, but never past the middle: a shot of length 1
        // starts at 0.5, one of length 10 at 0.7.
        const glm::vec3 start = shot.from + span / m * std::min(0.5F * m, muzzle_reach);
        if (shot.weapon >= 2 && shot.weapon <= 4) {
            const bool rifle = shot.weapon == 3;
            spawn(commands, k, Beam{start, shot.to, rifle ? 0.07F : 0.045F}, rifle ? 0.16F : 0.12F,
                  shot.weapon);
            spawn(commands, k, Burst{start, rifle ? 0.5F : 0.34F}, 0.09F, shot.weapon);
            spawn(commands, k, Burst{shot.to, 0.55F}, 0.2F, shot.weapon);
        } else {
            // Flight time from the shot's length: 21 units take 0.5 s. The limits keep near balls
            // visible for 0.05 s and make those beyond 25.2 units fly faster, to land within 0.6
            // s.
            spawn(commands, k, Ball{start, shot.to}, std::clamp(m / ball_speed, 0.05F, 0.6F),
                  shot.weapon);
        }
    }
}

}  // namespace kovali::weapons
