// Items the view does not show yet are drawn to no pixel to have their shaders ready: the
// picture stays as it was, whichever list the item's material puts it in.
#include <iterator>
#include <limits>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

TEST_F(RenderTest, ItemsOutOfReachLeaveThePictureAsItWas) {
    struct Case {
        const char* what;
        AlphaMode alpha;
        float transmission;
        bool multisampled;
    };
    const Case cases[] = {
        {"opaque", AlphaMode::Opaque, 0.0F, false},
        {"blended", AlphaMode::Blend, 0.0F, false},
        {"added", AlphaMode::Add, 0.0F, false},
        {"glass", AlphaMode::Opaque, 1.0F, false},
        {"opaque, multisampled", AlphaMode::Opaque, 0.0F, true},
    };
    const MeshHandle box = mesh(cuboid(glm::vec3(2.0F)));
    for (const Case& c : cases) {
        Frame frame;
        frame.camera = looking({0, 0, 5}, {0, 0, 0});
        frame.camera.clear_color = {0.0F, 0.0F, 1.0F, 1.0F};
        if (c.multisampled) {
            frame.camera.effects.msaa = Msaa{};
        }
        frame.camera.effects.transmission = ScreenSpaceTransmission{};
        frame.ambient.brightness = 1.0F;
        StandardMaterial m;
        m.base_color = {1.0F, 0.0F, 0.0F, 0.8F};
        m.unlit = true;
        m.alpha_mode = c.alpha;
        m.specular_transmission = c.transmission;
        DrawItem item{box, renderer->add_material(m)};
        // In the middle of the view, but shown only from 100 m on.
        item.range_start = 100.0F;
        frame.items.push_back(item);
        const Rgb hidden = probe(frame, {0, 0, 0});
        EXPECT_TRUE(near(hidden, {0, 0, 255}, 2))
            << c.what << ": " << hidden.r << " " << hidden.g << " " << hidden.b;
        frame.items.back().range_start = 0.0F;
        const Rgb shown = probe(frame, {0, 0, 0});
        EXPECT_GT(shown.r, 100) << c.what << ": not drawn once in reach";
    }
    EXPECT_TRUE(errors.empty());
}

// The warm-up compiles the program the item is drawn with once it shows, in every list: glass
// over its copy of what lies behind, and what is drawn at the samples past the laid depth.
TEST_F(RenderTest, WhatTheWarmUpReadiedNeedsNoProgramOfItsOwnOnceShown) {
    struct Case {
        const char* what;
        AlphaMode alpha;
        float transmission;
        float depth_bias;
        bool multisampled;
    };
    const Case cases[] = {
        {"opaque", AlphaMode::Opaque, 0.0F, 0.0F, true},
        {"depth-biased", AlphaMode::Opaque, 0.0F, 1.0F, true},
        {"blended", AlphaMode::Blend, 0.0F, 0.0F, true},
        {"glass", AlphaMode::Opaque, 1.0F, 0.0F, false},
        {"glass, multisampled", AlphaMode::Opaque, 1.0F, 0.0F, true},
    };
    const MeshHandle box = mesh(cuboid(glm::vec3(2.0F)));
    for (const Case& c : cases) {
        Frame frame;
        frame.camera = looking({0, 0, 5}, {0, 0, 0});
        if (c.multisampled) {
            frame.camera.effects.msaa = Msaa{};
        }
        frame.camera.effects.transmission = ScreenSpaceTransmission{};
        frame.ambient.brightness = 1.0F;
        StandardMaterial m;
        m.base_color = {1.0F, 0.0F, 0.0F, 0.8F};
        m.alpha_mode = c.alpha;
        m.specular_transmission = c.transmission;
        m.depth_bias = c.depth_bias;
        DrawItem item{box, renderer->add_material(m)};
        item.range_start = 100.0F;
        frame.items.push_back(item);
        draw(frame);
        const std::uint32_t readied = renderer->lit_programs();
        frame.items.back().range_start = 0.0F;
        draw(frame);
        EXPECT_EQ(renderer->lit_programs(), readied) << c.what;
    }
    EXPECT_TRUE(errors.empty());
}

