// Glass drawn over what lies behind it: seen through, tinted, refracted, blurred by roughness,
// glass through glass with a second step, and off without steps.
#include "render_fixture.hpp"

namespace engine::render {
namespace {

class Transmission : public RenderTest {
  protected:
    // A camera at z 5 looking at the origin, with no light: the glass shows only what passes.
    Frame scene(std::optional<ScreenSpaceTransmission> transmission) {
        Frame frame;
        frame.camera = looking({0, 0, 5}, {0, 0, 0});
        frame.camera.tonemapping = Tonemapping::None;
        frame.camera.effects.transmission = transmission;
        frame.ambient.brightness = 0.0F;
        return frame;
    }
    // An unlit wall at z -2: `left` for x < 0, `right` for x > 0.
    void wall(Frame& frame, glm::vec4 left, glm::vec4 right) {
        for (const auto& [x, color] : {std::pair{-2.0F, left}, std::pair{2.0F, right}}) {
            StandardMaterial m;
            m.unlit = true;
            m.base_color = color;
            frame.items.push_back({mesh(plane(4)), renderer->add_material(m),
                                   glm::translate(glm::mat4(1), {x, 0, -2}) * upright});
        }
    }
    // A 2 m square of glass facing the camera at `at`, turned by `yaw` about the vertical.
    void glass(Frame& frame, const StandardMaterial& m, glm::vec3 at = {0, 0, 0},
               float yaw = 0.0F) {
        frame.items.push_back({mesh(plane(2)), renderer->add_material(m),
                               glm::translate(glm::mat4(1), at) *
                                   glm::rotate(glm::mat4(1), yaw, {0, 1, 0}) * upright});
    }
    static StandardMaterial clear_glass(glm::vec4 tint = glm::vec4(1)) {
        StandardMaterial m;
        m.base_color = tint;
        m.perceptual_roughness = 0.0F;
        m.specular_transmission = 1.0F;
        return m;
    }
    const glm::mat4 upright = glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0});
    static constexpr glm::vec4 red{1, 0, 0, 1};
    static constexpr glm::vec4 blue{0, 0, 1, 1};
};

TEST_F(Transmission, ARedWallShowsThroughGlassTintedByItsBaseColour) {
    struct Case {
        const char* name;
        std::optional<ScreenSpaceTransmission> camera;
        StandardMaterial glass;
        std::optional<Msaa> msaa;
        Rgb seen;
    };
    StandardMaterial solid = clear_glass();
    solid.specular_transmission = 0.0F;
    const Case cases[] = {
        {"clear glass", ScreenSpaceTransmission{}, clear_glass(), std::nullopt, {255, 0, 0}},
        // Linear 0.5 of red is 188 in sRGB.
        {"half red glass",
         ScreenSpaceTransmission{},
         clear_glass({0.5F, 1, 1, 1}),
         std::nullopt,
         {188, 0, 0}},
        {"multisampled", ScreenSpaceTransmission{}, clear_glass(), Msaa{.samples = 4}, {255, 0, 0}},
        {"no transmission", ScreenSpaceTransmission{}, solid, std::nullopt, {0, 0, 0}},
        {"no steps", ScreenSpaceTransmission{.steps = 0}, clear_glass(), std::nullopt, {0, 0, 0}},
        {"a camera without it", std::nullopt, clear_glass(), std::nullopt, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Frame frame = scene(c.camera);
        frame.camera.effects.msaa = c.msaa;
        wall(frame, red, red);
        glass(frame, c.glass);
        EXPECT_TRUE(near(probe(frame, {0.5F, 0.3F, 0}), c.seen, 3)) << c.name;
        // Beside the glass the wall is seen directly.
        EXPECT_TRUE(near(probe(frame, {1.6F, 0, -2}), {255, 0, 0})) << c.name;
    }
    EXPECT_TRUE(errors.empty());
}

// Glass turned 45 degrees bends the view ray towards -x inside a metre of it: a point whose
// straight view falls on the blue half sees the red half.
TEST_F(Transmission, ThickGlassRefractsWhatLiesBehind) {
    auto seen = [&](float thickness) {
        Frame frame = scene(ScreenSpaceTransmission{});
        wall(frame, red, blue);
        StandardMaterial m = clear_glass();
        m.thickness = thickness;
        m.ior = 1.5F;
        glass(frame, m, {0, 0, 0}, glm::radians(45.0F));
        return probe(frame, {0.1F, 0, -0.1F});
    };
    EXPECT_TRUE(near(seen(0.0F), {0, 0, 255}, 3));
    EXPECT_TRUE(near(seen(1.0F), {255, 0, 0}, 3));
}

TEST_F(Transmission, RoughGlassBlursWhatLiesBehind) {
    auto seen = [&](float roughness) {
        Frame frame = scene(ScreenSpaceTransmission{.quality = TransmissionQuality::High});
        wall(frame, red, blue);
        StandardMaterial m = clear_glass();
        m.perceptual_roughness = roughness;
        glass(frame, m);
        // Three pixels right of the edge.
        Image image = draw(frame);
        const glm::uvec2 at = project(frame.camera, {0, 0, -2});
        return pixel_at(image, at.x + 3, at.y);
    };
    const Rgb sharp = seen(0.0F);
    EXPECT_TRUE(near(sharp, {0, 0, 255}, 3));
    const Rgb blurred = seen(1.0F);
    EXPECT_GT(blurred.r, 60);
    EXPECT_GT(blurred.b, 60);
}

// Magenta glass behind clear glass over a white wall: with one step the clear glass sees the
// wall as it was before any glass, with two it sees the magenta glass.
TEST_F(Transmission, ASecondStepShowsGlassThroughGlass) {
    auto seen = [&](std::uint32_t steps) {
        Frame frame = scene(ScreenSpaceTransmission{.steps = steps});
        wall(frame, glm::vec4(1), glm::vec4(1));
        glass(frame, clear_glass({1, 0, 1, 1}), {0, 0, -1});
        glass(frame, clear_glass(), {0, 0, 1});
        return probe(frame, {0, 0, 1});
    };
    EXPECT_TRUE(near(seen(1), {255, 255, 255}, 3));
    EXPECT_TRUE(near(seen(2), {255, 0, 255}, 3));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
