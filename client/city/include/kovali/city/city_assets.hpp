#pragma once
// The engine side of the city stream: the scene loads of the installed city and of earlier
// ones, and the meshes and materials that every city shares. The headless `CityStream` holds the
// placements and entity maps; this resource holds the handles.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/scene/scene.hpp>

namespace city_stream {

using SceneHandle = engine::asset::Handle<engine::scene::Scene>;
using MaterialHandle = engine::asset::Handle<engine::mesh::StandardMaterial>;
using ColorKey = std::array<std::uint8_t, 3>;

// The engine entity whose id bits the city stream holds.
inline engine::ecs::Entity engine_entity(std::uint64_t bits) {
    return {static_cast<std::uint32_t>(bits & 0xFFFF'FFFFu),
            static_cast<std::uint32_t>(bits >> 32)};
}

// Plain materials shared by colour: at most this many, then the nearest registered colour.
inline constexpr std::size_t max_plain_materials = 128;

// On every detail scene root: the install it belongs to and its placement.
struct Detail {
    std::uint64_t generation = 0;
    std::uint32_t id = 0;
};

// The install generation of a detail scene root, for the city's visual systems.
struct VisualGeneration {
    std::uint64_t generation = 0;
};

// On the street-light point lights; the weather visuals scale them by the hour.
struct StreetLight {
    // The lamp's intensity as spawned, which the hour's factor multiplies.
    float base_intensity = 0.0F;
};

// Marker of the city's ground plane; the weather visuals wet it.
struct WetGround {};

struct CityAssets {
    // Scene loads begun for the current install, by asset id.
    std::unordered_map<std::string, SceneHandle> scenes;
    // Loads of earlier installs, kept until they have finished or failed.
    std::vector<SceneHandle> stale_loads;
    std::optional<engine::asset::Handle<engine::mesh::Mesh>> cube_mesh;
    // Ordered, so the nearest-colour search breaks ties the same way in every run.
    std::map<ColorKey, MaterialHandle> materials;
    // Facade materials of building boxes, one per colour key, without limit.
    std::map<ColorKey, MaterialHandle> facade_materials;
    std::optional<MaterialHandle> ground_material;
    // The install generation `scenes` belongs to.
    std::uint64_t generation = 0;

    // Moves the scenes of an earlier install to `stale_loads` once a new install is seen.
    void follow(std::uint64_t install_generation);

    // The shared plain material of a colour (sRGB 0..1, roughness 0.75): the first colour of a
    // key decides its shade; past 128 keys a new colour gets the nearest key's material.
    MaterialHandle material(engine::asset::Assets<engine::mesh::StandardMaterial>& store,
                            glm::vec3 color);
};

// Whether a strong handle's scene, or anything it depends on, failed to load.
bool load_failed(const engine::asset::AssetServer& server, const SceneHandle& handle);

}  // namespace city_stream
