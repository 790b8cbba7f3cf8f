/*
 * Builds the meshes and materials of the city hack visuals once at startup, lists the parts of the
 * two drone models, and registers the systems that draw them. The part lists hold handles out of
 * HackAssets, so drones reuse the same meshes and materials instead of owning copies. The resource
 * is inserted by setup, and the systems that draw from it return early while it is absent. A part
 * with a kind is one that the per-frame systems change; a part with nullopt stays as it was
 * spawned.
 */
#include <utility>

#include <engine/ecs/schedule.hpp>
#include <engine/mesh/shapes.hpp>

#include "kovali/kernel/fatal.hpp"
#include "kovali/missions/city_hack_visuals.hpp"

namespace kovali {

namespace city_hack_visuals {

namespace {

namespace mesh = engine::mesh;

// What an entry leaves out keeps the default given here: dark_metal names only base, roughness and
// metallic, so it is lit and emits nothing.
struct Look {
    glm::vec4 base;
    glm::vec3 emissive{0.0F};
    bool unlit = false;
    bool blend = false;
    float roughness = 0.5F;
    float metallic = 0.0F;
};

// Alpha mode is set only for blended looks; the others keep the default of StandardMaterial.
MaterialHandle add(MaterialStore& store, const Look& look) {
    mesh::StandardMaterial material;
    material.base_color = look.base;
    material.emissive = look.emissive;
    material.unlit = look.unlit;
    if (look.blend)
        material.alpha_mode = mesh::AlphaMode::Blend;
    material.perceptual_roughness = look.roughness;
    material.metallic = look.metallic;
    return store.add(std::move(material));
}

}  // namespace

void setup(ecs::Commands commands, ecs::ResMut<MeshStore> meshes,
           ecs::ResMut<MaterialStore> materials) {
    std::expected<mesh::Mesh, std::string> sphere = mesh::shapes::icosphere(0.5F, 3);
    // Three subdivisions are far inside the kit's limit: a failure is a broken build.
    if (!sphere)
        crash_handling::fatal(sphere.error());
    HackAssets assets;
    assets.cube = meshes->add(mesh::shapes::cuboid(glm::vec3{0.5F}));
    assets.cylinder = meshes->add(mesh::shapes::cylinder(0.5F, 1.0F, 24));
    // Must come after the failure test: reading the value of an expected that holds an error is
    // undefined.
    assets.sphere = meshes->add(std::move(*sphere));
    assets.torus = meshes->add(mesh::shapes::torus(0.46F, 0.04F, 12, 48));
    MaterialStore& store = *materials;
    using mesh::srgb;
    assets.dark_metal =
        add(store, {.base = srgb(0.13F, 0.15F, 0.20F), .roughness = 0.4F, .metallic = 0.6F});
    // The blend flag is needed beside the alpha of 0.35, since alpha alone leaves the alpha mode
    // at its default.
    assets.rotor_glass = add(store, {.base = srgb(0.45F, 0.95F, 1.0F, 0.35F),
                                     .emissive = {0.3F, 1.6F, 1.9F},
                                     .unlit = true,
                                     .blend = true});
    assets.parcel =
        add(store,
            {.base = srgb(1.0F, 0.62F, 0.18F), .emissive = {1.4F, 0.6F, 0.1F}, .roughness = 0.7F});
    assets.lamp =
        add(store, {.base = srgb(0.5F, 1.0F, 0.6F), .emissive = {0.6F, 4.0F, 1.2F}, .unlit = true});
    // A second material rather than a change to `lamp`: drones share the materials, so editing one
    // in place would recolour every lamp that uses it.
    assets.lamp_dark =
        add(store,
            {.base = srgb(0.35F, 0.12F, 0.12F), .emissive = {0.5F, 0.05F, 0.05F}, .unlit = true});
    assets.hack_glow = add(
        store, {.base = srgb(0.45F, 1.0F, 0.55F), .emissive = {0.5F, 3.6F, 1.0F}, .unlit = true});
    assets.police_shell =
        add(store, {.base = srgb(0.9F, 0.92F, 0.97F), .roughness = 0.35F, .metallic = 0.3F});
    assets.police_red =
        add(store, {.base = srgb(1.0F, 0.2F, 0.2F), .emissive = {6.0F, 0.3F, 0.3F}, .unlit = true});
    assets.police_blue = add(
        store, {.base = srgb(0.25F, 0.45F, 1.0F), .emissive = {0.3F, 1.2F, 7.0F}, .unlit = true});
    assets.scan_beam = add(store, {.base = srgb(1.0F, 0.25F, 0.2F, 0.7F),
                                   .emissive = {4.5F, 0.4F, 0.3F},
                                   .unlit = true,
                                   .blend = true});
    // Inserted last, with every handle filled, so a system that finds the resource can use its
    // handles without a check.
    commands.insert_resource(std::move(assets));
}

std::vector<Part<DronePart>> drone_parts(const HackAssets& a) {
    std::vector<Part<DronePart>> parts = {
        {a.cube, a.dark_metal, {0, 0, 0}, {0.5F, 0.18F, 0.62F}, std::nullopt},
        {a.cube, a.dark_metal, {0, 0, 0}, {1.3F, 0.05F, 0.09F}, std::nullopt},
        {a.cube, a.dark_metal, {0, 0, 0}, {0.09F, 0.05F, 1.3F}, std::nullopt},
        {a.cube, a.parcel, {0, -0.25F, 0}, {0.36F, 0.28F, 0.36F}, DronePart::Parcel},
        {a.sphere, a.lamp, {0, -0.02F, 0.36F}, glm::vec3{0.14F}, DronePart::Lamp},
    };
    // Half the arm length of 1.3 puts one rotor over each arm end; change the two together.
    for (glm::vec3 at : {glm::vec3{0.65F, 0.07F, 0}, glm::vec3{-0.65F, 0.07F, 0},
                         glm::vec3{0, 0.07F, 0.65F}, glm::vec3{0, 0.07F, -0.65F}})
        parts.push_back({a.cylinder, a.rotor_glass, at, {0.6F, 0.02F, 0.6F}, DronePart::Rotor});
    return parts;
}

// Arms of 1.5 go with rotors at 0.75. The lights are separate parts because the blink hides one
// and shows the other.
std::vector<Part<PolicePart>> police_parts(const HackAssets& a) {
    std::vector<Part<PolicePart>> parts = {
        {a.cube, a.police_shell, {0, 0, 0}, {0.6F, 0.2F, 0.8F}, std::nullopt},
        {a.cube, a.dark_metal, {0, -0.12F, 0.1F}, {0.4F, 0.1F, 0.5F}, std::nullopt},
        {a.cube, a.dark_metal, {0, 0, 0}, {1.5F, 0.05F, 0.1F}, std::nullopt},
        {a.cube, a.dark_metal, {0, 0, 0}, {0.1F, 0.05F, 1.5F}, std::nullopt},
        {a.cube, a.police_red, {-0.2F, 0.15F, 0}, {0.26F, 0.12F, 0.3F}, PolicePart::RedLight},
        {a.cube, a.police_blue, {0.2F, 0.15F, 0}, {0.26F, 0.12F, 0.3F}, PolicePart::BlueLight},
    };
    for (glm::vec3 at : {glm::vec3{0.75F, 0.07F, 0}, glm::vec3{-0.75F, 0.07F, 0},
                         glm::vec3{0, 0.07F, 0.75F}, glm::vec3{0, 0.07F, -0.75F}})
        parts.push_back({a.cylinder, a.rotor_glass, at, {0.66F, 0.02F, 0.66F}, PolicePart::Rotor});
    return parts;
}

}  // namespace city_hack_visuals

void CityHackVisualsPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // `offer` takes this resource as required, so it has to exist before the first Update; one
    // inserted earlier is kept.
    if (app.world().get_resource<HackOffer>() == nullptr)
        app.insert_resource(HackOffer{});
    app.add_systems(engine::app::Startup,
                    ecs::system<&city_hack_visuals::setup>().in_set<CityHackVisualsSet>());
    // The five write separate entities or resources, so none depends on another having run first
    // in the frame.
    app.add_systems(engine::app::Update, ecs::group(ecs::system<&city_hack_visuals::drones>(),
                                                    ecs::system<&city_hack_visuals::links>(),
                                                    ecs::system<&city_hack_visuals::halos>(),
                                                    ecs::system<&city_hack_visuals::offer>(),
                                                    ecs::system<&city_hack_visuals::police>())
                                             .in_set<CityHackVisualsSet>());
}

}  // namespace kovali
