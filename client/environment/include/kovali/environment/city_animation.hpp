#pragma once
// The motion of the dressed city: up to 15 times a second every variant material is rewritten
// from the hour, the atmospheric-lighting flag and its motion (breathing and flickering signs,
// slideshow screens, scrolling LED bands), but only when what the screen shows has moved
// enough; the water material drifts on every tick. Every 4 s unused variants and palettes of
// meshes gone are swept (the water material is kept for the fountains to come), and a
// "CITY_FX" line is logged when the counts change.

#include <array>
#include <optional>

#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/city.hpp"
#include "kovali/environment/city_fx.hpp"
#include "kovali/world/world.hpp"

namespace kovali::city_fx {

inline constexpr double tick_interval = 1.0 / 15.0;
inline constexpr double sweep_interval = 4.0;

// The LED band's texture offset at time t: one thirty-second every 0.75 s, repeating each 24 s.
float ticker_offset(double t);

// What one variant shows at a moment: its emissive, exposure weight, texture offset, the
// largest channel and the displayed tone the change test compares.
struct VariantLook {
    std::array<float, 4> emissive{};
    float exposure_weight = 0.0F;
    std::array<float, 2> offset{};
    float peak = 0.0F;
    float tone = 0.0F;
};
VariantLook variant_look(const Variant& variant, city_glow::Motion motion, float hour,
                         bool atmospheric_lighting, double t);

// Whether a variant last written with its `last_*` values needs writing for `look`.
bool needs_write(const Variant& variant, const VariantLook& look);

void animate(engine::ecs::Res<engine::time::RealTime> clock,
             engine::ecs::Res<EnvironmentState> environment, engine::ecs::ResMut<CityFx> fx,
             std::optional<engine::ecs::ResMut<MaterialStore>> materials,
             std::optional<engine::ecs::Res<MeshStore>> meshes,
             engine::ecs::Query<const VariantUser&> users,
             engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<WaterLayer>> water);

}  // namespace kovali::city_fx
