/*
 * Animates the glow of the city's cloned materials in real time, at most once per tick_interval.
 * For each variant, animate gets an emissive colour and texture offset from variant_look, asks
 * needs_write whether the change is large enough, and only then touches the stored material and
 * remembers what it wrote. The variants live in the shared CityFx resource, where a slower sweep
 * drops those that no VariantUser names any more. The same tick poses the water material and keeps
 * the counters for the log line.
 */
#include "kovali/environment/city_animation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include <engine/log/log.hpp>

#include "kovali/environment/city_palette.hpp"

namespace kovali::city_fx {

namespace mesh = engine::mesh;
using city_glow::GlowClass;
using city_glow::Motion;
using city_glow::MotionKind;

namespace {

// Emissive with atmospheric lighting: scaled up, softly capped, then brought to the exposure.
constexpr float atmos_emissive_scale = 60.0F;
constexpr float knee = 18.0F;
constexpr float knee_width = 30.0F;
constexpr float atmos_emissive_weight = 0.11965606F;

// The result is NaN only when all three channels are; the knee test in variant_look is then false
// and the cap is skipped.
float largest(float r, float g, float b) {
    float m = NAN;
    for (const float c : {r, g, b}) {
        if (!std::isnan(c) && (std::isnan(m) || c > m)) {
            m = c;
        }
    }
    return m;
}

// Casting a double outside the integer's range is undefined in C++, so NaN and negatives become 0
// and values from 2^64 up become the maximum.
std::uint64_t saturate_u64(double v) {
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(v);
}

// A variant stays while some entity carries its key in VariantUser, a palette while its mesh is in
// the store. The counts are snapshots that hold until the next sweep, so the log line lags behind
// newly made variants.
void sweep(CityFx& fx, const MeshStore& meshes, const engine::ecs::Query<const VariantUser&>& users,
           std::uint64_t water_layers) {
    std::unordered_set<VariantKey, VariantKeyHash> used;
    std::uint64_t user_count = 0;
    for (const VariantUser& user : users) {
        used.insert(user.key);
        ++user_count;
    }
    std::erase_if(fx.variants, [&](const auto& entry) { return !used.contains(entry.first); });
    std::erase_if(fx.palettes, [&](const auto& entry) { return !meshes.contains(entry.first); });
    fx.user_count = user_count;
    fx.water_layer_count = water_layers;
    fx.variant_count = fx.variants.size();
    fx.palette_count = fx.palettes.size();
}

}  // namespace

float ticker_offset(double t) {
    // The offset jumps by 1/32 every 0.75 s and wraps after 24 s: t = 25 gives step 33, then 33 %
    // 32 = 1, so 0.03125.
    const std::uint64_t step = saturate_u64(std::floor(std::max(t, 0.0) / 0.75));
    return static_cast<float>(step % 32) * 0.03125F;
}

VariantLook variant_look(const Variant& variant, Motion motion, float hour, bool lighting,
                         double t) {
    float gain = 1.0F;
    float flicker = 1.0F;
    std::array<float, 2> offset{};
    switch (motion.kind) {
        case MotionKind::Slideshow: {
            const city_glow::ScreenFrame frame = city_glow::screen_frame(motion.payload, t);
            gain = frame.fade;
            flicker = frame.flicker;
            offset = {static_cast<float>(frame.column) * 0.25F,
                      static_cast<float>(frame.row) * 0.25F};
            break;
        }
        case MotionKind::Ticker:
            offset = {ticker_offset(t), 0.0F};
            break;
        default:
            gain = city_glow::motion_gain(motion, t);
            break;
    }
    float k = city_glow::glow_gain(variant.glow_class, hour, lighting);
    // A gain that is not finite would spread into every channel, so it falls back to 1.
    k = std::isfinite(k) ? std::clamp(k, 0.0F, 4.0F) : 1.0F;
    std::array<float, 4> c = variant.emissive;
    float weight = variant.exposure_weight;
    if (lighting) {
        for (float& v : c) {
            v *= atmos_emissive_scale;
        }
        const float m = largest(c[0], c[1], c[2]);
        if (m > knee) {
            // Above the knee the peak bends towards 18 + 30 = 48: a peak of 48 becomes 18 + 30 / 2
            // = 33, so s = 0.6875. One factor for all channels keeps the hue.
            const float s = (knee + (m - knee) / ((m - knee) / knee_width + 1.0F)) / m;
            for (float& v : c) {
                v *= s;
            }
        }
        k *= atmos_emissive_weight;
        weight = 0.0F;
    }
    for (float& v : c) {
        v *= k;
    }
    const float d = city_glow::display_scale(std::max({c[0], c[1], c[2]}), gain, lighting);
    for (float& v : c) {
        v *= flicker * d;
    }
    const float peak = std::max({c[0], c[1], c[2]});
    const float x = std::isfinite(peak) ? std::max(peak, 0.0F) : 0.0F;
    const float tone = lighting ? std::min(city_glow::aces(x), 1.0F) : std::min(x, 1.0F);
    return VariantLook{
        .emissive = c, .exposure_weight = weight, .offset = offset, .peak = peak, .tone = tone};
}

bool needs_write(const Variant& variant, const VariantLook& look) {
    // The comparison is with the last written look, not the last computed one, so a slow drift
    // adds up until it crosses a threshold. From tone 0.50, a new 0.505 is within 2% and is
    // skipped, while 0.52 is written. The peak test still catches large changes where tone is
    // capped at 1.
    const bool still =
        variant.written && look.offset[0] == variant.last_offset[0] &&
        look.offset[1] == variant.last_offset[1] &&
        std::abs(look.tone - variant.last_tone) <= 0.02F * std::max(look.tone, variant.last_tone) &&
        std::abs(look.peak - variant.last_peak) <= 0.2F * std::max(look.peak, variant.last_peak);
    return !still;
}

void animate(engine::ecs::Res<engine::time::RealTime> clock,
             engine::ecs::Res<EnvironmentState> environment, engine::ecs::ResMut<CityFx> fx_res,
             std::optional<engine::ecs::ResMut<MaterialStore>> materials,
             std::optional<engine::ecs::Res<MeshStore>> meshes,
             engine::ecs::Query<const VariantUser&> users,
             engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<WaterLayer>> water) {
    if (!materials || !meshes) {
        return;
    }
    CityFx& fx = *fx_res;
    const double t = clock->elapsed_secs_f64();
    if (t < fx.next_tick) {
        return;
    }
    fx.next_tick = t + tick_interval;
    if (t >= fx.next_sweep) {
        fx.next_sweep = t + sweep_interval;
        std::uint64_t layers = 0;
        for ([[maybe_unused]] const engine::ecs::Entity e : water) {
            ++layers;
        }
        sweep(fx, **meshes, users, layers);
    }
    const float hour = environment->hour;
    const bool lighting = environment->atmospheric_lighting;
    MaterialStore& store = **materials;
    for (auto& [key, variant] : fx.variants) {
        const VariantLook look = variant_look(variant, key.motion, hour, lighting, t);
        if (!needs_write(variant, look)) {
            continue;
        }
        mesh::StandardMaterial* m = store.get_mut(variant.material.id());
        // The last_ fields stay untouched here, so the write is tried again on the next tick.
        if (m == nullptr) {
            continue;
        }
        m->emissive = glm::vec3(look.emissive[0], look.emissive[1], look.emissive[2]);
        m->emissive_exposure_weight = look.exposure_weight;
        m->uv_transform = glm::mat3(1.0F);
        // glm matrices are indexed by column first, so column 2 holds the translation.
        m->uv_transform[2][0] = look.offset[0];
        m->uv_transform[2][1] = look.offset[1];
        variant.written = true;
        variant.last_peak = look.peak;
        variant.last_tone = look.tone;
        variant.last_offset = look.offset;
        ++fx.writes;
    }
    if (fx.water_material) {
        if (mesh::StandardMaterial* m = store.get_mut(fx.water_material->id())) {
            pose_water(*m, *environment, t);
            ++fx.writes;
        }
    }
    if (t - fx.report_time >= 1.0) {
        // Dividing by the real elapsed time keeps the rate right when the report comes late: 30
        // writes in 1.2 s give 25.
        fx.writes_per_second =
            saturate_u64(std::round(static_cast<double>(fx.writes) / (t - fx.report_time)));
        fx.writes = 0;
        fx.report_time = t;
        const LoggedCounts counts{fx.variant_count, fx.user_count, fx.water_layer_count,
                                  fx.palette_count};
        // The write rate is not part of the comparison, since it would cause a log line nearly
        // every second.
        if (fx.last_logged != counts) {
            fx.last_logged = counts;
            engine::log::info("city_fx",
                              "CITY_FX variants={} users={} water_layers={} palettes={} "
                              "writes_per_second={} hour={:.2f}",
                              counts.variants, counts.users, counts.water_layers, counts.palettes,
                              fx.writes_per_second, hour);
        }
    }
}

}  // namespace kovali::city_fx
