// Screenshots: the captured image arrives on present and is written by extension.
#include <stb_image.h>

#include "kovali/testing/scratch_folder.hpp"
#include "render_fixture.hpp"

namespace engine::render {
namespace {

// Checks the path from a rendered frame to a callback and from an image to a file. A capture is
// requested after render, handed over inside the next present and delivered once. Further tests
// fix the row order, which extensions save_image accepts, and which images or paths it refuses.
TEST_F(RenderTest, RequestedScreenshotArrivesOnPresentWithTheWindowImage) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.clear_color = {1, 0, 0, 1};
    renderer->render(frame);
    int captured = 0;
    Image shot;
    renderer->request_screenshot([&](const Image& image) {
        ++captured;
        shot = image;
    });
    EXPECT_EQ(captured, 0);
    renderer->present();
    ASSERT_EQ(captured, 1);
    EXPECT_EQ(shot.width, static_cast<std::uint32_t>(size));
    EXPECT_EQ(shot.height, static_cast<std::uint32_t>(size));
    EXPECT_TRUE(near(pixel_at(shot, 10, 10), {255, 0, 0}));
    renderer->present();
    EXPECT_EQ(captured, 1);
}

// The box is 10 high and centred at y = 5, so it spans y 0 to 10 and fills only the upper half of
// the view. Bottom-up rows would swap the white and black results.
TEST_F(RenderTest, ScreenshotRowsRunTopDown) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    StandardMaterial m;
    m.unlit = true;
    frame.items.push_back({mesh(cuboid({20, 10, 1})), renderer->add_material(m),
                           glm::translate(glm::mat4(1), {0, 5, 0})});
    const Image image = draw(frame);
    EXPECT_TRUE(near(pixel_at(image, 48, 5), {255, 255, 255}));
    EXPECT_TRUE(near(pixel_at(image, 48, 90), {0, 0, 0}));
}

struct FileCase {
    const char* name;
    const char* file;
    bool written;
};

class ImageFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ImageFileTest, WritesByExtension) {
    ScratchFolder folder;
    Image image{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 200)};
    const auto path = folder.path() / GetParam().file;
    const auto saved = save_image(path, image);
    EXPECT_EQ(saved.has_value(), GetParam().written);
    // A refused extension must not leave an empty or partial file behind.
    if (!GetParam().written) {
        EXPECT_FALSE(std::filesystem::exists(path));
        return;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // Asking for 4 channels gives RGBA even for a JPEG, which stores no alpha.
    stbi_uc* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    // JPEG is lossy, so the value may drift slightly from 200.
    EXPECT_NEAR(pixels[0], 200, 3);
    stbi_image_free(pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, ImageFileTest,
    ::testing::Values(FileCase{"png", "shot.png", true}, FileCase{"upper_png", "shot.PNG", true},
                      FileCase{"jpg", "shot.jpg", true}, FileCase{"jpeg", "shot.jpeg", true},
                      FileCase{"bmp", "shot.bmp", false}, FileCase{"none", "shot", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFile, RefusesImageWithoutPixelsAndMissingFolder) {
    EXPECT_FALSE(save_image("x.png", Image{}));
    ScratchFolder folder;
    // 2 x 2 pixels at 4 bytes each need 16 bytes; the pop_back below leaves 15, so the size no
    // longer matches.
    Image image{2, 2, std::vector<std::uint8_t>(16)};
    EXPECT_FALSE(save_image(folder.path() / "missing" / "x.png", image));
    image.rgba.pop_back();
    EXPECT_FALSE(save_image(folder.path() / "x.png", image));
}

}  // namespace
}  // namespace engine::render
