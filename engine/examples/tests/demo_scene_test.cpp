// The demo scene renders and its screenshot is a real picture of the window's size.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <set>

#include "kovali/testing/scratch_folder.hpp"

#include <engine/examples/demo_scene.hpp>
#include <engine/render/render_plugin.hpp>

namespace engine::examples {
namespace {

TEST(DemoScene, ScreenshotHasTheWindowSizeAndIsNotBlank) {
    ScratchFolder folder;
    const auto path = folder.path() / "demo.png";
    auto done = run_demo(path, 320, 200);
    ASSERT_TRUE(done) << done.error();
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // The top row is sky (the clear colour), the centre shows the scene in many colours.
    EXPECT_NEAR(pixels[0], 110, 1);
    EXPECT_NEAR(pixels[1], 158, 1);
    EXPECT_NEAR(pixels[2], 199, 1);
    std::set<int> colours;
    for (int i = 0; i < w * h; i += 7) {
        const stbi_uc* p = pixels + std::ptrdiff_t{i} * 4;
        colours.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
    }
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 20U);
}

TEST(DemoScene, ItsEntitiesAreWhatTheRenderPluginDraws) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    app::App app;
    build_demo_app(app, 320, 200, {.boxes = 9, .point_lights = 2});
    ASSERT_TRUE(app.update());
    const auto& stats = app.world().resource<render::RenderStats>();
    EXPECT_EQ(stats.cameras, 1u);
    // The ground, nine boxes, the sphere and the cylinder, all in view.
    EXPECT_EQ(stats.items + stats.culled, 12u);
    EXPECT_GE(stats.items, 10u);
}

}  // namespace
}  // namespace engine::examples
