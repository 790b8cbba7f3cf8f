/*
 * Sets up an app for each test, lets it spawn cameras, meshes and materials as entities and
 * assets, then runs a frame and reads pixels back. SetUp adds the plugins; spawn_camera both
 * spawns the entity and keeps a copy of its view, which at() uses to turn a world point into a
 * pixel of a captured image. So a camera has to be spawned before at() is called. Render errors
 * collect in a list that tests can inspect.
 */
#pragma once
// An app with a real 320 x 200 window and the render plugin, whose frames are drawn from the
// entities alone; screenshots and probes of where world points land on them.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh_data.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/window/window_plugin.hpp>

namespace engine::render {

// Channels are signed so that at() can return -1 in each for a point off the image.
struct Color8 {
    int r, g, b;
};

// GoogleTest finds this by argument-dependent lookup and prints the channels when a comparison
// fails.
inline void PrintTo(const Color8& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The tolerance is inclusive and applies to each channel on its own: with 2, (10, 10, 10) is near
// (12, 8, 10) but not (13, 10, 10).
inline bool near(Color8 a, Color8 b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline int brightness(Color8 c) {
    return c.r + c.g + c.b;
}

// An asset mesh made from one of the renderer's built-in shapes.
inline mesh::Mesh asset_mesh(const MeshData& data) {
    mesh::Mesh out;
    out.positions = data.positions;
    out.normals = data.normals;
    out.uv0 = data.uv0;
    out.indices = data.indices;
    return out;
}

class WorldDrawTest : public ::testing::Test {
  protected:
    // Both the window request and project() use this size, so probes hit the right pixels only
    // while the two agree.
    static constexpr std::uint32_t width = 320;
    static constexpr std::uint32_t height = 200;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        // Set before the plugins are added; the 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        app.insert_resource(
            RenderErrorHandler{[this](const RenderError& e) { errors.push_back(e); }});
        app.insert_resource(ClearColor{{0.0F, 0.0F, 0.0F, 1.0F}});
        add_asset_sources();
        window::WindowPlugin window;
        window.primary_window->resolution = {width, height, 1.0F, std::nullopt};
        asset::AssetPlugin assets;
        // A derived fixture must set the folder before this point, for instance in its constructor
        // or in add_asset_sources().
        if (!asset_folder.empty()) {
            assets.file_path = asset_folder;
        }
        app.add_plugins(window, input::InputPlugin{}, assets, transform::TransformPlugin{},
                        mesh::MeshPlugin{});
        add_plugins_before_render();
        app.add_plugins(RenderPlugin{});
    }

    // For fixtures that need more asset sources or plugins.
    virtual void add_asset_sources() {}
    virtual void add_plugins_before_render() {}

    // Frames until the asset loads in flight are done and their results spawned.
    void settle() {
        auto& server = app.world().resource_mut<asset::AssetServer>();
        // Each round waits for the loads, up to a bounded number of yields, then runs a frame;
        // loads started by that frame are waited for in the next round.
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 100000 && server.loads_in_flight() > 0; ++i) {
                std::this_thread::yield();
            }
            ASSERT_TRUE(app.update().has_value());
        }
    }

    // A camera entity at `eye` looking at `target`, without tone mapping.
    ecs::Entity spawn_camera(glm::vec3 eye, glm::vec3 target, Camera camera = {}) {
        camera.tonemapping = Tonemapping::None;
        // lookAt gives world to view, so its inverse places the camera. The up vector is +Y, so
        // the line from eye to target must not be vertical.
        const glm::mat4 place = glm::inverse(glm::lookAt(eye, target, glm::vec3(0, 1, 0)));
        views.push_back(camera);
        // Only the kept copy gets the view matrix, for project(); the entity is placed by its
        // transform.
        views.back().view = glm::inverse(place);
        return app.world().spawn(camera, transform::GlobalTransform(place).to_transform());
    }

    asset::Handle<mesh::Mesh> add_mesh(const MeshData& data) {
        return app.world().resource_mut<asset::Assets<mesh::Mesh>>().add(asset_mesh(data));
    }

    asset::Handle<mesh::StandardMaterial> add_material(glm::vec4 color, bool unlit = true) {
        mesh::StandardMaterial material;
        material.base_color = color;
        material.unlit = unlit;
        material.perceptual_roughness = 1.0F;
        return app.world().resource_mut<asset::Assets<mesh::StandardMaterial>>().add(material);
    }

    // The next frame's window image.
    Image capture() {
        // The request has to precede the update that draws the frame, and the ticket is redeemed
        // after it.
        const ScreenshotTicket ticket = app.world().resource_mut<Screenshots>().request();
        EXPECT_TRUE(app.update().has_value());
        auto captured = app.world().resource_mut<Screenshots>().take(ticket);
        EXPECT_TRUE(captured && captured->has_value());
        // EXPECT does not end the test, so a failed capture carries on with a default Image.
        Image image = captured && captured->has_value() ? **captured : Image{};
        // For a person to look at: KOVALI_TEST_SCREENSHOTS names a folder for every capture.
        if (const char* folder = std::getenv("KOVALI_TEST_SCREENSHOTS"); folder != nullptr) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string name = std::string(test->test_suite_name()) + "." + test->name() +
                                     "-" + std::to_string(++captures) + ".png";
            EXPECT_TRUE(save_image(std::filesystem::path(folder) / name, image));
        }
        return image;
    }

    // Where a world point lands for the first camera spawned.
    static glm::uvec2 project(const Camera& camera, glm::vec3 point) {
        const glm::mat4 projection = glm::perspective(
            camera.fov_y, static_cast<float>(width) / height, camera.near_plane, camera.far_plane);
        const glm::vec4 clip = projection * camera.view * glm::vec4(point, 1.0F);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // Maps -1..1 to pixels, with y flipped because image rows run downwards: a point on the
        // view axis lands on (160, 100).
        return {static_cast<std::uint32_t>((ndc.x * 0.5F + 0.5F) * width),
                static_cast<std::uint32_t>((0.5F - ndc.y * 0.5F) * height)};
    }

    Color8 at(const Image& image, glm::vec3 point) const {
        const glm::uvec2 p = project(views.front(), point);
        EXPECT_LT(p.x, image.width);
        EXPECT_LT(p.y, image.height);
        if (p.x >= image.width || p.y >= image.height) {
            return {-1, -1, -1};
        }
        // Four bytes a pixel, rows from the top: (160, 100) in a 320-wide image starts at byte
        // (100 * 320 + 160) * 4 = 128640.
        const std::size_t i = (std::size_t{p.y} * image.width + p.x) * 4;
        return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    }

    std::string asset_folder;
    int captures = 0;
    app::App app;
    std::vector<Camera> views;
    std::vector<RenderError> errors;
};

}  // namespace engine::render
