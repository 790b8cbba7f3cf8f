#pragma once
// How a stage prop is drawn: the stage's seven meshes, its material keys, and the table that
// turns one prop into one to three parts. Pure: no entities, no assets.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <engine/transform/transform.hpp>

#include "kovali/gameplay/show/scene.hpp"

namespace kovali::show_visuals {

enum class MeshKind : std::uint8_t {
    Cube = 0,         // 1 m edges
    Sphere = 1,       // radius 1, 24 sectors, 12 stacks
    Icosahedron = 2,  // radius 1
    Cylinder = 3,     // radius 1, height 2 along +Y, 28 sides
    ThinTorus = 4,    // major radius 1, tube 0.035
    Torus = 5,        // major radius 0.95, tube 0.05
    Cone = 6,         // base radius 1, height 2 along +Y
};
inline constexpr std::size_t mesh_kinds = 7;

enum class Look : std::uint8_t {
    Framed = 0,
    Panel = 1,
    Grid = 2,
    Plain = 3,
    Glow = 4,
    Wash = 5,
    Glass = 6,
    Metal = 7,
};

// A material by a compact description, quantised so that moving and pulsing props share a few.
struct MatKey {
    Look look = Look::Plain;
    std::uint32_t color = 0;    // 0xRRGGBB, sRGB
    std::uint8_t emissive = 0;  // quarters
    std::uint8_t alpha = 10;    // tenths
    std::uint8_t tiles_x = 0;   // Grid only; 0 counts as 1
    std::uint8_t tiles_z = 0;
    friend bool operator==(const MatKey&, const MatKey&) = default;
};

struct MatKeyHash {
    std::size_t operator()(const MatKey& key) const noexcept;
};

// One part to draw this frame.
struct Part {
    engine::transform::Transform transform;
    std::uint32_t id = 0;
    std::uint8_t slot = 0;
    MatKey material;
    MeshKind mesh = MeshKind::Cube;
};

// Rounds half away from zero into 0..255; not-a-number gives 0.
std::uint8_t quantise(float value);
// round(clamp(emissive, low, 6) * 4).
std::uint8_t emissive_step(float emissive, float low = 0.0F);
// round(clamp(alpha * k, 0, 1) * 10).
std::uint8_t alpha_step(float alpha, float k = 1.0F);

// The followed props float this far over the avatar's feet.
inline constexpr float follow_height = 2.35F;

// Appends the prop's parts in slot order. `at` and `to` are its world position and second point,
// `seconds` the game clock's elapsed time that spins, bobs and waves some shapes.
void expand(const kovali_gameplay::Prop& prop, glm::vec3 at, glm::vec3 to, float seconds,
            std::vector<Part>& out);

}  // namespace kovali::show_visuals
