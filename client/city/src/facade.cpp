#include "kovali/city/facade.hpp"

#include <cmath>
#include <vector>

#include <engine/ecs/system.hpp>

#include "kovali/city/glow_rules.hpp"

namespace kovali::facade {

namespace {

namespace mesh = engine::mesh;
using city_glow::GlowClass;

// The facade's overall strength with atmospheric lighting on and off.
constexpr float strength_atmospheric = 7.1793637f;
constexpr float strength_plain = 3.2f;
constexpr float quantum = 25.0f;
constexpr float facade_roughness = 0.8f;

// Halves round away from zero. A decimal half such as the daylight sign floor 0.14 (3.5 steps)
// comes out of the glow rules a hair below it in binary; the nudge, far below a step, rounds it
// as written.
constexpr float half_nudge = 1e-4f;
float quantised(float value) {
    return std::round(quantum * value + std::copysign(half_nudge, value)) / quantum;
}

}  // namespace

Facade facade_at(float hour, bool atmospheric_lighting) {
    const float k = atmospheric_lighting ? strength_atmospheric : strength_plain;
    const float sign = quantised(city_glow::glow_gain(GlowClass::Sign, hour, atmospheric_lighting));
    const float lit = quantised(city_glow::night_amount(GlowClass::Interior, hour));
    return {.glow = {0.095f * k, sign * 0.3f * k, lit, 0.0f}, .look = {1.0f, 0.42f, 0.0f, 0.0f}};
}

mesh::StandardMaterial facade_material(glm::vec3 srgb_color, const Facade& facade) {
    mesh::StandardMaterial material;
    material.base_color = mesh::srgb(srgb_color.r, srgb_color.g, srgb_color.b, 1.0f);
    material.perceptual_roughness = facade_roughness;
    material.extension_glsl = std::string(shaders::facade_glsl());
    material.extension_values = {facade.glow, facade.look};
    return material;
}

bool is_facade_material(const mesh::StandardMaterial& material) {
    // Known by the shader's length and its opening line, whatever the shader grows to: the
    // follower asks this of every material whenever the hour's look changes.
    const std::string_view facade = shaders::facade_glsl();
    const std::string_view own = material.extension_glsl;
    const std::string_view opening = facade.substr(0, facade.find('\n'));
    return own.size() == facade.size() && own.starts_with(opening);
}

void follow_the_hour(engine::ecs::Res<EnvironmentState> environment,
                     engine::ecs::ResMut<FacadeLook> look,
                     engine::ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials) {
    const Facade now = facade_at(environment->hour, environment->atmospheric_lighting);
    if (now == look->facade) {
        return;
    }
    look->facade = now;
    // Ids first: taking a material for writing reports it modified, so its uniform is sent again.
    std::vector<engine::asset::AssetId<mesh::StandardMaterial>> facades;
    materials->for_each([&](auto id, const mesh::StandardMaterial& material) {
        if (is_facade_material(material)) {
            facades.push_back(id);
        }
    });
    for (const auto id : facades) {
        materials->get_mut(id)->extension_values = {now.glow, now.look};
    }
}

void FacadePlugin::build(engine::app::App& app) {
    if (app.world().get_resource<FacadeLook>() == nullptr) {
        app.insert_resource(FacadeLook{});
    }
    app.add_systems(engine::app::Update,
                    engine::ecs::system<&follow_the_hour>().in_set<FacadeSet>());
}

}  // namespace kovali::facade
