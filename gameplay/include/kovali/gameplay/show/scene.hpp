// The drawn stage of a show: a flat list of props, and the builders that games fill it with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay {

namespace shape {
inline constexpr std::uint8_t box = 0;
inline constexpr std::uint8_t wall = 1;
inline constexpr std::uint8_t bar = 2;
inline constexpr std::uint8_t tile = 3;
inline constexpr std::uint8_t beam = 4;
inline constexpr std::uint8_t disc = 5;
inline constexpr std::uint8_t ring = 6;
inline constexpr std::uint8_t hoop = 7;  // upright ring
inline constexpr std::uint8_t orb = 8;
inline constexpr std::uint8_t gem = 9;
inline constexpr std::uint8_t column = 10;
inline constexpr std::uint8_t glow_box = 11;  // a translucent rising block
inline constexpr std::uint8_t flag = 12;
inline constexpr std::uint8_t streak = 13;  // streak or arrow
inline constexpr std::uint8_t marker = 14;  // a small marker over a pawn or a pad
inline constexpr std::uint8_t burst = 15;
inline constexpr std::uint8_t drone = 16;  // drone or turret body
}  // namespace shape

// One drawn piece of the stage, in stage coordinates.
struct Prop {
    std::optional<std::uint32_t> anchor;  // drawn above this player instead of at `center`
    std::uint32_t id = 0;
    Vec3 center;
    Vec3 half;
    Vec3 to;  // far end of a beam; `center` for every other shape
    float yaw = 0.0f;
    std::uint32_t color = 0x19d3ff;
    float emissive = 1.0f;
    float alpha = 1.0f;
    float fill = 0.0f;
    bool solid = false;
    std::uint8_t shape = 0;

    // Sets `fill` clamped to [0, 1].
    Prop& set_fill(float fraction);

    friend bool operator==(const Prop&, const Prop&) = default;
};

// The props of one moment. Each builder appends one prop with the framework's defaults and hands
// it back for further changes (the reference holds until the next append).
class Scene {
  public:
    std::vector<Prop> props;

    Prop& add(std::uint32_t id, std::uint8_t shape, Vec3 center, Vec3 half);
    Prop& gem(std::uint32_t id, Vec3 center);
    Prop& orb(std::uint32_t id, Vec3 center, float r);
    Prop& beam(std::uint32_t id, Vec3 from, Vec3 to, float w);
    Prop& disc(std::uint32_t id, float x, float z, float y, float r);
    Prop& ring(std::uint32_t id, float x, float z, float y, float r);
    Prop& flag(std::uint32_t id, Vec3 center);
    // Tiles and platforms are given by their top face.
    Prop& tile(std::uint32_t id, Vec3 top, float hx, float hz);
    Prop& platform(std::uint32_t id, Vec3 top, float hx, float hz, float d);
    Prop& wall(std::uint32_t id, float x, float z, float y, float hx, float hz, float h);
    Prop& column(std::uint32_t id, float x, float z, float y0, float y1, float r);
    Prop& burst(std::uint32_t id, Vec3 center, float r, float f);

    friend bool operator==(const Scene&, const Scene&) = default;
};

// Ids from here up belong to the framework's own props.
inline constexpr std::uint32_t kFrameworkIds = 0xff000000;

namespace show {
class Mode;
}

// The props of show time t: deck, rim and support column as the game's stage asks, the game's
// own props, then one growing burst or ring for every effect younger than 900 ms. `h` is the
// deck's height above the ground.
Scene compose(const show::Mode& game, std::uint64_t t, std::optional<std::uint32_t> viewer,
              std::span<const Fx> effects, float h);

}  // namespace kovali_gameplay
