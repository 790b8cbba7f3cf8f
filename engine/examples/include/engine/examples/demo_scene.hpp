#pragma once
// The demo scene: a ground, rows of boxes, a sphere and a cylinder, a directional light with
// shadows and coloured point lights circling the boxes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include <engine/render/renderer.hpp>

namespace engine::examples {

struct DemoSize {
    std::uint32_t boxes = 24;
    std::uint32_t point_lights = 4;
};

// Uploads the scene's meshes and materials; `time` moves the lights.
struct DemoScene {
    render::Frame frame;
    void place_lights(float time);
};

std::expected<DemoScene, std::string> build_demo_scene(render::Renderer& renderer, DemoSize size,
                                                       float aspect);

// Opens a hidden window, draws a few frames and writes a screenshot of the last one.
std::expected<void, std::string> run_demo(const std::filesystem::path& screenshot,
                                          std::uint32_t width, std::uint32_t height,
                                          DemoSize size = {});

}  // namespace engine::examples
