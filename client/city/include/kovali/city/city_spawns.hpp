#pragma once
// What the streaming update spawns besides detail scenes: box proxies for planned objects
// without a ready scene, the paved ground under the city and the street lights of the plan.

#include <cstddef>
#include <cstdint>

#include <glm/gtc/quaternion.hpp>

#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/mesh/image.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>

#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/facade.hpp"
#include "kovali/city/proxy_boxes.hpp"

namespace city_stream {

// Pending proxy ids examined per frame, whether or not they get a box.
inline constexpr std::size_t proxies_examined_per_frame = 64;
// Street lights alive at once, retiring ones included.
inline constexpr std::size_t max_street_lights = 28;
// The paving texture's side in pixels and the ground repeat of one tile in metres.
inline constexpr std::size_t paving_pixels = 512;
inline constexpr float paving_repeat_m = 24.0f;

struct MeshStores {
    engine::asset::Assets<engine::mesh::Mesh>& meshes;
    engine::asset::Assets<engine::mesh::StandardMaterial>& materials;
    engine::asset::Assets<engine::mesh::Image>& images;
};

// The quarter-turn yaw of a placement as a rotation about +Y.
glm::quat yaw_rotation(std::uint8_t yaw_quarters);

// Facade boxes are at least this tall and this wide along x or z.
inline constexpr float facade_min_height = 2.4f;
inline constexpr float facade_min_width = 4.0f;

// The material of one proxy box. With a facade look, a building's own box of facade size takes
// the facade material of its colour key, made with that look the first time; every other box
// takes the shared plain material of its colour.
MaterialHandle box_material(CityAssets& assets,
                            engine::asset::Assets<engine::mesh::StandardMaterial>& materials,
                            const ProxyBox& box, bool building,
                            const kovali::facade::Facade* facade_look);

// Gives proxies to the first 64 pending ids that the proxy budget lets through.
void spawn_proxies(engine::ecs::Commands& commands, CityStream& city, CityAssets& assets,
                   MeshStores stores, const kovali::facade::Facade* facade_look);

// The ground material: the paving texture repeating every 24 m of a ground of `half_size`,
// deferred at high render quality, forward otherwise.
engine::mesh::StandardMaterial ground_material(engine::asset::Handle<engine::mesh::Image> paving,
                                               float half_size, bool high_quality);

// The ground plane of the installed size; the paving and its material are made once, their
// repeat follows the size of each new ground.
void spawn_ground(engine::ecs::Commands& commands, CityStream& city, CityAssets& assets,
                  MeshStores stores, bool high_quality);

// Drops the lights whose ids left the plan (outside the despawn budget) and lights planned
// lamps while the despawn queue is empty and fewer than 28 lights live or retire.
void keep_street_lights(engine::ecs::Commands& commands, CityStream& city);

}  // namespace city_stream
