#pragma once
// The vehicle catalogue, the demo city's documents and the plain box models they name.

#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "kovali/assetgen/glb_builder.hpp"

namespace kovali::assetgen {

// A file to write: its path relative to its folder and its bytes.
struct File {
    std::string path;
    Bytes bytes;
};

// One box from `lo` to `hi` with its own material, as a primitive of a mesh of `b`.
[[nodiscard]] Json box_primitive(GlbBuilder& b, glm::vec3 lo, glm::vec3 hi, std::size_t material);

// A box model standing on the origin: size (x, y, z) in metres, one colour.
[[nodiscard]] Bytes box_model(glm::vec3 size, glm::vec3 colour);

// The demo city's low building block: a dark brick colour (linear). The night's exposure and
// ambient light show a wall at about its own colour, brighter than a shaded wall by day, so
// only dark walls let the city read as night.
inline constexpr glm::vec3 demo_block_colour{0.15f, 0.1f, 0.075f};

// The demo street lamp: the light's luminous power and reach, and its glowing head. The night's
// exposure is set for a few lux, so a modest lamp already lays a bright pool round its foot
// without flooding the street. The head's glow is not scaled by the camera's exposure, so the
// lamp is seen lit at any hour.
inline constexpr float street_lamp_lumens = 900.0f;
inline constexpr float street_lamp_range_m = 12.0f;
inline constexpr float lamp_head_height = 0.25f;
inline constexpr float lamp_head_emissive_strength = 4.0f;

// A lamp post of the size (x, y, z) in the colour, with a glowing head named "lamp_head" as its
// top `lamp_head_height` metres.
[[nodiscard]] Bytes lamp_model(glm::vec3 size, glm::vec3 colour);

// A car facing -z standing on the origin: a "Paint" body, "Glass" cabin, "Trim" bumpers, red
// emissive tail and white head lenses, the nodes "Wheel_FL", "Wheel_FR", "Wheel_RL",
// "Wheel_RR" ("Alloy") and the doors "Door_Left" and "Door_Right", hinged at their front edge.
[[nodiscard]] Bytes car_model(glm::vec3 size, glm::vec3 colour, float wheel_radius, float wheelbase,
                              float track);

// The air taxi: a cabin with a canopy and the rotor nodes "Rotor_0" to "Rotor_3".
[[nodiscard]] Bytes air_taxi_model();

// "vehicles/catalog.v1.json", the car models it names and "vehicles/airtaxi.glb", under the
// asset root.
[[nodiscard]] std::vector<File> vehicle_files();

// The city module models under the asset root ("city/...").
[[nodiscard]] std::vector<File> city_models();

// The demo city's ground reaches just past its streets and its skyline, so that the overview
// picture, which spans the ground, frames the city rather than empty ground; in its southern
// corners the skyline still stands beyond the detail radius from the spawn.
inline constexpr float demo_ground_half_size = 256.0f;
inline constexpr float demo_skyline_z = -248.0f;
inline constexpr float tour_ground_half_size = 1200.0f;

// The demo city the devserver serves: "catalog.json", "city.json" and "presentation.json";
// the catalogue names each model relative to the asset root's "city/" folder. Its destinations
// lie along the main street and before the skyline at its far end.
[[nodiscard]] std::vector<File> demo_city_documents();

// The tour city, 2.4 km across, under "tour/": the same three documents, with a destination at
// the crossing where the player starts and three more over 1,000 m away.
[[nodiscard]] std::vector<File> tour_city_documents();

// The 500 x 500 overview pictures of both cities and of the demo region,
// "city/overview/demo.png", "city/overview/tour.png" and "city/overview/demo-region.png" under
// the asset root, each spanning the ground the city map puts on its edges.
[[nodiscard]] std::vector<File> overview_images();

// The demo regional world: "catalog.json", "atlas.json" (two regions, Westside and Eastport,
// over a row of 16 chunks along +x), "presentation.json" and one "chunk_ID.json" per chunk,
// whose digests and sizes the atlas records.
[[nodiscard]] std::vector<File> demo_region_documents();

}  // namespace kovali::assetgen
