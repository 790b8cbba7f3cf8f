// Before a frame's first stage: its plan, the camera's matrices and the directional lights that
// reach the view.
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/atmosphere.hpp>
#include <engine/render/temporal.hpp>
#include <engine/render/viewport_projection.hpp>

#include "renderer_impl.hpp"

namespace engine::render {

namespace {

// The directional lights that reach the view's surfaces, in the frame's order: the first
// always (a material's own light takes its place), the others while they shine. A dark light
// adds nothing, its shadow maps too, and costs every pixel its share of the shading.
void find_reaching_lights(FrameState& f) {
    const Frame& frame = f.frame;
    const int frame_lights =
        std::min(static_cast<int>(frame.directional_lights.size()), max_directional_lights);
    for (int i = 0; i < frame_lights; ++i) {
        const DirectionalLight& d = frame.directional_lights[static_cast<std::size_t>(i)];
        glm::vec3 color = d.color * d.illuminance;
        // With a planet's air the illuminance is that above it: the light reaching the view's
        // surfaces has crossed the air towards the light, dimmed and reddened near the horizon
        // and gone once the planet hides the light.
        if (f.plan.sky_from_atmosphere) {
            const float towards_light = -glm::normalize(d.direction).y;
            color *=
                atmosphere_transmittance(*frame.atmosphere, f.view.camera_position.y, towards_light,
                                         f.camera.effects.atmosphere->transmittance_samples);
        }
        if (i > 0 && glm::all(glm::lessThanEqual(color, glm::vec3(0.0F)))) {
            continue;
        }
        f.reaching[f.dir_count] = i;
        f.dir_direction[f.dir_count] = d.direction;
        f.dir_color[f.dir_count] = color;
        ++f.dir_count;
    }
}

}  // namespace

void Renderer::Impl::plan_view(FrameState& f) {
    const Frame& frame = f.frame;
    const Camera& camera = f.camera;
    // Shadow maps are drawn only for a view that shows something to receive them: the
    // companion's portrait, lit by a light of its own, shows nothing that does.
    f.receivers = std::ranges::any_of(frame.items, [&camera](const DrawItem& item) {
        return item.visible && item.receives_shadows &&
               (item.render_layers & camera.render_layers) != 0;
    });
    FrameFacts facts{.atmosphere = frame.atmosphere.has_value(),
                     .camera_sky = camera.sky.has_value(),
                     .shadow_receivers = f.receivers,
                     .shade_pixels_once = shade_pixels_once,
                     .interface = static_cast<bool>(frame.interface)};
    f.plan = plan_frame(camera.effects, facts, passes->disabled());
    f.size = {f.out.width, f.out.height};
    passes->prepare(f.plan, f.size);
    if (f.plan.shades_pixels_once && !passes->shades_pixels_once()) {
        // The driver could not lay the surfaces: every surface is shaded at the samples.
        facts.shade_pixels_once = false;
        f.plan = plan_frame(camera.effects, facts, passes->disabled());
    }
    PassView& view = f.view;
    view.key = camera.view_key != 0
                   ? camera.view_key
                   : unkeyed_view(camera.target.id, static_cast<std::uint32_t>(camera.order));
    view.frame = view_frames[view.key]++;
    f.aspect = static_cast<float>(f.out.width) / static_cast<float>(f.out.height);
    const glm::mat4 steady_projection = projection_matrix(camera, f.aspect);
    const glm::mat4 projection =
        jittered_projection(steady_projection, passes->jitter(camera, view), f.size);
    view.view = camera.view;
    view.projection = projection;
    view.steady_projection = steady_projection;
    view.view_projection = projection * camera.view;
    view.camera_position = glm::vec3(glm::inverse(camera.view)[3]);
    view.near_plane = camera.near_plane;
    view.far_plane = camera.far_plane;
    view.exposure = camera.exposure;
    find_reaching_lights(f);
}

}  // namespace engine::render
