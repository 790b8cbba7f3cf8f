// Props made by hand, expanded into the parts the stage draws.
#include "kovali/shows/show_parts.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

namespace {

using kovali::show_visuals::expand;
using kovali::show_visuals::Look;
using kovali::show_visuals::MeshKind;
using kovali::show_visuals::Part;
using kovali_gameplay::Prop;
namespace shape = kovali_gameplay::shape;

// The id 7 and the colour 0x336699 are relied on further down: the id feeds the phase of the
// bobbing shapes and is looked for on the parts, and the colour tells a tinted part from one with
// a fixed colour. Fields not set here keep the defaults of Prop.
Prop prop(std::uint8_t s, kovali_gameplay::Vec3 half, float alpha = 1.0F, float fill = 0.0F) {
    Prop p;
    p.id = 7;
    p.shape = s;
    p.half = half;
    p.alpha = alpha;
    p.fill = fill;
    p.color = 0x336699;
    return p;
}

// Both end points default to (1, 2, 3), so most translations expected below read as that point
// plus an offset. Shapes placed at one point can leave the second one alone; the beam tests pass
// two different points.
std::vector<Part> parts_of(const Prop& p, float seconds = 0.0F, glm::vec3 at = {1, 2, 3},
                           glm::vec3 to = {1, 2, 3}) {
    std::vector<Part> out;
    expand(p, at, to, seconds, out);
    return out;
}

void expect_vec(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5F) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5F) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5F) << what;
}

// A quaternion and its negative are the same turn, and their dot product is -1, hence the absolute
// value. The dot is the cosine of half the angle between the two turns, so 1e-5 lets through a
// difference of about 0.009 rad, which is looser than it looks.
void expect_rotation(glm::quat got, glm::quat want, const char* what) {
    EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0F, 1e-5F) << what;
}

TEST(ShowParts, Steps) {
    using kovali::show_visuals::alpha_step;
    using kovali::show_visuals::emissive_step;
    using kovali::show_visuals::quantise;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(quantise(2.5F), 3) << "halves away from zero";
    EXPECT_EQ(quantise(2.4999F), 2);
    // Negative and NaN inputs end at 0 and large ones at 255, so the result fits a byte.
    EXPECT_EQ(quantise(-3.0F), 0);
    EXPECT_EQ(quantise(nan), 0);
    EXPECT_EQ(quantise(300.0F), 255);
    EXPECT_EQ(emissive_step(1.0F), 4);
    // Steps are quarters: the strength is held to 6 first, then 6 * 4 gives 24.
    EXPECT_EQ(emissive_step(9.0F), 24) << "clamped at 6";
    EXPECT_EQ(emissive_step(0.0F, 1.0F), 4) << "a raised floor";
    EXPECT_EQ(emissive_step(nan), 0);
    EXPECT_EQ(alpha_step(0.55F), 6);
    // The second argument is a factor here, where emissive_step takes a floor in that place. The
    // halves rule of quantise then turns 1.5 into 2.
    EXPECT_EQ(alpha_step(0.5F, 0.3F), 2) << "0.15 is 1.5 tenths";
    EXPECT_EQ(alpha_step(3.0F), 10);
}

