#pragma once
// The facade material: a unit cube scaled to a building's mass, drawn as that building (storeys,
// windows, shopfronts, signs, roofs, lit rooms by night). The shader derives everything from the
// cube's transform, so one material serves every cube of a colour. `follow_the_hour` keeps every
// facade material at the glow of the shown hour.

#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/standard_material.hpp>

#include "kovali/world/world.hpp"

namespace kovali::shaders {
// The facade shader's GLSL, built into the executable from shaders/facade.glsl.
std::string_view facade_glsl();
}  // namespace kovali::shaders

namespace kovali::facade {

// The extension's values. `glow`: lit-room strength, sign and neon strength, share of rooms lit
// (also darkening walls after dark), 0. `look`: 1 for rooms behind the glass (0 flat), strength
// of the pastel wall tint, 0, 0.
struct Facade {
    glm::vec4 glow{0.0f};
    glm::vec4 look{0.0f};
    bool operator==(const Facade&) const = default;
};

// The values last written to the facade materials; zero until the first write.
struct FacadeLook {
    Facade facade;
};

// The facade at an hour: signs and lit share in steps of 1/25, so the value changes only in
// steps through dusk and dawn.
Facade facade_at(float hour, bool atmospheric_lighting);

// A facade material of a box colour (sRGB 0..1), carrying `facade`.
engine::mesh::StandardMaterial facade_material(glm::vec3 srgb_color, const Facade& facade);
bool is_facade_material(const engine::mesh::StandardMaterial& material);

// Writes the hour's facade into `FacadeLook` and every facade material, only when it changed.
void follow_the_hour(
    engine::ecs::Res<EnvironmentState> environment, engine::ecs::ResMut<FacadeLook> look,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials);

// The systems FacadePlugin adds, in every schedule it adds to; the app orders the set.
struct FacadeSet {};

class FacadePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::facade
