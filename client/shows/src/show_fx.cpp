// The stage's effects, each fired once: a sound, a spray of debris cubes and, for blasts and
// zaps, a flash of light.
#include <algorithm>
#include <cmath>
#include <iterator>

#include <glm/geometric.hpp>

#include <engine/mesh/standard_material.hpp>
#include <engine/render/visibility.hpp>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/shows/show_visuals.hpp"

namespace kovali::show_visuals {

namespace {

using kovali_gameplay::Fx;
using kovali_gameplay::FxKind;
using kovali_gameplay::saturating_add_u64;

// An effect may fire up to 200 ms ahead of the stage clock and up to 1500 ms after its time.
constexpr std::uint64_t early_ms = 200;
constexpr std::uint64_t late_ms = 1500;
// Must stay longer than late_ms. A key that is forgotten and then seen again is by then too old to
// fire, so it is only marked once more.
constexpr std::uint64_t forget_ms = 6000;
constexpr std::size_t prune_above = 512;
constexpr std::size_t sounds_per_frame = 4;
// Stands in for the listener's distance when there is no camera.
constexpr float no_camera_m = 20.0F;
constexpr float gravity = 16.0F;
constexpr float scale_floor = 0.05F;

struct Spray {
    std::uint32_t pieces = 0;
    float speed = 0.0F;
    float life = 0.0F;
    float size = 0.0F;
    // Turns every fourth piece white instead of the effect's colour.
    bool white = false;
};

Spray spray_of(FxKind kind) {
    switch (kind) {
        case FxKind::blast:
            return {30, 15.0F, 1.3F, 0.3F, true};
        case FxKind::shock:
            // A shock throws no debris, and flash_lumens gives it no light, so it is only heard.
            return {};
        case FxKind::spark:
            return {12, 7.0F, 0.7F, 0.13F, true};
        case FxKind::out:
            return {18, 9.0F, 1.0F, 0.2F, false};
        case FxKind::zap:
            return {10, 11.0F, 0.5F, 0.1F, true};
    }
    return {};
}

float draw(std::uint32_t seed, std::uint32_t k) {
    // Maps a hash of 0 to -1 and of 32768 to 0. Each k gives its own number from the same seed.
    return static_cast<float>(effect_hash(seed + k * 0x9E3779B9U)) / 32768.0F - 1.0F;
}

glm::vec3 linear_rgb(std::uint32_t color) {
    return glm::vec3(engine::mesh::srgb(static_cast<float>((color >> 16) & 0xFF) / 255.0F,
                                        static_cast<float>((color >> 8) & 0xFF) / 255.0F,
                                        static_cast<float>(color & 0xFF) / 255.0F, 1.0F));
}

}  // namespace

// The spray depends only on the effect, with no random state: the seed comes from the low 32 bits
// of its time and the piece's index. The same effect therefore always breaks up the same way.
std::vector<DebrisDraw> debris_of(const Fx& fx) {
    const Spray spray = spray_of(fx.kind);
    std::vector<DebrisDraw> out;
    out.reserve(spray.pieces);
    const auto t = static_cast<std::uint32_t>(fx.t);
    for (std::uint32_t j = 0; j < spray.pieces; ++j) {
        const std::uint32_t seed = t * 0x28B7BD67U + j * 0x360E51B7U;
        float r[9];
        for (std::uint32_t k = 0; k < 9; ++k)
            r[k] = draw(seed, k);
        // The upward part is at least 0.25, so pieces start out rising and the length cannot be
        // zero.
        const glm::vec3 direction(r[0], 1.2F * std::abs(r[1]) + 0.25F, r[2]);
        const float inverse = 1.0F / glm::length(direction);
        DebrisDraw piece;
        // If the length is not usable the piece keeps its default velocity instead of taking on
        // NaN or infinity.
        if (inverse > 0.0F && std::isfinite(inverse))
            piece.velocity = direction * inverse * spray.speed * (0.45F + 0.55F * std::abs(r[3]));
        piece.spin = 9.0F * glm::vec3(r[4], r[5], r[6]);
        // With draws between -1 and 1 a piece lives 60 to 100 percent of the base time, so a
        // blast's cubes vanish between 0.78 and 1.3 seconds.
        piece.life = spray.life * (0.6F + 0.4F * std::abs(r[7]));
        piece.size = spray.size * (0.6F + 0.8F * std::abs(r[8]));
        // Of a blast's 30 pieces, 0, 4, 8 and so on up to 28 are white, eight in all.
        piece.color = spray.white && j % 4 == 0 ? 0xFFFFFFU : fx.color;
        out.push_back(piece);
    }
    return out;
}

float flash_lumens(FxKind kind) {
    switch (kind) {
        case FxKind::blast:
            return 700000.0F;
        case FxKind::zap:
            return 300000.0F;
        default:
            return 0.0F;
    }
}

float sound_base(FxKind kind) {
    switch (kind) {
        case FxKind::blast:
            return 1.0F;
        case FxKind::shock:
            return 0.8F;
        case FxKind::spark:
            return 0.6F;
        case FxKind::out:
        case FxKind::zap:
            break;
    }
    return 0.7F;
}

void spawn_fx(ecs::Commands commands, std::optional<ecs::Res<ShowSounds>> sounds,
              CameraQuery cameras, ecs::ResMut<ShowStage> stage, ecs::ResMut<ShowAssets> assets,
              ecs::ResMut<MaterialStore> materials) {
    if (!stage->replica)
        return;
    const std::uint64_t now = clock_ms(stage->clock);
    const kovali_gameplay::ShowView& view = stage->replica->view();
    const glm::vec3 origin(view.origin.x, view.origin.y, view.origin.z);
    std::optional<glm::vec3> camera;
    for (const auto& global : cameras) {
        camera = global.translation();
        break;
    }
    std::size_t index = 0;
    for (const Fx& fx : view.fx) {
        // Too early, and deliberately not marked as seen, so it is tried again next frame. The
        // saturating sum keeps a huge time from wrapping round.
        if (fx.t > saturating_add_u64(now, early_ms))
            continue;
        // An effect whose key is already taken, also by an earlier entry of this frame, fires
        // no more.
        if (!stage->seen_fx.insert(fx_key(fx)).second)
            continue;
        // Counts the effects newly seen this frame. It limits sounds only; debris and flashes have
        // no such cap.
        const std::size_t i = index++;
        if (now > saturating_add_u64(fx.t, late_ms))
            continue;  // first seen too late: only marked
        const glm::vec3 at = glm::vec3(fx.pos.x, fx.pos.y, fx.pos.z) + origin;
        // The cast needs the sound cues to be numbered in the same order as the effect kinds.
        if (sounds && i < sounds_per_frame) {
            // Loudness halves at 30 units: a blast plays at 1.0 up close and 0.5 there. Without a
            // camera the 20 units give 0.6.
            const float distance = camera ? glm::distance(*camera, at) : no_camera_m;
            (*sounds)->play(commands, static_cast<Cue>(fx.kind),
                            sound_base(fx.kind) / (distance / 30.0F + 1.0F));
        }
        for (const DebrisDraw& piece : debris_of(fx)) {
            // Pieces are either white or the effect's colour, so one effect needs at most two
            // materials, and the cache shares them.
            const MatKey key{Look::Plain, piece.color, 12, 10, 0, 0};
            commands.spawn(Debris{piece.velocity, piece.spin, 0.0F, piece.life, piece.size},
                           engine::mesh::Mesh3d{assets->mesh(MeshKind::Cube)},
                           engine::mesh::MeshMaterial3d{material(key, *assets, *materials)},
                           Transform::from_translation(at), engine::render::NotShadowCaster{},
                           engine::render::NotShadowReceiver{});
        }
        if (const float lumens = flash_lumens(fx.kind); lumens > 0.0F) {
            engine::render::PointLight light;
            light.color = linear_rgb(fx.color);
            light.intensity = lumens;
            light.range = 6.0F * fx.size;
            light.shadows = false;
            commands.spawn(light, Transform::from_translation(at + glm::vec3(0.0F, 1.5F, 0.0F)),
                           Flash{0.0F, 0.45F, lumens});
        }
    }
    // Pruning waits until the set is large, which spares the scan on ordinary frames. A key of
    // time 10000 may go once the clock reaches 16000.
    if (stage->seen_fx.size() > prune_above) {
        std::erase_if(stage->seen_fx, [now](const FxKey& key) {
            return saturating_add_u64(key.t, forget_ms) <= now;
        });
    }
}

void update_debris(ecs::Commands commands, ecs::Res<engine::time::Time> time,
                   ecs::Query<ecs::Entity, Debris&, Transform&, ecs::Without<Flash>> debris,
                   ecs::Query<ecs::Entity, Flash&, engine::render::PointLight&> flashes) {
    const float dt = time->delta_secs();
    for (auto [entity, piece, transform] : debris) {
        piece->age += dt;
        // Tested before the division by life below, so the ratio there stays under 1 and a life of
        // zero is never divided by.
        if (piece->age >= piece->life) {
            commands.entity(entity).despawn();
            continue;
        }
        // Velocity changes before position, so this frame's fall already includes this frame's
        // gravity.
        piece->velocity.y -= gravity * dt;
        transform->translation += piece->velocity * dt;
        const glm::vec3 turn = piece->spin * dt;
        const glm::quat d = glm::angleAxis(turn.x, glm::vec3(1.0F, 0.0F, 0.0F)) *
                            glm::angleAxis(turn.y, glm::vec3(0.0F, 1.0F, 0.0F)) *
                            glm::angleAxis(turn.z, glm::vec3(0.0F, 0.0F, 1.0F));
        // The small turn is applied on the left, so pieces spin about the world's axes and not
        // their own.
        transform->rotation = d * transform->rotation;
        // Shrinks evenly with age, to half size at half life, and stops at 5 percent until the
        // piece is removed.
        transform->scale =
            glm::vec3(piece->size * std::max(1.0F - piece->age / piece->life, scale_floor));
    }
    for (auto [entity, flash, light] : flashes) {
        flash->age += dt;
        if (flash->age >= flash->life) {
            commands.entity(entity).despawn();
            continue;
        }
        const float left = 1.0F - flash->age / flash->life;
        // Worked out from the peak each time, so the fade does not build on earlier frames. At
        // half life a blast is down to a quarter, 175000.
        light->intensity = flash->peak * left * left;
    }
}

}  // namespace kovali::show_visuals