TEST(ShowParts, PlatformGridOverlay) {
    struct Case {
        const char* name;
        kovali_gameplay::Vec3 half;
        float alpha;
        std::size_t parts;
        std::uint8_t tiles_x, tiles_z;
    };
    // The half extents double to the sizes in the names. 8 m is wide enough for a grid and 7.9 m
    // is not, and alpha 0.99 already drops it. The tile counts agree with one tile per 2.5 m,
    // rounded: 8 / 2.5 is 3.2 and gives 3, 20 / 2.5 gives 8, and 1000 / 2.5 would be 400 but is
    // held to what a byte can carry.
    const Case cases[] = {
        {"8 m by 8 m, opaque", {4, 0.5F, 4}, 1.0F, 2, 3, 3},
        {"7.9 m wide", {3.95F, 0.5F, 4}, 1.0F, 1, 0, 0},
        {"alpha 0.99", {4, 0.5F, 4}, 0.99F, 1, 0, 0},
        {"20 m by 10 m", {10, 0.5F, 5}, 1.0F, 2, 8, 4},
        {"a 1000 m deck counts at most 255 tiles", {500, 0.5F, 4}, 1.0F, 2, 255, 3},
    };
    for (const Case& c : cases) {
        const auto parts = parts_of(prop(shape::box, c.half, c.alpha));
        // Stops the test on a wrong count, since the lines below index into the list.
        ASSERT_EQ(parts.size(), c.parts) << c.name;
        EXPECT_EQ(parts[0].material.look, Look::Framed) << c.name;
        expect_vec(parts[0].transform.scale, {2 * c.half.x, 2 * c.half.y, 2 * c.half.z}, c.name);
        if (c.parts == 2) {
            const Part& grid = parts[1];
            EXPECT_EQ(grid.slot, 1);
            EXPECT_EQ(grid.material.look, Look::Grid) << c.name;
            EXPECT_EQ(grid.material.alpha, 10);
            EXPECT_EQ(grid.material.tiles_x, c.tiles_x) << c.name;
            EXPECT_EQ(grid.material.tiles_z, c.tiles_z) << c.name;
            // The grid's centre lies 0.012 above the top of the box. At a thickness of 0.02 its
            // underside is 0.002 clear of that top, so the two faces do not share a plane. The 0.3
            // taken off both widths leaves a border of 0.15 on each side.
            expect_vec(grid.transform.translation, {1, 2 + c.half.y + 0.012F, 3}, c.name);
            expect_vec(grid.transform.scale, {2 * c.half.x - 0.3F, 0.02F, 2 * c.half.z - 0.3F},
                       c.name);
        }
    }
}

TEST(ShowParts, Beams) {
    Prop beam = prop(shape::beam, {0.2F, 0.2F, 0.2F});
    // Equal points: 0.01 m long along +Y.
    auto parts = parts_of(beam);
    ASSERT_EQ(parts.size(), 2U);
    // Equal points give no direction to turn to, so the beam falls back to no turn at all.
    expect_rotation(parts[0].transform.rotation, glm::quat(1, 0, 0, 0), "identity");
    // The Y scale is half the length, here 0.01 / 2, so the mesh itself is two units tall. Across,
    // the white core takes 0.55 of the half width: 0.2 * 0.55 is 0.11.
    expect_vec(parts[0].transform.scale, {0.11F, 0.005F, 0.11F}, "white core");
    EXPECT_EQ(parts[0].material.color, 0xFFFFFFU);
    EXPECT_EQ(parts[0].material.look, Look::Plain);
    EXPECT_EQ(parts[1].material.look, Look::Glow);
    EXPECT_EQ(parts[1].material.alpha, 6);
    // Straight down: a half turn, 4 m long, drawn at the midpoint.
    parts = parts_of(beam, 0, {0, 5, 0}, {0, 1, 0});
    // For a half turn any level axis will do, so the quaternion itself is not fixed. The check
    // follows the mesh's +Y instead, whose y has to come out as -1.
    EXPECT_NEAR(std::abs((parts[0].transform.rotation * glm::vec3(0, 1, 0)).y + 1.0F), 0, 1e-5F);
    expect_vec(parts[0].transform.translation, {0, 3, 0}, "midpoint");
    EXPECT_NEAR(parts[0].transform.scale.y, 2.0F, 1e-5F);
    // Along +X.
    parts = parts_of(beam, 0, {0, 0, 0}, {3, 0, 0});
    expect_vec(parts[0].transform.rotation * glm::vec3(0, 1, 0), {1, 0, 0}, "turned onto +X");
    // A faint beam: a coloured core and a glow of 0.3 of its alpha.
    beam.alpha = 0.5F;
    parts = parts_of(beam, 0, {0, 0, 0}, {0, 2, 0});
    EXPECT_EQ(parts[0].material.color, 0x336699U);
    EXPECT_EQ(parts[0].material.alpha, 5);
    EXPECT_EQ(parts[0].material.look, Look::Glow);
    // A faint core keeps the full half width of 0.2, where the white one shrinks to 0.11.
    expect_vec(parts[0].transform.scale, {0.2F, 1, 0.2F}, "faint core");
    EXPECT_EQ(parts[1].material.alpha, 2);
}

