// The point and spot lights of a frame: their records for the lit shader, the cube shadow
// maps of the first lamps that cast shadows, and the lists the lit pass walks to find them.
#include <algorithm>
#include <cmath>
#include <utility>

#include <engine/render/draw_reach.hpp>
#include <engine/render/light_units.hpp>

#include "renderer_impl.hpp"
#include "texel_buffer.hpp"

namespace engine::render {

void Renderer::Impl::build_lights(FrameState& f) {
    timer->begin("light lists");
    gpu_lights.clear();
    light_reaches.clear();
    // How far each light shows at the view's exposure (automatic exposure may yet brighten the
    // picture: there every light shows across its range). A lamp's light by day ends close to
    // it, and the lit pass need not look for it elsewhere.
    const auto shown = [&](glm::vec3 color, float intensity, float range) {
        const glm::vec3 candela = color * candela_from_lumens(intensity);
        const float reach = f.plan.auto_exposure
                                ? range
                                : visible_reach(std::max({candela.r, candela.g, candela.b}),
                                                f.camera.exposure, range);
        light_reaches.push_back(reach);
        return glm::vec4(candela, reach);
    };
    f.point_shadows = 0;
    for (const PointLight& p : f.frame.point_lights) {
        float shadow_index = -1.0F;
        if (p.shadows && f.receivers && f.point_shadows < max_point_shadows) {
            timer->begin("point shadows");
            point_shadow_pass(p, f.point_shadows, f.frame, f.view.camera_position);
            timer->begin("light lists");
            shadow_index = static_cast<float>(f.point_shadows++);
        }
        // The light's own biases: along the light in metres (sent as a share of the range, the
        // unit of the cube map's depth) and along the normal in cube-map texels.
        gpu_lights.push_back(
            {glm::vec4(p.position, p.range), shown(p.color, p.intensity, p.range), glm::vec4(0),
             glm::vec4(0, shadow_index,
                       std::max(p.shadow_depth_bias, 0.0F) / std::max(p.range, 1e-3F),
                       std::max(p.shadow_normal_bias, 0.0F))});
    }
    for (const SpotLight& s : f.frame.spot_lights) {
        gpu_lights.push_back({glm::vec4(s.position, s.range), shown(s.color, s.intensity, s.range),
                              glm::vec4(glm::normalize(s.direction), std::cos(s.inner_angle)),
                              glm::vec4(std::cos(s.outer_angle), -1, 0, 0)});
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, light_buffer);
    fill_texel_buffer(GL_SHADER_STORAGE_BUFFER, gpu_lights.size() * sizeof(GpuLight),
                      gpu_lights.empty() ? nullptr : gpu_lights.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, light_buffer);
    f.light_lists = light_lists.build(
        clustering, f.frame, light_reaches, f.view.projection, f.size, light_buffer,
        [this](RenderErrorKind kind, std::string message) { report(kind, std::move(message)); });
}

}  // namespace engine::render
