#pragma once
// The start-up pieces between the client and the renderer: the render-error callback in the
// engine's form, the simulated renderer failure of --test-render-error, and the CPU
// light-clustering override of --cpu-light-clustering.

#include <optional>

#include <engine/ecs/ecs.hpp>
#include <engine/render/light_clustering.hpp>
#include <engine/render/render_error.hpp>

#include "kovali/kernel/settings.hpp"

namespace kovali {

namespace crash_handling {

// The engine's render-error handler resource holding crash_handling::renderer_error.
engine::render::RenderErrorHandler render_error_handler();

// First start-up system: with --test-render-error, calls the callback of the render-error
// handler resource with a simulated error of the chosen kind.
void inject_renderer_error(engine::ecs::World& world);

}  // namespace crash_handling

// With --cpu-light-clustering and a renderer, lights are clustered on the CPU; prints
// "RENDER_LIGHT_CLUSTERING cpu (diagnostic override)".
void configure_light_clustering(
    engine::ecs::Res<Settings> settings,
    std::optional<engine::ecs::ResMut<engine::render::LightClustering>> clustering);

}  // namespace kovali
