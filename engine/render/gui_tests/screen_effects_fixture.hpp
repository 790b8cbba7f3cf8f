#pragma once
// The screen-space effects' window tests: a renderer in a hidden window with materials and the
// small scenes they are seen on.

#include "render_fixture.hpp"

namespace engine::render {

inline int sum(Rgb c) {
    return c.r + c.g + c.b;
}

class ScreenEffects : public RenderTest {
  protected:
    const glm::mat4 upright = glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0});

    MaterialHandle material(glm::vec4 color, float roughness = 1.0F, glm::vec3 emissive = {},
                            bool unlit = false) {
        StandardMaterial m;
        m.base_color = color;
        m.perceptual_roughness = roughness;
        m.emissive = emissive;
        m.unlit = unlit;
        return renderer->add_material(m);
    }
    // A grey floor meeting a grey wall, lit by ambient light alone, seen from above and in
    // front; the wall last among the items.
    Frame corner() {
        Frame frame;
        frame.camera = looking({0, 1.5F, 2.5F}, {0, 0.2F, -0.8F});
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.6F;
        const MaterialHandle grey = material({0.8F, 0.8F, 0.8F, 1});
        frame.items.push_back({mesh(plane(4)), grey});
        frame.items.push_back(
            {mesh(plane(4)), grey, glm::translate(glm::mat4(1), {0, 1, -1}) * upright});
        return frame;
    }
    // A smooth dark floor in the dark and a brightly glowing box standing on it, seen from in
    // front: the box's mirror image lies in the floor at (0, 0, 0.333).
    Frame mirror() {
        Frame frame;
        frame.camera = looking({0, 1, 3}, {0, 0.3F, -1});
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        frame.items.push_back({mesh(plane(8)), material({0.05F, 0.05F, 0.05F, 1}, 0.05F)});
        frame.items.push_back({mesh(cuboid(glm::vec3(0.5F))),
                               material({0, 0, 0, 1}, 1, glm::vec3(20)),
                               glm::translate(glm::mat4(1), {0, 0.5F, -1})});
        return frame;
    }
};

}  // namespace engine::render
