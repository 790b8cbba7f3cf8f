#pragma once
// The screen-space effects' window tests: a renderer in a hidden window with materials and the
// small scenes they are seen on.

#include "render_fixture.hpp"

namespace engine::render {

inline int sum(Rgb c) {
    return c.r + c.g + c.b;
}

// The sides of the view a slanted wall is seen on, and its turn about the view's axis there.
struct ViewSide {
    const char* name;
    float roll;
};
inline constexpr ViewSide view_sides[] = {
    {"on the left", 0.0F}, {"below", 90.0F}, {"on the right", 180.0F}, {"above", 270.0F}};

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
    // A grey wall along the view seen nearly edge-on on the left of the view, turned `roll`
    // degrees about the view's axis (a floor at 90, on the right at 180, a ceiling at 270): the
    // depth changes by much from pixel to pixel, nearer towards the edge of the picture. A sun
    // that asks for contact shadows shines on its open side, nothing between them; no ambient
    // light.
    Frame slanted_wall(float roll) {
        Frame frame;
        frame.camera = looking({0, 1, 3}, {0, 1, -5});
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        const glm::mat4 turn = glm::translate(glm::mat4(1), {0, 1, 0}) *
                               glm::rotate(glm::mat4(1), glm::radians(roll), {0, 0, 1}) *
                               glm::translate(glm::mat4(1), {0, -1, 0});
        const glm::mat4 facing_x = glm::rotate(glm::mat4(1), glm::radians(-90.0F), {0, 0, 1});
        frame.items.push_back({mesh(plane(12)), material({0.8F, 0.8F, 0.8F, 1}),
                               turn * glm::translate(glm::mat4(1), {-0.6F, 1, -3}) * facing_x});
        DirectionalLight sun{
            .direction = glm::mat3(turn) * -glm::normalize(glm::vec3(1, 0.4F, -0.8F)),
            .illuminance = 3.0F};
        sun.contact_shadows = true;
        frame.directional_lights.push_back(sun);
        return frame;
    }
    // Of the pixels that `before` shows more than dark, how many `after` shows darker than
    // `percent` % of it; their count in `counted`.
    static int darker(const Image& before, const Image& after, int percent, int& counted) {
        int count = 0;
        counted = 0;
        for (std::uint32_t y = 0; y < before.height; ++y) {
            for (std::uint32_t x = 0; x < before.width; ++x) {
                const int was = sum(pixel_at(before, x, y));
                if (was > 30) {
                    ++counted;
                    count += sum(pixel_at(after, x, y)) < was * percent / 100 ? 1 : 0;
                }
            }
        }
        return count;
    }
};

}  // namespace engine::render