TEST(ShowParts, DiscFill) {
    // A fill of 0.01 still counts as unfilled: the inner disc, which would be the third part, is
    // left out.
    EXPECT_EQ(parts_of(prop(shape::disc, {3, 0.1F, 3}, 1, 0.01F)).size(), 2U);
    const auto parts = parts_of(prop(shape::disc, {3, 0.1F, 3}, 1, 0.5F));
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_EQ(parts[0].material.alpha, 1) << "0.14 of full";
    EXPECT_EQ(parts[0].material.look, Look::Wash);
    EXPECT_EQ(parts[1].mesh, MeshKind::ThinTorus);
    EXPECT_EQ(parts[2].slot, 2);
    expect_vec(parts[2].transform.scale, {1.5F, 0.01F, 1.5F}, "half the radius");
    EXPECT_EQ(parts[2].material.alpha, 4);
    EXPECT_EQ(parts[2].material.emissive, 6);
}

TEST(ShowParts, BurstFadesAsItFills) {
    struct Case {
        float fill;
        std::uint8_t outer, inner;
    };
    // The fade is steeper than a straight line, which would leave the inner part at 3 when half
    // filled. The values fit the square of what is left: 0.3 * 0.25 is 0.75 tenths and rounds to
    // 1, 0.6 * 0.25 is 1.5 tenths and rounds to 2, and at 0.9 the inner part has 0.06 tenths,
    // which is 0.
    const Case cases[] = {{0.0F, 3, 6}, {0.5F, 1, 2}, {1.0F, 0, 0}, {0.9F, 0, 0}};
    for (const Case& c : cases) {
        const auto parts = parts_of(prop(shape::burst, {1, 1, 1}, 1, c.fill));
        // Both parts stay in the list even when their alpha has reached 0.
        ASSERT_EQ(parts.size(), 2U);
        EXPECT_EQ(parts[0].material.alpha, c.outer) << c.fill;
        EXPECT_EQ(parts[1].material.alpha, c.inner) << c.fill;
        EXPECT_EQ(parts[1].material.color, 0xFFFFFFU);
        EXPECT_EQ(parts[1].material.emissive, 12);
    }
}

TEST(ShowParts, AnimatedShapesAtTwoTimes) {
    const float id = 7.0F;
    // At 0 s the terms with time drop out and the phase from the id is checked alone; 1.25 s then
    // checks the rates.
    for (const float s : {0.0F, 1.25F}) {
        const auto gem = parts_of(prop(shape::gem, {0.4F, 0.5F, 0.4F}), s);
        ASSERT_EQ(gem.size(), 2U);
        expect_rotation(gem[0].transform.rotation,
                        glm::angleAxis(id + 1.6F * s, glm::vec3(0, 1, 0)), "gem spin");
        expect_vec(gem[0].transform.translation, {1, 2 + 0.14F * std::sin(id + 2.2F * s), 3},
                   "gem bob");
        // The ring stays put while the gem bobs: its expected place has no time in it.
        expect_vec(gem[1].transform.translation, {1, 2 - 0.75F, 3}, "gem ring");

        const auto flag = parts_of(prop(shape::flag, {0.5F, 1.5F, 0.5F}), s);
        ASSERT_EQ(flag.size(), 3U);
        EXPECT_EQ(flag[0].material.color, 0x8090A0U);
        EXPECT_EQ(flag[0].material.look, Look::Metal);
        // The prop's position is the foot of the pole, so the pole's centre is one half height up,
        // 2 + 1.5, and its top is at 5. The cloth's centre is 0.42 below that top.
        expect_vec(flag[0].transform.translation, {1, 3.5F, 3}, "pole");
        expect_rotation(flag[1].transform.rotation,
                        glm::angleAxis(0.12F * std::sin(3.0F * s), glm::vec3(0, 1, 0)), "cloth");
        expect_vec(flag[1].transform.translation, {1.5F, 2 + 3 - 0.42F, 3}, "cloth");
        // 1.2 is 4.8 quarter steps, rounded to 5.
        EXPECT_EQ(flag[1].material.emissive, 5) << "at least 1.2";

        Prop drone = prop(shape::drone, {1, 1, 1});
        drone.yaw = glm::half_pi<float>();
        const auto floater = parts_of(drone, s);
        ASSERT_EQ(floater.size(), 3U);
        // Body and eye are both measured from this point, so the eye has to bob along. The ring's
        // spin below has no id in it, so the rings of different drones turn in step.
        const glm::vec3 body{1, 2 + 0.08F * std::sin(id + 3.0F * s), 3};
        expect_vec(floater[0].transform.translation, body, "body");
        EXPECT_EQ(floater[0].material.color, 0x556070U);
        // The eye looks along the yaw: +Z turned a quarter about +Y is +X.
        expect_vec(floater[1].transform.translation, body + glm::vec3(0.8F, 0, 0), "eye");
        expect_rotation(floater[2].transform.rotation, glm::angleAxis(4.0F * s, glm::vec3(0, 1, 0)),
                        "ring spin");
    }
}

