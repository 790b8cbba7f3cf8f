// The minimap's view model: markers and bearings over tables of known cases, the picture's
// disc, rim, paint order, orientation and inclusive edges, its refusals of non-finite input,
// and the stage-box rule at its exact bounds.
#include "kovali/hud/map_view.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

using hud_model::Footprint;
using hud_model::FootprintKind;
using hud_model::Marker;
using hud_model::View;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// Even, so the picture's centre falls on the corner between pixels 87 and 88, and each pixel
// centre lies half a pixel off the middle lines.
constexpr std::uint32_t side = 176;

// One pixel of a side x side picture.
std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& rgba, std::size_t row,
                                  std::size_t column) {
    // Rows run from the top, with four bytes a pixel and no padding. Nothing checks the range, so
    // callers must first know that the picture has its full size and keep row and column below the
    // side.
    const std::size_t at = (row * side + column) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// Full paint has the same alpha as the ground inside the disc; a pixel in the rim needs its own,
// lower value.
std::array<std::uint8_t, 4> painted(FootprintKind kind, std::uint8_t alpha = 236) {
    const hud_model::Rgb c = hud_model::kind_colour(kind);
    return {c.r, c.g, c.b, alpha};
}

// What the disc shows where no footprint covers it.
constexpr std::array<std::uint8_t, 4> ground{14, 21, 33, 236};
constexpr std::array<std::uint8_t, 4> clear{0, 0, 0, 0};

// One metre a pixel, -Z up.
constexpr View metre_view{0.0f, 0.0f, 0.0f, -1.0f, 88.0f};

// Marker coordinates are fractions of the range, with x to the right and y up: 45 m ahead at a
// range of 90 gives y 0.5. At 180 m the value would be 2.0, so it is held at the limit of 0.9 and
// flagged. A non-finite point goes to the centre without the flag.
TEST(MapView, MarkersFollowTheViewAndClampAtTheLimit) {
    const View view{0.0f, 0.0f, 0.0f, -1.0f, 90.0f};
    struct Case {
        glm::vec2 point;
        float limit;
        Marker expected;
    };
    const std::vector<Case> cases = {
        {{0.0f, -45.0f}, 0.9f, {0.0f, 0.5f, false}},
        {{0.0f, -180.0f}, 0.9f, {0.0f, 0.9f, true}},
        {{45.0f, 0.0f}, 0.9f, {0.5f, 0.0f, false}},
        {{nan, 0.0f}, 0.9f, {0.0f, 0.0f, false}},
        {{std::numeric_limits<float>::infinity(), 0.0f}, 0.9f, {0.0f, 0.0f, false}},
    };
    for (const Case& c : cases) {
        const Marker m = view.marker(c.point, c.limit);
        EXPECT_FLOAT_EQ(m.x, c.expected.x) << c.point.x << "," << c.point.y;
        EXPECT_FLOAT_EQ(m.y, c.expected.y) << c.point.x << "," << c.point.y;
        EXPECT_EQ(m.clamped, c.expected.clamped) << c.point.x << "," << c.point.y;
    }
    // With +X forward, right is +Z; a range under one metre counts as one.
    const View turned{0.0f, 0.0f, 2.0f, 0.0f, 0.25f};
    // The forward vector has length 2 and must be normalised, or x would double. The range of 0.25
    // must count as 1: taken as it is, 0.5 m would give 2.0 and be clamped to 0.93.
    const Marker m = turned.marker({0.0f, 0.5f}, 0.93f);
    EXPECT_FLOAT_EQ(m.x, 0.5f);
    EXPECT_FLOAT_EQ(m.y, 0.0f);
}

// Right is positive and left negative, with straight back expected as plus pi. The length of the
// direction does not matter, and a zero or non-finite direction gives 0, the same as straight up.
TEST(MapView, BearingsAreRadiansToTheRightOfUp) {
    const View view{0.0f, 0.0f, 0.0f, -1.0f, 90.0f};
    struct Case {
        glm::vec2 direction;
        float angle;
    };
    const std::vector<Case> cases = {
        {{0.0f, -1.0f}, 0.0f},
        {{1.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f},
        {{0.0f, 1.0f}, std::numbers::pi_v<float>},
        {{-3.0f, 0.0f}, -std::numbers::pi_v<float> / 2.0f},
        {{0.0f, 0.0f}, 0.0f},
        {{nan, 1.0f}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(view.bearing(c.direction), c.angle)
            << c.direction.x << "," << c.direction.y;
}

// A vector too short to normalise reliably is treated like a zero or non-finite one, and right()
// has to follow the fallback or the map would be skewed. The length of 0.00005 shows that the test
// is a small threshold, not a comparison with zero.
TEST(MapView, ForwardFallsBackToMinusZ) {
    for (const glm::vec2 forward :
         {glm::vec2{0.0f, 0.0f}, glm::vec2{0.00005f, 0.0f}, glm::vec2{nan, 1.0f},
          glm::vec2{std::numeric_limits<float>::infinity(), 0.0f}}) {
        const View view{0.0f, 0.0f, forward.x, forward.y, 10.0f};
        EXPECT_EQ(view.forward(), glm::vec2(0.0f, -1.0f)) << forward.x;
        EXPECT_EQ(view.right(), glm::vec2(1.0f, 0.0f)) << forward.x;
    }
    // Every comparison with NaN is false, so a NaN range has to end up on the one-metre side
    // explicitly.
    EXPECT_EQ((View{0.0f, 0.0f, 3.0f, 4.0f, nan}.effective_range()), 1.0f);
}

TEST(MapPicture, AnEmptyMapIsADiscWithASoftRim) {
    const std::vector<std::uint8_t> rgba = hud_model::rasterize(side, metre_view, {});
    // 176 x 176 pixels of four bytes each. This is an ASSERT because the pixel reads below would
    // run past a shorter buffer.
    ASSERT_EQ(rgba.size(), 123'904u);
    EXPECT_EQ(pixel(rgba, 0, 0), clear);
    EXPECT_EQ(pixel(rgba, 175, 175), clear);
    EXPECT_EQ(pixel(rgba, 88, 88), ground);
    // Along the middle row the rim fades in over a pixel and a half.
    EXPECT_EQ(pixel(rgba, 88, 0)[3], 78);
    // The centre of this pixel lies 86.5 m left and 0.5 m down, about 86.501 m out. That leaves
    // (88 - 86.501) / 1.5 = 0.999 of the full alpha, or 235.8, which is cut to 235 and not
    // rounded.
    EXPECT_EQ(pixel(rgba, 88, 1)[3], 235);
    EXPECT_EQ(pixel(rgba, 88, 2)[3], 236);
    EXPECT_TRUE(hud_model::rasterize(0, metre_view, {}).empty());
}

// The kind decides what ends up on top, not the position in the list, so callers need not sort.
// Both footprints reach 200 m each way and cover the whole picture, yet the corner must stay
// clear: paint never extends the disc.
TEST(MapPicture, LaterKindsPaintOverEarlierOnesInEitherOrder) {
    const Footprint park{0.0f, 0.0f, 200.0f, 200.0f, FootprintKind::Park};
    const Footprint building{0.0f, 0.0f, 200.0f, 200.0f, FootprintKind::Building};
    for (const std::vector<Footprint>& shapes :
         {std::vector{park, building}, std::vector{building, park}}) {
        const std::vector<std::uint8_t> rgba = hud_model::rasterize(side, metre_view, shapes);
        EXPECT_EQ(pixel(rgba, 88, 88), painted(FootprintKind::Building));
        EXPECT_EQ(pixel(rgba, 0, 0), clear);
        // The soft rim stays soft under the paint.
        EXPECT_EQ(pixel(rgba, 88, 0), painted(FootprintKind::Building, 78));
    }
}

// Pixel row 78 has its centre 9.5 m above the middle, inside the footprint's span of 8 to 12 m.
// Facing +X, the same ground lies to the left, so the paint moves to column 78. The ground checks
// at the swapped position would catch a picture that ignores the turn.
TEST(MapPicture, ForwardIsDrawnUp) {
    // A footprint 10 m towards -Z of the centre.
    const std::vector<Footprint> shapes{{0.0f, -10.0f, 2.0f, 2.0f, FootprintKind::Road}};
    const std::vector<std::uint8_t> north = hud_model::rasterize(side, metre_view, shapes);
    EXPECT_EQ(pixel(north, 78, 88), painted(FootprintKind::Road));  // above
    EXPECT_EQ(pixel(north, 88, 78), ground);
    const View east{0.0f, 0.0f, 1.0f, 0.0f, 88.0f};
    const std::vector<std::uint8_t> turned = hud_model::rasterize(side, east, shapes);
    EXPECT_EQ(pixel(turned, 88, 78), painted(FootprintKind::Road));  // left
    EXPECT_EQ(pixel(turned, 78, 88), ground);
    // A zero forward must give the same bytes as facing -Z.
    const View null_forward{0.0f, 0.0f, 0.0f, 0.0f, 88.0f};
    EXPECT_EQ(hud_model::rasterize(side, null_forward, shapes), north);
}

// The footprint spans 20.5 - 10 = 10.5 to 20.5 + 10 = 30.5 m, so both edges hit a pixel centre
// exactly; these values have exact floats. Columns 97 and 119, with centres at 9.5 and 31.5 m, lie
// just outside.
TEST(MapPicture, AnEdgeThroughAPixelCentrePaintsIt) {
    // Columns 98 and 118 have their centres at 10.5 m and 30.5 m right of the centre.
    const std::vector<Footprint> shapes{{20.5f, 0.0f, 10.0f, 5.0f, FootprintKind::Water}};
    const std::vector<std::uint8_t> rgba = hud_model::rasterize(side, metre_view, shapes);
    EXPECT_EQ(pixel(rgba, 88, 98), painted(FootprintKind::Water));
    EXPECT_EQ(pixel(rgba, 88, 118), painted(FootprintKind::Water));
    EXPECT_EQ(pixel(rgba, 88, 97), ground);
    EXPECT_EQ(pixel(rgba, 88, 119), ground);
}

// A refused input still leaves the ground disc, so the result is compared with an empty map and
// not with a blank buffer. The footprint for the broken views covers the whole disc, so it would
// surely show if such a view were accepted.
TEST(MapPicture, NonFiniteInputPaintsNothing) {
    const std::vector<std::uint8_t> empty = hud_model::rasterize(side, metre_view, {});
    const std::vector<Footprint> broken{{0.0f, 0.0f, nan, 5.0f, FootprintKind::Building},
                                        {nan, 0.0f, 5.0f, 5.0f, FootprintKind::Building}};
    EXPECT_EQ(hud_model::rasterize(side, metre_view, broken), empty);
    const std::vector<Footprint> whole{{0.0f, 0.0f, 500.0f, 500.0f, FootprintKind::Building}};
    for (const View lost : {View{nan, 0.0f, 0.0f, -1.0f, 88.0f},
                            View{0.0f, std::numeric_limits<float>::infinity(), 0.0f, -1.0f, 88.0f}})
        EXPECT_EQ(hud_model::rasterize(side, lost, whole), empty);
}

TEST(MapPicture, FarFootprintsPaintNothingAndSmallRangesCountAsOneMetre) {
    const std::vector<std::uint8_t> empty = hud_model::rasterize(side, metre_view, {});
    // A position of 1e30 does not fit an integer pixel index, and converting it would be
    // undefined, so it has to be ruled out while still a float. The second footprint is an
    // ordinary one behind the viewer, past the 88 m range.
    const std::vector<Footprint> far{{1.0e30f, -1.0e30f, 5.0f, 5.0f, FootprintKind::Road},
                                     {0.0f, 300.0f, 5.0f, 5.0f, FootprintKind::Road}};
    EXPECT_EQ(hud_model::rasterize(side, metre_view, far), empty);
    const std::vector<Footprint> near{{0.3f, -0.2f, 0.1f, 0.25f, FootprintKind::Plaza}};
    const View tiny{0.0f, 0.0f, 0.0f, -1.0f, 0.5f};
    const View one{0.0f, 0.0f, 0.0f, -1.0f, 1.0f};
    EXPECT_EQ(hud_model::rasterize(side, tiny, near), hud_model::rasterize(side, one, near));
    // Without this check the comparison above would also hold if both pictures showed no footprint
    // at all.
    EXPECT_NE(hud_model::rasterize(side, one, near), empty);
}

// A box is judged against the height h. Its top must be above h + 0.7 to count as a wall, and
// exactly at that bound it is still floor. A bottom at h + 1.4 or higher is overhead and gives
// nothing, as does a top 1.5 below h. Both named bounds are tested at equality, where a changed
// comparison would show.
TEST(StageBoxes, HeightDecidesWallFloorOrNothing) {
    const float h = 10.0f;
    // Bounds built in f32 exactly as the rule computes them.
    const float floor_top = h + 0.7f;
    const float wall_below = h + 1.4f;
    struct Case {
        float bottom;
        float top;
        std::optional<FootprintKind> kind;
    };
    const std::vector<Case> cases = {
        {10.5f, 12.0f, FootprintKind::Building},
        {floor_top - 2.0f, floor_top, FootprintKind::Plaza},
        {6.5f, 8.5f, std::nullopt},
        {wall_below, wall_below + 2.0f, std::nullopt},
        {9.0f, 9.5f, FootprintKind::Plaza},
    };
    for (const Case& c : cases) {
        const float half = (c.top - c.bottom) / 2.0f;
        const glm::vec3 center{3.0f, c.bottom + half, -4.0f};
        // The function takes a centre and a half height, so bottom and top are rebuilt from them.
        // Rounding could move a bound by one step and test the wrong side of it; these checks stop
        // the test in that case.
        ASSERT_EQ(center.y - half, c.bottom);
        ASSERT_EQ(center.y + half, c.top);
        const std::optional<Footprint> shape =
            hud_model::stage_box_footprint(center, {1.5f, half, 2.5f}, h);
        // Stops before the optional kind is read below, which would be undefined if only the shape
        // had a value.
        ASSERT_EQ(shape.has_value(), c.kind.has_value()) << c.bottom << ".." << c.top;
        if (shape) {
            // The footprint keeps x and z of the centre and of the half extents; the height only
            // decides the kind.
            EXPECT_EQ(*shape, (Footprint{3.0f, -4.0f, 1.5f, 2.5f, *c.kind}))
                << c.bottom << ".." << c.top;
        }
    }
    EXPECT_FALSE(hud_model::stage_box_footprint({0.0f, nan, 0.0f}, {1.0f, 1.0f, 1.0f}, h));
}

}  // namespace
