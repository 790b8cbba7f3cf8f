#pragma once
// A hidden window with a renderer, and probes of the pixels it draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/gl_window.hpp>
#include <engine/render/renderer.hpp>

namespace engine::render {

struct Rgb {
    int r, g, b;
};

inline Rgb pixel_at(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// Pixels whose red is neither dark nor bright: the blends along an edge of white over black.
inline int intermediate_pixels(const Image& image) {
    int count = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const int r = pixel_at(image, x, y).r;
            count += r > 40 && r < 215 ? 1 : 0;
        }
    }
    return count;
}

inline bool near(Rgb a, Rgb b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class RenderTest : public ::testing::Test {
  protected:
    static constexpr int size = 96;

    void SetUp() override {
        auto opened = GlWindow::open(size, size);
        ASSERT_TRUE(opened) << opened.error();
        window.emplace(std::move(*opened));
        open_renderer(RendererSettings{.shadow_map_size = 1024});
    }
    // A renderer with these settings in place of the one before (and what was added to it).
    void open_renderer(RendererSettings settings) {
        renderer.reset();
        auto made = Renderer::create(window->get(), settings);
        ASSERT_TRUE(made) << made.error();
        renderer.emplace(std::move(*made));
        renderer->set_error_handler({[this](const RenderError& e) { errors.push_back(e); }});
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }

    static Camera looking(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0, 1, 0}) {
        Camera camera;
        camera.view = glm::lookAt(eye, target, up);
        camera.clear_color = {0.0F, 0.0F, 0.0F, 1.0F};
        return camera;
    }

    // Pixel (top row first) where a world point lands for a camera on this window.
    static glm::uvec2 project(const Camera& camera, glm::vec3 point) {
        const glm::mat4 projection =
            glm::perspective(camera.fov_y, 1.0F, camera.near_plane, camera.far_plane);
        const glm::vec4 clip = projection * camera.view * glm::vec4(point, 1.0F);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {static_cast<std::uint32_t>((ndc.x * 0.5F + 0.5F) * size),
                static_cast<std::uint32_t>((0.5F - ndc.y * 0.5F) * size)};
    }

    Image draw(const Frame& frame) {
        renderer->render(frame);
        auto image = renderer->read_pixels();
        EXPECT_TRUE(image) << image.error();
        // For a person to look at: KOVALI_TEST_SCREENSHOTS names a folder for every image.
        if (const char* folder = std::getenv("KOVALI_TEST_SCREENSHOTS"); folder && image) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" +
                               std::to_string(++draws) + ".png";
            // Parameterised tests carry a slash in their names ("Cascades/ShadowTest").
            std::ranges::replace(name, '/', '_');
            EXPECT_TRUE(save_image(std::filesystem::path(folder) / name, *image));
        }
        return image ? *image : Image{};
    }

    Rgb probe(const Frame& frame, glm::vec3 point) {
        const Image image = draw(frame);
        const glm::uvec2 at = project(frame.camera, point);
        return pixel_at(image, at.x, at.y);
    }

    MaterialHandle solid(glm::vec4 color) {
        StandardMaterial m;
        m.base_color = color;
        m.perceptual_roughness = 1.0F;
        return renderer->add_material(m);
    }

    MeshHandle mesh(const MeshData& data) {
        auto handle = renderer->add_mesh(data);
        EXPECT_TRUE(handle) << handle.error();
        return handle ? *handle : MeshHandle{};
    }

    std::optional<GlWindow> window;
    std::optional<Renderer> renderer;
    std::vector<RenderError> errors;
    int draws = 0;
};

}  // namespace engine::render
