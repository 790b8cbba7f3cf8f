#pragma once
// The weather on screen: a rain field that travels with the camera, two cloud layers high above
// it, wet roads, the hourly glow of city materials and the street lamps. This module holds the
// plugin, the shared types and the start-up that builds the cloud texture, the layers and the
// rain entity; the per-frame systems live in rain, clouds, wet_surfaces and street_lights.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>

namespace kovali::weather_visuals {

// Resource: the accumulated motion of the weather.
struct WeatherMotion {
    // Offset of the cloud texture in texture units, each component in [0, 1).
    glm::vec2 cloud_scroll{0.0F};
    // Horizontal drift of the rain field in metres (x, z), each component in [0, 44).
    glm::vec2 rain_drift{0.0F};
};

// Resource: the rain mesh, rewritten while it rains, and its material.
struct WeatherMeshes {
    engine::asset::Handle<engine::mesh::Mesh> rain_mesh;
    engine::asset::Handle<engine::mesh::StandardMaterial> rain_material;
};

// Marker of the one rain entity.
struct RainField {};

// A cloud layer's place relative to the camera.
struct CloudLayer {
    float offset_x = 0.0F;
    float offset_z = 0.0F;
    float height = 0.0F;
    float yaw = 0.0F;
};

inline constexpr std::uint32_t cloud_texture_size = 512;

// The weather's integer hash as a value in [0, 1].
float hash_unit(std::uint32_t n);

// The tileable cloud noise: 512 x 512 RGBA bytes, row 0 first, grey with cover in alpha.
std::vector<std::uint8_t> cloud_texture_pixels();
engine::mesh::Image cloud_texture();

// Start-up: the cloud texture, the two hidden cloud layers, the hidden rain field and
// `WeatherMeshes`.
void setup_weather(
    engine::ecs::Commands commands,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
    engine::ecs::ResMut<engine::asset::Assets<engine::mesh::Image>> images);

// The systems WeatherVisualsPlugin adds, in every schedule it adds to; the app orders the set.
struct WeatherVisualsSet {};

// Rain, clouds, wet surfaces with glow and street lights, each frame after the sky's chain and
// before transform propagation.
struct WeatherVisualsPlugin : engine::app::Plugin {
    void build(engine::app::App& app) override;
};

}  // namespace kovali::weather_visuals
