// A car's loaded model made ready to move and shine: wheel and door nodes tagged, each mesh
// given its own tuned material, and two head and two tail lamps added, all once.
#include <array>
#include <deque>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kovali/vehicles/vehicles_systems.hpp"

namespace kovali::vehicles {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using engine::transform::Transform;

namespace {

// Turns a car's loaded node tree into the components that the per-frame systems work on. `prepare`
// gathers the nodes below a car, waits until a front wheel is among them, then tags wheels and
// doors through `part_named`, and gives each mesh whose material is found a private copy tuned by
// `finish`. It ends by hanging four unlit lamps on the car and inserting `Prepared`, which takes
// the car out of its own query. `finish` leans on `finish_of`, which trusts the material's name
// first and its numbers second.
constexpr float emissive_gain = 60.0F;

// `side` tells the two doors apart by sign and is 0 for wheels, while `wheel` counts front left,
// front right, rear left, rear right and means nothing for doors.
struct PartName {
    std::string_view name;
    std::uint32_t kind;
    float side;
    std::size_t wheel;
};

constexpr std::array<PartName, 6> part_names{{
    {"Wheel_FL", 0, 0.0F, 0},
    {"Wheel_FR", 0, 0.0F, 1},
    {"Wheel_RL", 0, 0.0F, 2},
    {"Wheel_RR", 0, 0.0F, 3},
    {"Door_Left", 1, 1.0F, 0},
    {"Door_Right", 1, -1.0F, 0},
}};

// The match is exact, so "Wheel_FL_1" finds nothing. The pointer leads into a constant array and
// stays valid for good.
const PartName* part_named(std::string_view name) {
    for (const PartName& part : part_names)
        if (part.name == name)
            return &part;
    return nullptr;
}

enum class Finish : std::uint8_t { paint, glass, alloy, trim };

std::optional<Finish> finish_of(const mesh::StandardMaterial& material, std::string_view name) {
    constexpr std::array<std::pair<std::string_view, Finish>, 4> by_name{{
        {"Paint", Finish::paint},
        {"Glass", Finish::glass},
        {"Alloy", Finish::alloy},
        {"Trim", Finish::trim},
    }};
    for (const auto& [text, finish] : by_name)
        if (name.find(text) != std::string_view::npos)
            return finish;
    if (material.metallic > 0.9F)
        return Finish::alloy;
    if (material.metallic > 0.5F)
        return Finish::paint;
    if (material.perceptual_roughness < 0.1F)
        return Finish::glass;
    // Nothing fits, so the material keeps the values it was loaded with.
    return std::nullopt;
}

// Every descendant of `root`, breadth first.
std::vector<ecs::Entity> descendants(ecs::Entity root,
                                     const ecs::Query<const ecs::Children&>& children) {
    // `root` itself is never added, so a car without children yields an empty list.
    std::vector<ecs::Entity> out;
    std::deque<ecs::Entity> open{root};
    while (!open.empty()) {
        const ecs::Entity e = open.front();
        open.pop_front();
        if (const ecs::Children* list = children.get(e))
            for (ecs::Entity child : *list) {
                out.push_back(child);
                open.push_back(child);
            }
    }
    return out;
}

}  // namespace

void finish(mesh::StandardMaterial& material, std::string_view name) {
    // Glowing materials, such as lamp lenses, keep their surface values whatever their name says.
    if (material.emissive.r + material.emissive.g + material.emissive.b > 0.0F)
        return;
    const std::optional<Finish> finish = finish_of(material, name);
    if (!finish)
        return;
    switch (*finish) {
        case Finish::paint:
            material.perceptual_roughness = 0.38F;
            material.metallic = 0.78F;
            material.reflectance = 0.5F;
            material.clearcoat = 1.0F;
            material.clearcoat_perceptual_roughness = 0.035F;
            break;
        case Finish::glass:
            // Glass loses its own colour to a near-black opaque tint, whereas the other finishes
            // keep the model's base colour.
            material.base_color = mesh::srgb(0.012F, 0.02F, 0.035F, 1.0F);
            material.perceptual_roughness = 0.025F;
            material.metallic = 0.0F;
            material.reflectance = 0.9F;
            material.clearcoat = 1.0F;
            material.clearcoat_perceptual_roughness = 0.02F;
            break;
        case Finish::alloy:
            material.perceptual_roughness = 0.14F;
            material.metallic = 1.0F;
            material.reflectance = 0.6F;
            break;
        case Finish::trim:
            // `metallic` is left alone here, so trim stays as metallic as it was loaded.
            material.perceptual_roughness = 0.28F;
            material.reflectance = 0.5F;
            material.clearcoat = 0.6F;
            material.clearcoat_perceptual_roughness = 0.08F;
            break;
    }
}

engine::render::SpotLight head_lamp() {
    engine::render::SpotLight light;
    light.color = glm::vec3(mesh::srgb(0.82F, 0.91F, 1.0F, 1.0F));
    // Lamps start dark, and a later system has to raise the intensity before they light anything.
    light.intensity = 0.0F;
    light.range = 40.0F;
    light.inner_angle = 0.22F;
    light.outer_angle = 0.48F;
    return light;
}

engine::render::PointLight tail_lamp() {
    engine::render::PointLight light;
    light.color = glm::vec3(mesh::srgb(1.0F, 0.03F, 0.01F, 1.0F));
    light.intensity = 0.0F;
    light.range = 3.0F;
    light.shadows = false;
    light.shadow_depth_bias = 0.08F;
    light.shadow_normal_bias = 0.6F;
    light.shadow_near = 0.1F;
    return light;
}

void prepare(
    ecs::Commands commands,
    ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials_res,
    ecs::Query<ecs::Entity, const Car&, ecs::With<ecs::Children>, ecs::Without<Prepared>> cars,
    ecs::Query<const ecs::Children&> children, ecs::Query<const ecs::Name&, const Transform&> nodes,
    ecs::Query<const mesh::MeshMaterial3d&> meshes,
    ecs::Query<const engine::scene::MaterialName&> material_names) {
    auto& materials = *materials_res;
    for (auto [car_entity, car] : cars) {
        const std::vector<ecs::Entity> below = descendants(car_entity, children);
        // The model's nodes can arrive after the car does. Without this test a car that has other
        // children first would be marked as done with no parts tagged; skipped here, it stays in
        // the query and is tried again on the next run.
        const bool loaded = std::ranges::any_of(below, [&](ecs::Entity e) {
            const auto node = nodes.get(e);
            return node && std::get<0>(*node).as_str() == "Wheel_FL";
        });
        if (!loaded)
            continue;
        for (ecs::Entity e : below) {
            if (const auto node = nodes.get(e)) {
                const auto& [name, transform] = *node;
                // `rest` keeps the transform as loaded, so that later movement can start from it
                // and not pile up on the moved one.
                if (const PartName* part = part_named(name.as_str()))
                    commands.entity(e).insert(CarPart{.kind = part->kind,
                                                      .side = part->side,
                                                      .wheel = part->wheel,
                                                      .rest = transform,
                                                      .car = car_entity});
            }
            const mesh::MeshMaterial3d* used = meshes.get(e);
            if (used == nullptr)
                continue;
            const mesh::StandardMaterial* original = materials.get(used->material.id());
            if (original == nullptr)
                continue;
            // Cars may share a loaded material, so the change goes into a copy; otherwise one
            // car's brake light would show on the others.
            mesh::StandardMaterial copy = *original;
            copy.emissive *= emissive_gain;
            const auto* material_name = material_names.get(e);
            finish(copy, material_name ? std::string_view(material_name->name) : "");
            copy.opaque_render_method = mesh::OpaqueRendererMethod::Forward;
            // Read before `copy` is moved into the store, and after the gain, so `base` holds the
            // boosted glow.
            const glm::vec4 base(copy.emissive, 1.0F);
            auto handle = materials.add(std::move(copy));
            // A brake light is strongly red with hardly any green. Emissive (0.5, 0, 0) becomes
            // red 30 after the gain of 60 and passes both tests, while a white (0.5, 0.5, 0.5)
            // fails the second.
            commands.entity(e).insert(
                mesh::MeshMaterial3d{handle},
                CarPaint{.material = handle,
                         .car = car_entity,
                         .base = base,
                         .brake_light = base.r > 10.0F && base.g < 0.1F * base.r});
        }
        const float w = car.spec.size.x;
        const float l = car.spec.size.z;
        // The beam looks along -z, the car's front, and dips by about 7 degrees. `quatLookAt`
        // needs a normalised direction.
        const glm::quat ahead = glm::quatLookAt(glm::normalize(glm::vec3(0.0F, -0.12F, -1.0F)),
                                                glm::vec3(0.0F, 1.0F, 0.0F));
        // One head and one tail lamp per side, just outside the body. A car 2 wide and 4 long gets
        // them at x = ±0.62, with z = -2.04 in front and 2.04 behind.
        for (const float s : {-1.0F, 1.0F}) {
            Transform head = Transform::from_xyz(0.31F * s * w, 0.69F, -0.5F * l - 0.04F);
            head.rotation = ahead;
            commands.spawn(CarLamp{.car = car_entity, .kind = 0}, head_lamp(), head)
                .set_parent(car_entity);
            commands
                .spawn(CarLamp{.car = car_entity, .kind = 1}, tail_lamp(),
                       Transform::from_xyz(0.31F * s * w, 0.7F, 0.5F * l + 0.04F))
                .set_parent(car_entity);
        }
        commands.entity(car_entity).insert(Prepared{});
    }
}

}  // namespace kovali::vehicles
