/*
 * Translates render errors between the engine's kinds and the crash handler's types, and applies
 * two start-up settings. The handler passes an engine error on to renderer_error, while the
 * injector sends a configured simulated error through that same handler, so one test run uses the
 * mapping in both directions. A separate function turns GPU light clustering off when the config
 * asks for the CPU path.
 */
#include "kovali/app/render_startup.hpp"

#include <cstdio>
#include <string>

#include "kovali/app/crash_handling.hpp"

namespace kovali {

namespace crash_handling {

namespace {

using engine::render::RenderErrorKind;

// Internal breaks out to the final return, so a value outside the listed cases also comes back as
// internal.
RenderErrorType type_of(RenderErrorKind kind) {
    switch (kind) {
        case RenderErrorKind::OutOfMemory:
            return RenderErrorType::out_of_memory;
        case RenderErrorKind::Validation:
            return RenderErrorType::validation;
        case RenderErrorKind::DeviceLost:
            return RenderErrorType::device_lost;
        case RenderErrorKind::Internal:
            break;
    }
    return RenderErrorType::internal;
}

RenderErrorKind kind_of(RenderErrorType type) {
    switch (type) {
        case RenderErrorType::out_of_memory:
            return RenderErrorKind::OutOfMemory;
        case RenderErrorType::validation:
            return RenderErrorKind::Validation;
        case RenderErrorType::device_lost:
            return RenderErrorKind::DeviceLost;
        case RenderErrorType::internal:
            break;
    }
    return RenderErrorKind::Internal;
}

}  // namespace

engine::render::RenderErrorHandler render_error_handler() {
    return {[](const engine::render::RenderError& error) {
        renderer_error(type_of(error.kind), error.message);
    }};
}

void inject_renderer_error(engine::ecs::World& world) {
    const auto& choice = world.resource<Settings>().config.test_render_error;
    if (!choice)
        return;
    // The handler must already be a resource of the world when this runs. With none, or with an
    // empty callback, the configured error is dropped silently.
    const auto* handler = world.get_resource<engine::render::RenderErrorHandler>();
    if (handler == nullptr || !handler->callback)
        return;
    // A callback that returns lets start-up go on.
    handler->callback(
        {kind_of(render_error_type(*choice)), std::string(simulated_render_error_message)});
}

}  // namespace crash_handling

void configure_light_clustering(
    engine::ecs::Res<Settings> settings,
    std::optional<engine::ecs::ResMut<engine::render::LightClustering>> clustering) {
    if (!settings->config.cpu_light_clustering || !clustering)
        return;
    (*clustering)->gpu_clustering = false;
    // Printed only when the switch took place: without a LightClustering resource the function has
    // already returned.
    std::fputs("RENDER_LIGHT_CLUSTERING cpu (diagnostic override)\n", stdout);
    std::fflush(stdout);
}

}  // namespace kovali
