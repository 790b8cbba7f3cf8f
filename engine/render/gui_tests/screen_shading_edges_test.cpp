// Where the screen's ambient occlusion and contact shadows fall, to the pixel: both are worked
// out at half resolution (a texel for each 2 x 2 pixels, taken at the first of them), smoothed,
// packed and brought back to full resolution by the lit pass. Along the edges of a board on a
// wall seen head-on, the wall's shading must reach the board's outline and stop there.
#include <algorithm>
#include <cmath>
#include <vector>

#include "screen_effects_fixture.hpp"

namespace engine::render {
namespace {

// The four ways from a board's outline out onto the wall, in pixels of the picture (top row
// first).
struct Side {
    const char* name;
    glm::ivec2 out;
};
constexpr Side sides[] = {
    {"left", {-1, 0}}, {"right", {1, 0}}, {"top", {0, -1}}, {"bottom", {0, 1}}};

// A pixel of the picture and the one next to it across the board's outline.
struct Crossing {
    glm::ivec2 board;
    glm::ivec2 wall;
};

class ScreenShadingEdges : public ScreenEffects {
  protected:
    static constexpr float camera_distance = 1.5F;
    // Off the view's axis, so that the board's outline lies within the pixels, not on their
    // edges or centres.
    static constexpr glm::vec2 board_centre{0.013F, 0.027F};

    // A grey wall across the view at z = 0 and a reddish board `depth` thick on it, centred at
    // `centre`, seen head-on from 1.5 m; no light but what the test adds.
    Frame board_on_wall(float depth, glm::vec2 centre) {
        Frame frame;
        frame.camera = looking({0, 0, camera_distance}, {0, 0, 0});
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        frame.items.push_back({mesh(plane(4)), material({0.8F, 0.8F, 0.8F, 1}), upright});
        frame.items.push_back({mesh(cuboid({0.4F, 0.4F, depth})), material({0.8F, 0.3F, 0.3F, 1}),
                               glm::translate(glm::mat4(1), {centre, depth / 2})});
        return frame;
    }
    // A sun low over the wall that asks for contact shadows, shining `towards` along the wall
    // (x, y) and into it.
    static DirectionalLight low_sun(glm::vec2 towards) {
        DirectionalLight sun{.direction = glm::normalize(glm::vec3(towards, -0.5F)),
                             .illuminance = 4.0F};
        sun.contact_shadows = true;
        return sun;
    }
    // On the wall, the way out from the board towards `side` (whose y runs down the picture).
    static glm::vec2 on_wall(Side side) { return {side.out.x, -side.out.y}; }
    // The width in metres of a pixel at `distance` from the camera.
    static float pixel_width(float distance) {
        return 2.0F * distance * std::tan(Camera{}.fov_y / 2) / static_cast<float>(size);
    }
    // Every crossing of the board's outline towards `side`, away from the board's corners.
    static std::vector<Crossing> outline(const Image& lit, Side side) {
        const auto on_board = [&lit](glm::ivec2 p) {
            if (p.x < 0 || p.y < 0 || p.x >= size || p.y >= size) {
                return false;
            }
            const Rgb c =
                pixel_at(lit, static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
            return c.r > c.g + 20;
        };
        // Along the outline: across the side's way.
        const glm::ivec2 along{side.out.y, side.out.x};
        std::vector<Crossing> found;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const glm::ivec2 p{x, y};
                if (on_board(p) && !on_board(p + side.out) && on_board(p + along * 3) &&
                    on_board(p - along * 3)) {
                    found.push_back({p, p + side.out});
                }
            }
        }
        return found;
    }
    // Of the pixel `p` and the next one out along `out`, the one a texel is taken at: the
    // first of its 2 x 2 pixels, counted from the bottom left as the window's are.
    static glm::ivec2 texel_pixel(glm::ivec2 p, glm::ivec2 out) {
        const int along = out.x != 0 ? p.x : size - 1 - p.y;
        return along % 2 == 0 ? p : p + out;
    }
    static int brightness(const Image& image, glm::ivec2 p) {
        return sum(
            pixel_at(image, static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)));
    }
};

