// The mission kit: what several missions share. The aim pick of a hack target (the client's hack
// offer calls it with targets of its own), the hack step that turns held aims into completed
// hacks with its saved links and their drawing, a ground-plane segment test, the finishing score
// and the room builders. Every operation is a pure function of its arguments or appends to a
// list the caller owns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::mission::kit {

// A candidate for a pick.
struct Target {
    std::uint32_t id = 0;
    Vec3 pos;
    float range = 0.0f;    // greatest distance at which it can be picked, m
    std::uint32_t ms = 0;  // hold time that completes a hack on it
    friend bool operator==(const Target&, const Target&) = default;
};

// One hacking pawn's current hack, kept in a mission's saved state.
struct Link {
    std::uint32_t id = 0;      // the hacking pawn
    std::uint32_t target = 0;  // the target being hacked
    std::uint32_t ms = 0;      // hold time accumulated on it
    Vec3 from;                 // the hacker's eye at the last update
    Vec3 to;                   // the target's position at the last update
    friend bool operator==(const Link&, const Link&) = default;
};

// A completed hack: (pawn id, target id).
using Hack = std::pair<std::uint32_t, std::uint32_t>;

// The target in the aim cone from `eye` along `direction` with the least lateral miss; the first
// of equal candidates wins. The direction is used as given: callers pass unit vectors.
std::optional<Target> pick(Vec3 eye, Vec3 direction, std::span<const Target> targets);

// One tick of hacking over the tick's hackers: links follow what each hacker aims at, and a link
// whose hold reaches its target's hold time completes and is removed.
std::vector<Hack> hack_among(std::vector<Link>& links, std::span<const Hacker> hackers,
                             std::uint64_t elapsed_ms, std::span<const Target> targets);

// `hack_among` over the world's hackers, with targets made from (id, position) candidates that
// share one range and hold time.
std::vector<Hack> hack(const World& world, std::vector<Link>& links,
                       std::span<const std::pair<std::uint32_t, Vec3>> candidates, float range,
                       std::uint32_t hold_ms);

// A beam and an orb for each of the first eight links, ids from `first_id` up.
void draw_links(Scene& props, std::uint32_t first_id, std::span<const Link> links,
                std::uint32_t full_ms);

// Whether the ground projection of the segment a-b touches the rectangle around (cx, cz).
bool crosses_box(Vec3 a, Vec3 b, float cx, float cz, float half_x, float half_z);

// 250 to 500 by the share of time left, less the penalty, kept in 100..500.
std::int64_t finish_score(std::uint64_t time_left_ms, std::uint64_t duration_ms,
                          std::int64_t penalty);

// A 0..1 meter moved by `delta`. A value within rounding of 1 counts as full, so that a meter
// filled in n equal f32 steps is full after exactly n of them.
float meter_step(float value, double delta);

// Room builders: solid boxes and glowing strips of the indoor missions.
Prop& block(Scene& props, std::uint32_t id, Vec3 top, float half_x, float half_z, float height);
Prop& floor(Scene& props, std::uint32_t id, Vec3 top, float half_x, float half_z,
            std::uint32_t color);
Prop& strip(Scene& props, std::uint32_t id, Vec3 from, Vec3 to, std::uint32_t color);
// Four walls standing on the floor height, ids first_id..first_id + 3: -z, +z, -x, +x.
void walls(Scene& props, std::uint32_t first_id, float cx, float cz, float half_x, float half_z,
           float floor_y, float height);
Prop& wall_x(Scene& props, std::uint32_t id, float x0, float x1, float z, float floor_y,
             float height);
Prop& wall_z(Scene& props, std::uint32_t id, float z0, float z1, float x, float floor_y,
             float height);
Prop& ceiling(Scene& props, std::uint32_t id, float cx, float cz, float half_x, float half_z,
              float height);

}  // namespace kovali_gameplay::mission::kit

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::kit::Link> {
    using Link = kovali_gameplay::mission::kit::Link;
    static constexpr std::string_view name = "Link";
    static constexpr auto fields =
        std::make_tuple(field("id", &Link::id), field("target", &Link::target),
                        field("ms", &Link::ms), field("from", &Link::from), field("to", &Link::to));
};
