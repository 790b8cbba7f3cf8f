// The anime look drawn on a real GL context: an ink line on the edge of a near box before a wall
// and none on a box 200 m away, the night glow near the horizon and none at noon, and more
// saturated colours; with the look off the picture is as drawn.
#include <algorithm>

#include <engine/render/render_plugin.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/anime_look.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
using kovali::anime_look::AnimeLookWanted;

class AnimeLookDraw : public render::WorldDrawTest {
  protected:
    void add_plugins_before_render() override {
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(kovali::EnvironmentState{});
        app.add_plugins(kovali::anime_look::AnimeLookPlugin{});
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        render::Camera camera;
        camera.near_plane = 0.1F;
        camera.far_plane = 12000.0F;
        camera.sky = render::Sky{.zenith = glm::vec3(0.2F),
                                 .horizon = glm::vec3(0.2F),
                                 .ground = glm::vec3(0.2F),
                                 .sun_size = 1.0F};
        spawn_camera({0, 0, 0}, {0, 0, -1}, camera);
    }
    void spawn_box(glm::vec3 at, glm::vec3 size, glm::vec4 linear) {
        app.world().spawn(engine::mesh::Mesh3d{add_mesh(render::cuboid(size))},
                          engine::mesh::MeshMaterial3d{add_material(linear)},
                          engine::transform::Transform::from_translation(at));
    }
    render::Image frame_with(bool look) {
        app.world().resource_mut<AnimeLookWanted>().wanted = look;
        capture();
        return capture();
    }
    static render::Color8 pixel(const render::Image& image, std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * image.width + x) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }
    // Along the middle row, the box's pixels (brighter than the wall by a margin): the darkest
    // (an outline lies on the box's own side of its edge), the middle one and their count.
    struct BoxRow {
        int darkest = 1000;
        int middle = 0;
        int pixels = 0;
    };
    static BoxRow box_row(const render::Image& image, int wall) {
        BoxRow row;
        const std::uint32_t y = height / 2;
        std::uint32_t first = width;
        std::uint32_t last = 0;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (render::brightness(pixel(image, x, y)) > wall + 60) {
                first = std::min(first, x);
                last = x;
                row.darkest = std::min(row.darkest, render::brightness(pixel(image, x, y)));
            }
        }
        if (first > last)
            return row;
        row.middle = render::brightness(pixel(image, (first + last) / 2, y));
        row.pixels = static_cast<int>(last - first + 1);
        return row;
    }
};

constexpr glm::vec4 white{1, 1, 1, 1};
constexpr glm::vec4 grey{0.2F, 0.2F, 0.2F, 1};

TEST_F(AnimeLookDraw, ANearBoxBeforeAWallGetsADarkOutlineOnlyWithTheLook) {
    spawn_box({0, 0, -20}, {60, 60, 0.1F}, grey);
    spawn_box({0, 0, -5.5F}, glm::vec3(1), white);
    const render::Image on = frame_with(true);
    const render::Image off = frame_with(false);
    const int wall = render::brightness(pixel(off, 4, 4));
    const BoxRow inked = box_row(on, wall);
    const BoxRow plain = box_row(off, wall);
    ASSERT_GT(plain.pixels, 10);
    EXPECT_GT(plain.darkest, wall);
    EXPECT_GE(plain.middle, 760);
    // The outline is darker than the box and than the wall; inside it the box stays white.
    EXPECT_GE(inked.middle, 760);
    EXPECT_LT(inked.darkest, plain.darkest - 150);
    // The flat wall has no line; only its shading bands move it a little.
    EXPECT_NEAR(render::brightness(pixel(on, 4, 4)), wall, 12);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(AnimeLookDraw, ABoxTwoHundredMetresAwayGetsNoInk) {
    spawn_box({0, 0, -800}, {4000, 4000, 1}, grey);
    spawn_box({0, 0, -210}, glm::vec3(20), white);
    const render::Image on = frame_with(true);
    const render::Image off = frame_with(false);
    const int wall = render::brightness(pixel(off, 4, 4));
    const BoxRow inked = box_row(on, wall);
    const BoxRow plain = box_row(off, wall);
    ASSERT_GT(plain.pixels, 10);
    EXPECT_NEAR(inked.darkest, plain.darkest, 12);
    EXPECT_EQ(inked.pixels, plain.pixels);
}

TEST_F(AnimeLookDraw, TheSkyIsAsDrawnAtNoonAndGlowsNearTheHorizonAtNight) {
    const render::Image off = frame_with(false);
    const render::Image noon = frame_with(true);
    app.world().resource_mut<kovali::EnvironmentState>().hour = 0.0F;
    const render::Image night = frame_with(true);
    const std::uint32_t horizon = height / 2;
    for (std::uint32_t y : {0U, horizon}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(render::near(pixel(noon, width / 2, y), pixel(off, width / 2, y)));
    }
    const render::Color8 low = pixel(night, width / 2, horizon);
    const render::Color8 high = pixel(night, width / 2, 0);
    const render::Color8 plain = pixel(off, width / 2, horizon);
    EXPECT_GT(low.r, plain.r + 25) << ::testing::PrintToString(low);
    EXPECT_GT(low.b, plain.b + 25) << ::testing::PrintToString(low);
    EXPECT_GT(low.r, low.g);
    // Strongest at the horizon.
    EXPECT_GT(render::brightness(low), render::brightness(high) + 20)
        << ::testing::PrintToString(high);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(AnimeLookDraw, AColouredPatchIsMoreSaturated) {
    spawn_box({0, 0, -5}, {6, 6, 0.1F}, {0.6F, 0.3F, 0.3F, 1});
    const render::Color8 plain = pixel(frame_with(false), width / 2, height / 2);
    const render::Color8 looked = pixel(frame_with(true), width / 2, height / 2);
    const auto spread = [](render::Color8 c) {
        return static_cast<float>(c.r - c.g) / static_cast<float>(c.r);
    };
    EXPECT_GT(spread(looked), spread(plain) + 0.015F)
        << ::testing::PrintToString(plain) << ::testing::PrintToString(looked);
}

}  // namespace
