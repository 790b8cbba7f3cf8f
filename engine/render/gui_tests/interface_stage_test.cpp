// The UI is the frame's last stage: drawn over the window's picture, timed under its name, and
// left out of frames that carry none.
#include <epoxy/gl.h>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

// Runs three frames through one renderer, with and without an interface callback and once with the
// camera drawing into a texture. Each case first renders a blue window with a white box, then the
// frame under test, and reads the window back. A red corner proves the callback ran last, while
// the box in the middle proves the picture under it survived. The pass times must list the stage
// exactly when the frame carried a callback.
TEST_F(RenderTest, TheInterfaceGoesOverTheWindowAsTheFramesLastStage) {
    struct Case {
        const char* what;
        bool interface;
        bool to_texture;
    };
    const Case cases[] = {
        {"with an interface", true, false},
        {"without one", false, false},
        {"with an interface, the camera drawing into a texture", true, true},
    };
    auto target = renderer->add_render_target(size, size);
    ASSERT_TRUE(target) << target.error();
    const MeshHandle box = mesh(cuboid(glm::vec3(2.0F)));
    const MaterialHandle white = solid({1, 1, 1, 1});
    for (const Case& c : cases) {
        Frame window;
        window.camera = looking({0, 0, 5}, {0, 0, 0});
        window.camera.clear_color = {0.0F, 0.0F, 1.0F, 1.0F};
        window.ambient.brightness = 1.0F;
        window.items.push_back({box, white});
        // The window's own picture first, then the view under test.
        renderer->render(window);
        Frame frame = window;
        if (c.to_texture) {
            frame.camera.target = *target;
        }
        if (c.interface) {
            // A red corner, bottom left.
            frame.interface = [] {
                // The scissor box keeps glClear to this corner. It is switched off again at the
                // end because GL state outlives the callback and would clip later clears.
                glEnable(GL_SCISSOR_TEST);
                glScissor(0, 0, 8, 8);
                glClearColor(1.0F, 0.0F, 0.0F, 1.0F);
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
            };
        }
        renderer->render(frame);
        auto image = renderer->read_pixels();
        ASSERT_TRUE(image) << image.error();
        // Images count rows from the top, GL from the bottom: the 8 x 8 corner covers rows 88 to
        // 95 of 96, so row 93, column 2 lies inside it.
        const Rgb corner = pixel_at(*image, 2, size - 3);
        const Rgb middle = pixel_at(*image, size / 2, size / 2);
        EXPECT_TRUE(near(corner, c.interface ? Rgb{255, 0, 0} : Rgb{0, 0, 255}, 2))
            << c.what << ": " << corner.r << " " << corner.g << " " << corner.b;
        EXPECT_GT(middle.r, 100) << c.what << ": the view's picture under the interface";
        renderer->present();
        bool timed = false;
        for (const PassTime& pass : renderer->pass_times(true)) {
            timed |= pass.name == "interface";
        }
        EXPECT_EQ(timed, c.interface) << c.what;
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