// A frame shown while the app loads, behind a card, readies every draw state its view lists,
// out of reach or not: the frames after it, which show them all, link no program of their own.
// With the budget of a frame in play, each first draw (a compile) would take a frame of its own.
TEST_F(RenderTest, ALoadingFrameReadiesWhatTheFramesAfterItShow) {
    struct Look {
        AlphaMode alpha;
        float transmission;
        float depth_bias;
        bool unlit;
    };
    const Look looks[] = {
        {AlphaMode::Opaque, 0.0F, 0.0F, false}, {AlphaMode::Opaque, 0.0F, 0.0F, true},
        {AlphaMode::Opaque, 0.0F, 1.0F, false}, {AlphaMode::Mask, 0.0F, 0.0F, false},
        {AlphaMode::Blend, 0.0F, 0.0F, false},  {AlphaMode::Add, 0.0F, 0.0F, false},
        {AlphaMode::Opaque, 1.0F, 0.0F, false},
    };
    const MeshHandle box = mesh(cuboid(glm::vec3(0.5F)));
    Frame frame;
    frame.camera = looking({0, 0, 8}, {0, 0, 0});
    frame.camera.effects.msaa = Msaa{};
    frame.camera.effects.transmission = ScreenSpaceTransmission{};
    frame.ambient.brightness = 1.0F;
    float x = -3.0F;
    for (const Look& look : looks) {
        StandardMaterial m;
        m.base_color = {0.8F, 0.3F, 0.2F, 0.7F};
        m.alpha_mode = look.alpha;
        m.specular_transmission = look.transmission;
        m.depth_bias = look.depth_bias;
        m.unlit = look.unlit;
        DrawItem item{box, renderer->add_material(m)};
        item.model = glm::translate(glm::mat4(1.0F), glm::vec3(x, 0.0F, 0.0F));
        x += 1.0F;
        // Loaded, and shown only once the player comes near.
        item.range_start = 100.0F;
        frame.items.push_back(item);
    }
    renderer->set_warmup_budget(std::numeric_limits<double>::infinity());
    draw(frame);
    const std::uint32_t readied = renderer->lit_programs();
    EXPECT_EQ(renderer->warmed_states(), std::size(looks));
    renderer->set_warmup_budget(0.05);
    for (DrawItem& item : frame.items) {
        item.range_start = 0.0F;
    }
    for (int shown = 1; shown <= 3; ++shown) {
        draw(frame);
        EXPECT_EQ(renderer->lit_programs(), readied) << "frame " << shown << " after loading";
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render

namespace engine::render {
namespace {

// A red box ahead of the camera, drawn with no limit on the warm-up (as the loading frames
// are), then the warm-up held to the budget of the frames the player sees.
class WarmedRenderTest : public RenderTest {
  protected:
    Frame seen_after_loading(MeshHandle box) {
        Frame frame;
        frame.camera = looking({0, 0, 0}, {0, 0, -1});
        frame.ambient.brightness = 1.0F;
        frame.items.push_back({box, solid({0.8F, 0.3F, 0.2F, 1.0F})});
        frame.items.back().model = glm::translate(glm::mat4(1.0F), glm::vec3(0, 0, -5));
        renderer->set_warmup_budget(std::numeric_limits<double>::infinity());
        draw(frame);
        renderer->set_warmup_budget(0.05);
        return frame;
    }
    // A material of a lit program of its own.
    MaterialHandle green_coated() {
        StandardMaterial coated;
        coated.base_color = {0.2F, 0.8F, 0.3F, 1.0F};
        coated.clearcoat = 0.5F;
        return renderer->add_material(coated);
    }
};

// In the frames the player sees, a compile costs its frame: what arrives behind the camera waits
// until the view turns, and is readied once it comes ahead, before the view shows it.
TEST_F(WarmedRenderTest, WhatArrivesBehindTheViewIsReadiedOnceItComesAhead) {
    const MeshHandle box = mesh(cuboid(glm::vec3(0.5F)));
    Frame frame = seen_after_loading(box);
    // Loaded behind the camera.
    frame.items.push_back({box, green_coated()});
    frame.items.back().model = glm::translate(glm::mat4(1.0F), glm::vec3(0, 0, 5));
    const std::uint32_t before = renderer->lit_programs();
    struct Look {
        const char* what;
        glm::vec3 towards;
        std::uint32_t programs;
    };
    const Look looks[] = {
        {"walking away from it", {0, 0, -1}, before},
        // A quarter turn: ahead of the camera, still out of the view.
        {"turned a quarter", {1, 0, 0.1F}, before + 1},
        {"facing it", {0, 0, 1}, before + 1},
    };
    for (const Look& look : looks) {
        frame.camera = looking({0, 0, 0}, look.towards);
        const Image image = draw(frame);
        EXPECT_EQ(renderer->lit_programs(), look.programs) << look.what;
        // Green only where the new item shows.
        const Rgb centre = pixel_at(image, size / 2, size / 2);
        EXPECT_EQ(centre.g > centre.r, look.towards.z > 0.5F) << look.what;
    }
    EXPECT_TRUE(errors.empty());
}

// A hidden item stands for draws to come (a material kept for content that streams in later):
// in the frames the player sees it is readied wherever it lies, behind the camera too, and the
// item drawn from it later needs no program of its own.
TEST_F(WarmedRenderTest, AHiddenItemIsReadiedWhereverItLies) {
    const MeshHandle box = mesh(cuboid(glm::vec3(0.5F)));
    Frame frame = seen_after_loading(box);
    const MaterialHandle later = green_coated();
    frame.items.push_back({box, later});
    frame.items.back().model = glm::translate(glm::mat4(1.0F), glm::vec3(0, 0, 5));
    frame.items.back().visible = false;
    const std::uint32_t before = renderer->lit_programs();
    draw(frame);
    EXPECT_EQ(renderer->lit_programs(), before + 1) << "readied behind the camera";
    frame.items.pop_back();
    frame.items.push_back({box, later});
    frame.items.back().model = glm::translate(glm::mat4(1.0F), glm::vec3(0, 0, -3));
    const Image image = draw(frame);
    EXPECT_EQ(renderer->lit_programs(), before + 1);
    const Rgb centre = pixel_at(image, size / 2, size / 2);
    EXPECT_GT(centre.g, centre.r) << "the item drawn from it shows";
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
