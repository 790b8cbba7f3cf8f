// The arena kit (27 palette materials, six meshes) and the rules that pick a course object's
// mesh, material, transform and detail children.
#include "kovali/games/arena_visuals.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include <engine/mesh/shapes.hpp>

#include "kovali/kernel/fatal.hpp"

namespace kovali {

void ArenaVisualsPlugin::build(engine::app::App& app) {
    namespace av = arena_visuals;
    app.add_systems(engine::app::Startup, engine::ecs::system<&av::setup_assets>());
    // Independent: their queries never meet (course, badge and player entities are disjoint).
    app.add_systems(engine::app::Update, engine::ecs::system<&av::update_course>());
    app.add_systems(engine::app::Update, engine::ecs::system<&av::update_badges>());
}

namespace arena_visuals {

namespace {

namespace shapes = engine::mesh::shapes;

glm::vec3 srgb_bytes(std::uint32_t colour) {
    return {static_cast<float>((colour >> 16) & 0xFF) / 255.0F,
            static_cast<float>((colour >> 8) & 0xFF) / 255.0F,
            static_cast<float>(colour & 0xFF) / 255.0F};
}

bool is_pickup(std::string_view role) {
    return role == "relic" || role == "crystal" || role == "lantern" || role == "collectible";
}

bool finite_within(kovali_gameplay::Vec3 v, float limit) {
    for (const float c : {v.x, v.y, v.z}) {
        if (!std::isfinite(c) || !(std::fabs(c) < limit))
            return false;
    }
    return true;
}

// Strictly positive, so the divisions by half in details can't meet a zero for an object that
// drawable let through.
bool valid_half(kovali_gameplay::Vec3 v) {
    for (const float c : {v.x, v.y, v.z}) {
        if (!std::isfinite(c) || !(c > 0.0F) || !(c <= max_half))
            return false;
    }
    return true;
}

// A child of a course or badge entity: it casts and receives no shadow.
void child(ecs::EntityCommands& parent, const MeshHandle& mesh, const MaterialHandle& material,
           Transform transform) {
    parent.spawn_child(engine::mesh::Mesh3d{mesh}, engine::mesh::MeshMaterial3d{material},
                       transform, engine::render::NotShadowCaster{},
                       engine::render::NotShadowReceiver{});
}

Transform placed(glm::vec3 translation, glm::vec3 scale) {
    Transform t = Transform::from_translation(translation);
    t.scale = scale;
    return t;
}

engine::mesh::Mesh crown_mesh() {
    const engine::mesh::Mesh torus = shapes::torus(0.86F, 0.14F, 8, 32);
    const engine::mesh::Mesh spike = shapes::cone(0.23F, 0.72F, 8);
    // `parts` holds pointers to the two meshes, so both must live until merge is done. The eight
    // spikes share one mesh.
    std::vector<shapes::Placed> parts{{&torus, glm::mat4(1.0F)}};
    for (int k = 0; k < 8; ++k) {
        // Steps of 45 degrees: k = 2 gives theta = pi / 2, so that spike stands at x 0, z 0.82,
        // just inside the torus tube's centre line at 0.86.
        const float theta = static_cast<float>(k) * 2.0F * std::numbers::pi_v<float> * 0.125F;
        const glm::vec3 at{0.82F * std::cos(theta), 0.32F, 0.82F * std::sin(theta)};
        parts.push_back({&spike, Transform::from_translation(at).to_matrix()});
    }
    auto merged = shapes::merge(parts);
    if (!merged)
        crash_handling::fatal("fixed crown primitives share mesh attributes");
    return std::move(*merged);
}

}  // namespace

const ArenaView* open_view(const WorldState& world, const ArcadeState& arcade) {
    if (!arcade.view || !world.world_ready)
        return nullptr;
    const std::int32_t phase = arcade.round.phase;
    if (phase < 1 || phase > 6 || !arcade.view->arena)
        return nullptr;
    return &*arcade.view->arena;
}

// Finds the palette entry nearest in RGB and returns its index. A channel differs by 255 at most,
// so the largest sum is 3 * 255 * 255 = 195075, well within 32 bits.
std::size_t palette(std::uint32_t colour) {
    // Whole bytes: the same order as the 0..1 distances, and exact ties stay ties.
    const auto channel = [](std::uint32_t c, int shift) {
        return static_cast<std::int32_t>((c >> shift) & 0xFF);
    };
    std::size_t best = 0;
    std::int32_t best_distance = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < palette_colours.size(); ++i) {
        std::int32_t distance = 0;
        for (const int shift : {16, 8, 0}) {
            const std::int32_t d = channel(colour, shift) - channel(palette_colours[i], shift);
            distance += d * d;
        }
        // Strictly less, so of two entries equally near, the one with the lower index wins.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// The order of the tests decides for objects that fit more than one: a solid relic is Trimmed, not
// Pickup, and a crown gets its ring whether solid or not.
DetailStyle style(const ArenaObject& object) {
    if (object.role == "crown")
        return DetailStyle::CrownRing;
    if (object.solid)
        return DetailStyle::Trimmed;
    if (is_pickup(object.role))
        return DetailStyle::Pickup;
    if (object.role == "button")
        return DetailStyle::Button;
    return DetailStyle::Bare;
}

// The role crown beats the shape. Beams and boxes fall through to the cube. A lantern keeps the
// round sphere, though is_pickup gives it the same caps and ring as a relic.
const MeshHandle& mesh_for(const ArenaObject& object, const ArenaAssets& assets) {
    if (object.role == "crown")
        return assets.crown;
    if (object.shape == "ring")
        return assets.ring;
    if (object.shape == "sphere") {
        const bool gem =
            object.role == "relic" || object.role == "crystal" || object.role == "collectible";
        return gem ? assets.gem : assets.sphere;
    }
    if (object.shape == "cylinder")
        return assets.cylinder;
    return assets.cube;
}

// Hazards and warnings take fixed red and orange, whatever colour the object carries. Solid
// objects stay Plain even when emissive. Among the rest, a warning or water is Translucent before
// emissive is looked at, and a hazard glows even with emissive 0.
const MaterialHandle& material_for(const ArenaObject& object, const ArenaAssets& assets) {
    std::size_t index = 0;
    if (object.role == "hazard")
        index = red;
    else if (object.role == "warning")
        index = orange;
    else
        index = palette(object.color);
    Variant variant = Variant::Plain;
    if (!object.solid) {
        if (object.role == "warning" || object.role == "water")
            variant = Variant::Translucent;
        else if (object.emissive > 0.0F || object.role == "hazard")
            variant = Variant::Glowing;
    }
    return assets.material(index, variant);
}

// The scale has to fit the mesh from mesh_for: the sphere and cylinder reach 1 from their centre,
// so half is the scale, while the cube reaches 0.5 and needs 2 * half. A box with half.x 3 is
// drawn 6 wide.
Transform course_transform(const ArenaObject& object) {
    const glm::quat yaw = glm::angleAxis(object.yaw, glm::vec3(0.0F, 1.0F, 0.0F));
    const kovali_gameplay::Vec3 h = object.half;
    Transform t = Transform::from_translation({object.center.x, object.center.y, object.center.z});
    if (object.shape == "ring") {
        // The torus lies in XZ: stood up as a hoop before the yaw.
        t.rotation =
            yaw * glm::angleAxis(std::numbers::pi_v<float> / 2.0F, glm::vec3(1.0F, 0.0F, 0.0F));
        // These are mesh axes, before the turn: y becomes the hoop's depth and z its height. The
        // tube radius is 0.09, so a half.z of 0.18 gives a scale of 2 and a half depth of 2 * 0.09
        // = 0.18.
        t.scale = {h.x, h.z / 0.09F, h.y};
    } else if (object.shape == "sphere" || object.shape == "cylinder") {
        t.rotation = yaw;
        t.scale = {h.x, h.y, h.z};
    } else {
        t.rotation = yaw;
        t.scale = {2.0F * h.x, 2.0F * h.y, 2.0F * h.z};
    }
    return t;
}

bool drawable(const ArenaObject& object) {
    if (object.id.empty() || object.id.size() > max_id_bytes)
        return false;
    if (!finite_within(object.center, max_centre) || !valid_half(object.half))
        return false;
    if (!std::isfinite(object.yaw) || !std::isfinite(object.emissive))
        return false;
    if (object.shape == "box")
        return true;
    const bool other = object.shape == "ring" || object.shape == "beam" ||
                       object.shape == "sphere" || object.shape == "cylinder";
    // Just a box may be solid; the other four shapes pass if not solid, and an unknown shape is
    // refused. The Trimmed strips in details, laid out for a cube, depend on this.
    return other && !object.solid;
}

// The factors work on the converted linear colour, not on the sRGB bytes. Plain keeps 17 % of it
// with a faint glow, Glowing emits 1.7 times it, and Translucent blends at alpha 0.3, unlit.
engine::mesh::StandardMaterial palette_material(std::uint32_t colour, Variant variant) {
    const glm::vec3 s = srgb_bytes(colour);
    const glm::vec4 shown = engine::mesh::srgb(s.r, s.g, s.b);
    const glm::vec3 linear{shown};
    engine::mesh::StandardMaterial m;
    switch (variant) {
        case Variant::Plain:
            m.base_color = glm::vec4(linear * 0.17F, 1.0F);
            m.emissive = linear * 0.035F;
            m.perceptual_roughness = 0.38F;
            m.metallic = 0.52F;
            break;
        case Variant::Glowing:
            m.base_color = shown;
            m.emissive = linear * 1.7F;
            m.perceptual_roughness = 0.35F;
            m.metallic = 0.18F;
            break;
        case Variant::Translucent:
            m.base_color = glm::vec4(linear, 0.3F);
            m.emissive = linear * 0.65F;
            m.perceptual_roughness = 0.5F;
            m.metallic = 0.0F;
            m.alpha_mode = engine::mesh::AlphaMode::Blend;
            m.unlit = true;
            break;
    }
    return m;
}

ArenaAssets build_assets(MeshStore& meshes, MaterialStore& materials) {
    ArenaAssets assets;
    for (std::size_t i = 0; i < palette_colours.size(); ++i) {
        for (const Variant v : {Variant::Plain, Variant::Glowing, Variant::Translucent})
            assets.materials[i][static_cast<std::size_t>(v)] =
                materials.add(palette_material(palette_colours[i], v));
    }
    assets.cube = meshes.add(shapes::cuboid(glm::vec3(0.5F)));
    assets.sphere = meshes.add(shapes::uv_sphere(1.0F, 16, 8));
    auto gem = shapes::icosphere(1.0F, 0);
    if (!gem)
        crash_handling::fatal("fixed valid icosahedron");
    assets.gem = meshes.add(std::move(*gem));
    assets.cylinder = meshes.add(shapes::cylinder(1.0F, 2.0F, 24, 1, true));
    // 0.91 + 0.09 makes the outer radius 1, so a scale of half fits the hoop exactly;
    // course_transform and details divide by this 0.09 and must change with it.
    assets.ring = meshes.add(shapes::torus(0.91F, 0.09F, 8, 32));
    assets.crown = meshes.add(crown_mesh());
    return assets;
}

void setup_assets(ecs::Commands commands, ecs::ResMut<MeshStore> meshes,
                  ecs::ResMut<MaterialStore> materials) {
    commands.insert_resource(build_assets(*meshes, *materials));
}

void details(ecs::EntityCommands& parent, const ArenaObject& object, const ArenaAssets& assets) {
    // Trim uses the palette colour nearest to the object's own, not material_for's choice: a solid
    // hazard has a red body but trim in its own colour.
    const MaterialHandle& own = assets.material(palette(object.color), Variant::Glowing);
    switch (style(object)) {
        case DetailStyle::Bare:
            return;
        case DetailStyle::Trimmed: {
            // The child is scaled with its parent, so the wanted 0.035 is divided by the box's
            // full height. At half.y 0.5 that is 0.035 and y is 0.4825, top edge level with the
            // box; at half.y 0.1 the 0.175 is capped at 0.12.
            const float h = std::min(0.035F / (2.0F * object.half.y), 0.12F);
            const float y = 0.5F - h / 2.0F;
            child(parent, assets.cube, own, placed({-0.482F, y, 0.0F}, {0.026F, h, 0.96F}));
            child(parent, assets.cube, own, placed({0.482F, y, 0.0F}, {0.026F, h, 0.96F}));
            child(parent, assets.cube, own, placed({0.0F, y, -0.482F}, {0.96F, h, 0.026F}));
            child(parent, assets.cube, assets.material(pink, Variant::Glowing),
                  placed({0.0F, y, 0.482F}, {0.96F, h, 0.026F}));
            return;
        }
        case DetailStyle::Pickup: {
            const MaterialHandle& cap = assets.material(slate, Variant::Plain);
            child(parent, assets.cylinder, cap, placed({0.0F, -0.8F, 0.0F}, {0.65F, 0.08F, 0.65F}));
            child(parent, assets.cylinder, cap, placed({0.0F, 0.8F, 0.0F}, {0.65F, 0.08F, 0.65F}));
            child(parent, assets.ring, own, placed({0.0F, 0.0F, 0.0F}, {1.15F, 0.55F, 1.15F}));
            return;
        }
        case DetailStyle::Button:
            child(parent, assets.ring, assets.material(near_white, Variant::Glowing),
                  placed({0.0F, 0.8F, 0.0F}, {0.8F, 0.6F, 0.8F}));
            return;
        case DetailStyle::CrownRing: {
            const kovali_gameplay::Vec3 h = object.half;
            // Undoes a parent scale of half to lay a flat ring of radius 1.3 at world height 0.08.
            // With center.y 1.08 and half.y 0.5 the offset is -1 / 0.5 = -2, which the parent
            // scales back to -1. This needs such a scale, as course_transform gives spheres and
            // cylinders.
            child(parent, assets.ring, own,
                  placed({0.0F, (0.08F - object.center.y) / h.y, 0.0F},
                         {1.3F / h.x, 0.025F / (0.09F * h.y), 1.3F / h.z}));
            return;
        }
    }
}

}  // namespace arena_visuals

}  // namespace kovali
