// The weapon kit: four unit primitives and the materials every weapon model and tracer shares,
// and the catalogue of weapon models as scaled primitives.
#include <array>

#include <engine/mesh/shapes.hpp>

#include "kovali/weapons/weapons.hpp"

namespace kovali::weapons {

namespace mesh = engine::mesh;

namespace {

// Shared by the cylinder, the capsule and the sphere, so their round outlines are equally fine.
constexpr std::uint32_t round_segments = 32;

// An unlit material, so the scene's lights do not shade it.
MaterialHandle glow(MaterialStore& store, glm::vec3 base, glm::vec3 emissive) {
    return store.add(material(base, emissive, true));
}

// A lit material without emission. Roughness and metallic are set after material(), whose defaults
// of 0.5 and 0 they replace.
MaterialHandle dull(MaterialStore& store, glm::vec3 base, float roughness, float metallic) {
    mesh::StandardMaterial m = material(base, glm::vec3(0.0F), false);
    m.perceptual_roughness = roughness;
    m.metallic = metallic;
    return store.add(std::move(m));
}

}  // namespace

// Id 0 and every unknown id read as fists, so the log line in choose() has a name for any number.
std::string_view name(std::uint8_t weapon) {
    switch (weapon) {
        case 1:
            return "Laser sword";
        case 2:
            return "Pistol";
        case 3:
            return "Rifle";
        case 4:
            return "Baton";
        default:
            return "Fists";
    }
}

// The base colour is given in sRGB and converted here, while the emissive value is stored as
// passed and may go above 1.
mesh::StandardMaterial material(glm::vec3 base, glm::vec3 emissive, bool unlit) {
    mesh::StandardMaterial m;
    m.base_color = mesh::srgb(base.r, base.g, base.b);
    m.emissive = emissive;
    m.perceptual_roughness = 0.5F;
    m.metallic = 0.0F;
    m.unlit = unlit;
    return m;
}

// Needs at least palette_size entries: setup() makes one core and one halo for each, and pieces()
// looks them up by an index below palette_size with at(), which throws if the entry is not there.
std::vector<glm::vec3> palette() {
    return {{0.2F, 0.95F, 1.0F}, {1.0F, 0.25F, 0.75F}, {0.35F, 1.0F, 0.45F},
            {1.0F, 0.8F, 0.2F},  {0.6F, 0.4F, 1.0F},   {1.0F, 0.35F, 0.2F}};
}

// Fills the stores once and publishes the handles as the Kit resource. The insertion goes through
// commands and so is deferred, and shots() and carry() take the Kit as optional and do nothing
// until it exists.
void setup(engine::ecs::Commands commands, engine::ecs::ResMut<MeshStore> meshes,
           engine::ecs::ResMut<MaterialStore> materials) {
    namespace shapes = mesh::shapes;
    Kit kit;
    // Unit-sized shapes let a transform's scale serve directly as the size. The tracers rely on
    // this too: placed() stretches the cube to a beam's length by its z scale.
    kit.cube = meshes->add(shapes::cuboid(glm::vec3(0.5F)));
    kit.cylinder = meshes->add(shapes::cylinder(0.5F, 1.0F, round_segments, 1, true));
    kit.capsule = meshes->add(shapes::capsule(0.5F, 0.5F, round_segments, 8));
    kit.sphere = meshes->add(shapes::uv_sphere(0.5F, round_segments, 16));

    MaterialStore& store = *materials;
    kit.cyan = glow(store, {0.55F, 1.0F, 1.0F}, {0.6F, 5.0F, 6.0F});
    kit.pink = glow(store, {1.0F, 0.5F, 0.85F}, {6.0F, 0.8F, 3.5F});
    kit.blue = glow(store, {0.4F, 0.6F, 1.0F}, {0.5F, 1.5F, 7.0F});
    kit.amber = glow(store, {1.0F, 0.62F, 0.2F}, {8.0F, 2.6F, 0.4F});
    kit.warm = glow(store, {1.0F, 0.96F, 0.8F}, {7.0F, 6.0F, 3.0F});
    kit.white = glow(store, {1.0F, 1.0F, 1.0F}, {6.0F, 6.0F, 6.0F});
    kit.metal = dull(store, {0.09F, 0.09F, 0.13F}, 0.35F, 0.8F);
    kit.grip = dull(store, {0.2F, 0.2F, 0.26F}, 0.6F, 0.4F);
    // One core and one halo are pushed per colour, so the same index gives a matching pair. The
    // first colour, (0.2, 0.95, 1.0), gets a core emission of (1.2, 5.7, 6.0) and a halo emission
    // of a third of that. The halo is blended additively, so it brightens what lies behind it.
    for (const glm::vec3 colour : palette()) {
        kit.cores.push_back(glow(store, colour, 6.0F * colour));
        mesh::StandardMaterial halo = material(colour, 2.0F * colour, true);
        halo.base_color.a = 0.34F;
        halo.alpha_mode = mesh::AlphaMode::Add;
        kit.halos.push_back(store.add(std::move(halo)));
    }
    commands.insert_resource(std::move(kit));
}

// Returns the model in the weapon's own frame, which grip() turns into the hand: +Y runs along the
// weapon and the origin lies at the grip. Each entry holds mesh, material, offset and size.
std::vector<Piece> pieces(const Kit& kit, std::uint8_t weapon, std::uint32_t seed) {
    // carry() passes the player id as seed, so a player's blade keeps its colour from one draw to
    // the next. With six colours, id 8 gives index 2.
    const std::size_t c = seed % palette_size;
    switch (weapon) {
        case 1:
            // The parts overlap slightly so that no gap shows: the handle reaches up to 0.26 / 2 =
            // 0.13, and the collar starts at 0.14 - 0.015 = 0.125. The white blade sits inside the
            // wider halo on the same centre.
            return {
                {kit.cylinder, kit.metal, {0.0F, 0.0F, 0.0F}, {0.042F, 0.26F, 0.042F}},
                {kit.cylinder, kit.grip, {0.0F, -0.145F, 0.0F}, {0.056F, 0.035F, 0.056F}},
                {kit.cylinder, kit.cores.at(c), {0.0F, 0.14F, 0.0F}, {0.062F, 0.03F, 0.062F}},
                {kit.capsule, kit.white, {0.0F, 0.66F, 0.0F}, {0.03F, 0.5F, 0.03F}},
                {kit.capsule, kit.halos.at(c), {0.0F, 0.66F, 0.0F}, {0.085F, 0.53F, 0.085F}},
            };
        case 2:
            // The glowing strip is slightly wider than the body and ends at z = 0.071, above the
            // body's 0.065, so it is not buried in the metal.
            return {
                {kit.cube, kit.metal, {0.0F, 0.075F, 0.04F}, {0.034F, 0.21F, 0.05F}},
                {kit.cube, kit.grip, {0.0F, 0.0F, -0.035F}, {0.03F, 0.05F, 0.115F}},
                {kit.cube, kit.cyan, {0.0F, 0.09F, 0.067F}, {0.036F, 0.13F, 0.008F}},
            };
        case 3:
            return {
                {kit.cube, kit.metal, {0.0F, 0.16F, 0.045F}, {0.05F, 0.52F, 0.075F}},
                {kit.cylinder, kit.metal, {0.0F, 0.55F, 0.05F}, {0.026F, 0.3F, 0.026F}},
                {kit.cube, kit.grip, {0.0F, -0.2F, 0.02F}, {0.04F, 0.24F, 0.09F}},
                {kit.cube, kit.grip, {0.0F, 0.0F, -0.035F}, {0.034F, 0.05F, 0.11F}},
                {kit.cube, kit.grip, {0.0F, 0.2F, -0.06F}, {0.034F, 0.07F, 0.15F}},
                {kit.cube, kit.pink, {0.0F, 0.2F, 0.087F}, {0.052F, 0.32F, 0.01F}},
            };
        case 4:
            // The blue ring is thicker than the shaft and reaches 0.505, just past the shaft's end
            // at 0.49, so it caps the tip.
            return {
                {kit.cylinder, kit.metal, {0.0F, 0.2F, 0.0F}, {0.036F, 0.58F, 0.036F}},
                {kit.cylinder, kit.blue, {0.0F, 0.46F, 0.0F}, {0.044F, 0.09F, 0.044F}},
            };
        default:
            // Fists and unknown ids have no model; an empty list is a valid answer.
            return {};
    }
}

}  // namespace kovali::weapons
