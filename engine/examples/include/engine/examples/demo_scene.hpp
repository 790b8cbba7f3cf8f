#pragma once
// The demo scene as entities, drawn by the render plugin like the game's world: a ground, rows
// of boxes, a sphere and a cylinder, a camera, a directional light with shadows and coloured
// point lights circling the boxes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>

namespace engine::examples {

struct DemoSize {
    std::uint32_t boxes = 24;
    std::uint32_t point_lights = 4;
};

// Marks the demo's circling point lights: the n-th of `count`.
struct DemoLight {
    std::uint32_t index = 0;
    std::uint32_t count = 1;
};

// Adds the scene's mesh and material assets and spawns its entities. Needs the asset, mesh
// and render plugins.
void spawn_demo_scene(ecs::World& world, DemoSize size);

// Places the circling lights for `time` seconds.
void place_demo_lights(ecs::World& world, float time);

// Gives the app a window of the size, the engine's plugins and the demo scene. A
// RenderErrorHandler resource inserted before reaches the renderer.
void build_demo_app(app::App& app, std::uint32_t width, std::uint32_t height, DemoSize size = {});

// Draws a few frames of the demo app and writes a screenshot of the last one.
std::expected<void, std::string> run_demo(const std::filesystem::path& screenshot,
                                          std::uint32_t width, std::uint32_t height,
                                          DemoSize size = {});

}  // namespace engine::examples