// The board stands out from the wall: the wall is closed in right up to the board's outline,
// and the board's face is open right up to it, on every side. Placed again a pixel over, the
// outline falls on the other pixel of each 2 x 2 texel.
TEST_F(ScreenShadingEdges, AmbientOcclusionReachesABoardsOutlineAndStopsThere) {
    const float depth = 0.2F;
    const float pixel = pixel_width(camera_distance - depth);
    for (const glm::vec2 shift : {glm::vec2(0.0F), glm::vec2(pixel)}) {
        SCOPED_TRACE(::testing::Message() << "board a shift of " << shift.x << " m");
        Frame frame = board_on_wall(depth, board_centre + shift);
        frame.ambient.brightness = 0.6F;
        const Image plain = draw(frame);
        frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
        const Image occluded = draw(frame);
        for (const Side& side : sides) {
            SCOPED_TRACE(side.name);
            const std::vector<Crossing> crossings = outline(plain, side);
            EXPECT_GT(crossings.size(), 20U);
            for (const Crossing& c : crossings) {
                const int wall = brightness(plain, c.wall);
                const int board = brightness(plain, c.board);
                EXPECT_LT(brightness(occluded, c.wall), wall * 95 / 100)
                    << "wall at " << c.wall.x << ", " << c.wall.y;
                EXPECT_NEAR(brightness(occluded, c.board), board, board / 40)
                    << "board at " << c.board.x << ", " << c.board.y;
            }
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// A sun low over the wall from beyond the board's far side: the board's thin edge shades a
// band of the wall beside its outline on the near side, starting right at the outline, while
// the board's face, lit, stays so up to its own edge. The lit pass shows each texel as it is at
// the pixel it is taken at: there the wall is shadowed and the board lit. With ambient
// occlusion on too (no ambient light here to darken), the lit pass reads the shadows beside it.
TEST_F(ScreenShadingEdges, ContactShadowsStartAtABoardsOutline) {
    const float depth = 0.05F;
    const float pixel = pixel_width(camera_distance - depth);
    for (const glm::vec2 shift : {glm::vec2(0.0F), glm::vec2(pixel)}) {
        Frame frame = board_on_wall(depth, board_centre + shift);
        for (const Side& side : sides) {
            for (const bool occlusion : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "board a shift of " << shift.x << " m, shadow on the " << side.name
                             << (occlusion ? ", with occlusion" : ""));
                frame.directional_lights = {low_sun(on_wall(side))};
                frame.camera.effects = ViewEffects{};
                if (occlusion) {
                    frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
                }
                const Image lit = draw(frame);
                frame.camera.effects.contact_shadows = ContactShadows{};
                const Image marched = draw(frame);
                const std::vector<Crossing> crossings = outline(lit, side);
                EXPECT_GT(crossings.size(), 20U);
                for (const Crossing& c : crossings) {
                    const glm::ivec2 wall = texel_pixel(c.wall, side.out);
                    const glm::ivec2 board = texel_pixel(c.board, -side.out);
                    EXPECT_LT(brightness(marched, wall), brightness(lit, wall) / 2)
                        << "wall at " << wall.x << ", " << wall.y;
                    EXPECT_GT(brightness(marched, board), brightness(lit, board) * 9 / 10)
                        << "board at " << board.x << ", " << board.y;
                }
            }
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// Nothing closes in on a flat wall: seen nearly edge-on, where the depth changes by much from
// pixel to pixel, each sample is compared with the depth of the pixel it lies in, and the wall's
// own depth a pixel off would lie in front of it. On each side of the view, the depth read a
// pixel off in every way.
TEST_F(ScreenShadingEdges, AmbientOcclusionLeavesAWallSeenAtASlantOpen) {
    for (const ViewSide& side : view_sides) {
        SCOPED_TRACE(side.name);
        Frame frame = slanted_wall(side.roll);
        frame.directional_lights.clear();
        frame.ambient.brightness = 0.6F;
        const Image plain = draw(frame);
        frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
        int wall = 0;
        EXPECT_EQ(darker(plain, draw(frame), 98, wall), 0);
        EXPECT_GT(wall, 1000);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// The march starts at the texel's own point: a sun beyond either side of a board on the wall
// shades bands of the same width beside it, across the picture and up it. The board is turned a
// little, so that along its sides the bands' ends cross every place within the pixels and the
// texels, and a band's width averaged over the lines across it is measured to a fraction of a
// pixel.
TEST_F(ScreenShadingEdges, ContactShadowsOfABoardAreAsWideOnEitherSide) {
    const float depth = 0.05F;
    Frame frame = board_on_wall(depth, board_centre);
    frame.items.back().model =
        frame.items.back().model * glm::rotate(glm::mat4(1), glm::radians(7.0F), {0, 0, 1});
    // The lines across the middle of the board, from its centre to the corner (0.12, 0.12) m off.
    const glm::ivec2 first(project(frame.camera, {board_centre - 0.12F, 0}));
    const glm::ivec2 last(project(frame.camera, {board_centre + 0.12F, 0}));
    // The band's width in pixels towards `towards` (on the wall) from the board: its shading
    // summed along each line across it, averaged over the lines.
    const auto band = [&](glm::vec2 towards) {
        SCOPED_TRACE(::testing::Message() << "towards " << towards.x << ", " << towards.y);
        frame.directional_lights = {low_sun(towards)};
        frame.camera.effects.contact_shadows.reset();
        const Image lit = draw(frame);
        frame.camera.effects.contact_shadows = ContactShadows{};
        const Image marched = draw(frame);
        const bool rows = towards.x != 0.0F;
        const int from = rows ? last.y : first.x;
        const int to = rows ? first.y : last.x;
        float shaded = 0.0F;
        for (int line = from; line <= to; ++line) {
            for (int i = 0; i < size; ++i) {
                const glm::ivec2 p = rows ? glm::ivec2(i, line) : glm::ivec2(line, i);
                const int before = brightness(lit, p);
                shaded += static_cast<float>(std::max(before - brightness(marched, p), 0)) /
                          static_cast<float>(std::max(before, 1));
            }
        }
        return shaded / static_cast<float>(to - from + 1);
    };
    const float left = band({-1, 0});
    EXPECT_GT(left, 2.0F);
    EXPECT_NEAR(left, band({1, 0}), 0.5F);
    const float down = band({0, -1});
    EXPECT_GT(down, 2.0F);
    EXPECT_NEAR(down, band({0, 1}), 0.5F);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// Between the pixels a texel is taken at, the lit pass blends the two texels beside it evenly:
// on the wall, where nothing sets them apart, each pixel between two is shaded by the mean of
// theirs, also at the ends of the bands where one texel is shadowed and the next lit.
TEST_F(ScreenShadingEdges, ContactShadowsBetweenTwoTexelsAreTheirMean) {
    Frame frame = board_on_wall(0.05F, board_centre);
    // The share of the light left at a pixel: linear values, the picture's are sRGB.
    const auto linear = [](int srgb) {
        const float c = static_cast<float>(srgb) / 255.0F;
        return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
    };
    int band_ends = 0;
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        frame.directional_lights = {low_sun(on_wall(side))};
        frame.camera.effects.contact_shadows.reset();
        const Image lit = draw(frame);
        frame.camera.effects.contact_shadows = ContactShadows{};
        const Image marched = draw(frame);
        const auto wall_at = [&lit](glm::ivec2 p) {
            const Rgb c =
                pixel_at(lit, static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y));
            return c.r < c.g + 20;
        };
        const auto light_left = [&](glm::ivec2 p) {
            const auto x = static_cast<std::uint32_t>(p.x);
            const auto y = static_cast<std::uint32_t>(p.y);
            return linear(pixel_at(marched, x, y).g) / linear(pixel_at(lit, x, y).g);
        };
        // Across the way the light shines, the pixels between two texels.
        const glm::ivec2 out = side.out;
        for (int y = 1; y + 1 < size; ++y) {
            for (int x = 1; x + 1 < size; ++x) {
                const glm::ivec2 p{x, y};
                if (texel_pixel(p, out) == p || !wall_at(p - out) || !wall_at(p) ||
                    !wall_at(p + out)) {
                    continue;
                }
                const float before = light_left(p - out);
                const float after = light_left(p + out);
                band_ends += std::abs(before - after) > 0.5F ? 1 : 0;
                EXPECT_NEAR(light_left(p), (before + after) / 2, 0.05F) << "at " << x << ", " << y;
            }
        }
    }
    // Where a band ends, between a shadowed texel and a lit one.
    EXPECT_GT(band_ends, 40);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

}  // namespace
}  // namespace engine::render