TEST(ShowParts, OneEntryPerShape) {
    struct Case {
        std::uint8_t shape;
        std::size_t parts;
        MeshKind mesh;
        Look look;
    };
    const Case cases[] = {
        {shape::wall, 1, MeshKind::Cube, Look::Framed},
        {shape::bar, 1, MeshKind::Cube, Look::Glass},
        {shape::tile, 1, MeshKind::Cube, Look::Panel},
        {shape::ring, 1, MeshKind::ThinTorus, Look::Plain},
        {shape::hoop, 1, MeshKind::Torus, Look::Plain},
        {shape::orb, 2, MeshKind::Sphere, Look::Plain},
        {shape::column, 2, MeshKind::Cylinder, Look::Glow},
        {shape::glow_box, 2, MeshKind::Cube, Look::Wash},
        {shape::streak, 2, MeshKind::Cube, Look::Plain},
        {shape::marker, 1, MeshKind::Cone, Look::Plain},
    };
    for (const Case& c : cases) {
        const auto parts = parts_of(prop(c.shape, {1, 1, 1}));
        // The shape is a byte, which a stream would print as a character; the int cast shows its
        // number.
        ASSERT_EQ(parts.size(), c.parts) << int(c.shape);
        EXPECT_EQ(parts[0].mesh, c.mesh) << int(c.shape);
        EXPECT_EQ(parts[0].material.look, c.look) << int(c.shape);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Slots count up from 0 in list order, so id and slot together name one part of one
            // prop.
            EXPECT_EQ(parts[i].slot, i);
            EXPECT_EQ(parts[i].id, 7U);
        }
    }
    // An unknown shape number yields an empty list instead of some default shape.
    EXPECT_TRUE(parts_of(prop(17, {1, 1, 1})).empty()) << "no such shape";
    // The hoop stands upright: its ring's axis lies in the ground plane.
    Prop hoop = prop(shape::hoop, {2, 2, 2});
    hoop.yaw = glm::half_pi<float>();
    // The quarter yaw carries the ring's axis to +X, by the same turn that moves the drone's eye
    // from +Z to +X.
    expect_vec(parts_of(hoop)[0].transform.rotation * glm::vec3(0, 1, 0), {1, 0, 0}, "hoop");
    // The wall glows at 0.7 of its strength.
    Prop wall = prop(shape::wall, {1, 1, 1});
    wall.emissive = 2.0F;
    // 2.0 * 0.7 is 1.4, or 5.6 quarter steps, which rounds to 6; without the factor it would be 8.
    EXPECT_EQ(parts_of(wall)[0].material.emissive, 6);
}

}  // namespace
