// The screen-space effects drawn: ambient occlusion, reflections, contact shadows, temporal
// anti-aliasing, colour grading, volumetric fog, temporal shadow filtering and the sky probe.
#include <engine/render/light_units.hpp>

#include "screen_effects_fixture.hpp"

namespace engine::render {
namespace {

TEST_F(ScreenEffects, AmbientOcclusionDarkensAConcaveCorner) {
    Frame frame = corner();
    const glm::vec3 corner{0, 0.02F, -0.95F};
    const glm::vec3 open{0, 0, 0.8F};
    // Multisampled, the occlusion comes from the depth laid at the pixels or the samples.
    for (const std::uint32_t samples : {1U, 4U}) {
        SCOPED_TRACE(samples);
        frame.camera.effects = ViewEffects{};
        frame.camera.effects.msaa = Msaa{.samples = samples};
        const Rgb corner_plain = probe(frame, corner);
        const Rgb open_plain = probe(frame, open);
        frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
        const Rgb corner_occluded = probe(frame, corner);
        const Rgb open_occluded = probe(frame, open);
        EXPECT_LT(sum(corner_occluded), sum(corner_plain) * 9 / 10)
            << ::testing::PrintToString(corner_occluded) << ::testing::PrintToString(corner_plain);
        EXPECT_NEAR(sum(open_occluded), sum(open_plain), sum(open_plain) / 20);
        // The occlusion is that of the frame drawn: without the wall the corner is open floor.
        const DrawItem wall = frame.items.back();
        frame.items.pop_back();
        const Rgb corner_opened = probe(frame, corner);
        frame.camera.effects.ssao.reset();
        const Rgb floor_plain = probe(frame, corner);
        EXPECT_NEAR(sum(corner_opened), sum(floor_plain), sum(floor_plain) / 20)
            << ::testing::PrintToString(corner_opened) << ::testing::PrintToString(floor_plain);
        frame.items.push_back(wall);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, AmbientOcclusionAlongACreaseIsEvenFromPixelToPixel) {
    // The samples turn from texel to texel and the smoothing evens that out: along the floor
    // just in front of the wall, where every point is as closed in as the next, neighbouring
    // pixels are darkened alike, with no pattern of the turns left over.
    Frame frame = corner();
    frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
    const Image plain_image = [&] {
        Frame plain = frame;
        plain.camera.effects = ViewEffects{};
        return draw(plain);
    }();
    const Image occluded = draw(frame);
    for (const float z : {-0.9F, -0.8F}) {
        const std::uint32_t y = project(frame.camera, {0, 0, z}).y;
        SCOPED_TRACE(y);
        int darkened = 0;
        for (std::uint32_t x = size / 4; x < size * 3 / 4; ++x) {
            const int here = sum(pixel_at(occluded, x, y));
            const int next = sum(pixel_at(occluded, x + 1, y));
            EXPECT_NEAR(here, next, 6) << "at " << x;
            darkened += here < sum(pixel_at(plain_image, x, y)) * 97 / 100 ? 1 : 0;
        }
        EXPECT_GT(darkened, static_cast<int>(size) / 4);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, AmbientOcclusionLeavesBothSidesOfADepthEdgeOpen) {
    // A board floating far above a floor, seen from above: each texel's normal comes from the
    // side of its neighbours on its own surface. Taken from the other side at the board's
    // edges, the normal there would lean and the open floor or board would darken along them.
    Frame frame;
    frame.camera = looking({0.1F, 3, 0.2F}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.ambient.brightness = 0.6F;
    const MaterialHandle grey = material({0.8F, 0.8F, 0.8F, 1});
    frame.items.push_back({mesh(plane(8)), grey});
    frame.items.push_back({mesh(cuboid({0.8F, 0.1F, 0.6F})), grey,
                           glm::translate(glm::mat4(1), {0, 1.5F, 0}) *
                               glm::rotate(glm::mat4(1), 0.3F, glm::vec3(0, 1, 0))});
    const Image plain = draw(frame);
    frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
    const Image occluded = draw(frame);
    int darkened = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const int before = sum(pixel_at(plain, x, y));
            darkened += sum(pixel_at(occluded, x, y)) < before * 95 / 100 ? 1 : 0;
        }
    }
    EXPECT_EQ(darkened, 0);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, AmbientOcclusionOfACreaseStaysOffAPostInFrontOfIt) {
    // The occlusion is worked out at half resolution: brought back to full resolution it must
    // not spread from the darkened crease behind onto the open face of a post in front, whose
    // edge crosses the crease on the screen.
    Frame frame = corner();
    frame.items.push_back({mesh(cuboid({0.3F, 2.0F, 0.3F})), material({0.8F, 0.1F, 0.1F, 1}),
                           glm::translate(glm::mat4(1), {0.13F, 1.0F, 1.0F})});
    const Image plain = draw(frame);
    frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
    const Image occluded = draw(frame);
    const std::uint32_t crease = project(frame.camera, {0, 0.02F, -0.95F}).y;
    const auto on_post = [&plain](std::uint32_t x, std::uint32_t y) {
        const Rgb c = pixel_at(plain, x, y);
        return c.r > c.g + 40;
    };
    int post_pixels = 0;
    int darkened_beside = 0;
    for (std::uint32_t y = crease - 2; y <= crease + 2; ++y) {
        for (std::uint32_t x = 4; x < size; ++x) {
            const Rgb before = pixel_at(plain, x, y);
            const Rgb after = pixel_at(occluded, x, y);
            if (!on_post(x, y)) {
                continue;
            }
            ++post_pixels;
            EXPECT_NEAR(sum(after), sum(before), sum(before) / 40)
                << "post at " << x << ", " << y << ::testing::PrintToString(before)
                << ::testing::PrintToString(after);
            // A few pixels off the post's edge the crease is darkened: what could spread.
            if (!on_post(x - 1, y) &&
                sum(pixel_at(occluded, x - 3, y)) < sum(pixel_at(plain, x - 3, y)) * 95 / 100) {
                ++darkened_beside;
            }
        }
    }
    EXPECT_GT(post_pixels, 20);
    EXPECT_GE(darkened_beside, 3);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, ReflectionsShowABrightBoxInASmoothFloor) {
    Frame frame = mirror();
    const glm::vec3 mirrored{0, 0, 0.333F};
    const Rgb plain = probe(frame, mirrored);
    // With volumetric fog after them too, whose composite reads the picture they are laid in
    // (the fog's box lies far off to the side, out of view).
    frame.fog_volumes.push_back(
        {FogVolume{}, glm::inverse(glm::translate(glm::mat4(1), {50, 0, 0}))});
    for (const bool fog : {false, true}) {
        SCOPED_TRACE(fog ? "with fog" : "without fog");
        frame.camera.effects = ViewEffects{};
        if (fog) {
            frame.camera.effects.volumetric_fog = VolumetricFog{.ambient_intensity = 0.0F};
        }
        frame.camera.effects.ssr = ScreenSpaceReflections{};
        const Rgb reflected = probe(frame, mirrored);
        EXPECT_GT(sum(reflected), sum(plain) + 150)
            << ::testing::PrintToString(plain) << ::testing::PrintToString(reflected);
        // Away from the mirror image the floor stays dark.
        EXPECT_LT(sum(probe(frame, {1.5F, 0, 1.0F})), sum(plain) + 30);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, ReflectionsInTheFloorStayOffABoardInFrontOfThem) {
    // Reflections are traced at a quarter of the resolution: brought back to full resolution the
    // bright mirror image in the floor must not spread onto a smooth black board standing in front,
    // whose edge crosses it on the screen (the board reflects only what lies behind the camera:
    // nothing).
    Frame frame = mirror();
    const glm::mat4 board = glm::translate(glm::mat4(1), {-1.03F, 1.0F, 1.5F}) * upright;
    // Where the board lies on the screen: drawn bright once.
    frame.items.push_back({mesh(plane(2)), material({0, 1, 0, 1}, 1, {}, true), board});
    const Image where = draw(frame);
    frame.items.back().material = material({0, 0, 0, 1}, 0.05F);
    frame.camera.effects.ssr = ScreenSpaceReflections{};
    const Image reflected = draw(frame);
    const auto on_board = [&where](std::uint32_t x, std::uint32_t y) {
        const Rgb c = pixel_at(where, x, y);
        return c.g > 200 && c.r < 100;
    };
    int board_pixels = 0;
    int bright_beside = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x + 1 < size; ++x) {
            if (on_board(x, y)) {
                ++board_pixels;
                EXPECT_LT(sum(pixel_at(reflected, x, y)), 12)
                    << "board at " << x << ", " << y
                    << ::testing::PrintToString(pixel_at(reflected, x, y));
            } else if (x > 0 && on_board(x - 1, y) && sum(pixel_at(reflected, x + 1, y)) > 150) {
                ++bright_beside;
            }
        }
    }
    EXPECT_GT(board_pixels, 500);
    // The mirror image reaches the board's edge.
    EXPECT_GE(bright_beside, 3);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, ReflectionsReachThePictureEdgesAtAnySize) {
    // Reflections are laid over the blocks of the picture they reach: a picture whose sides are
    // no multiple of a block has part blocks at two of its edges, which must be laid
    // like the others. A glowing wall across the whole view stands on the smooth floor, its
    // mirror image below it from edge to edge.
    Frame frame = mirror();
    frame.items[0].mesh = mesh(plane(60));
    frame.items[1] = {mesh(cuboid({60, 0.5F, 0.5F})), frame.items[1].material,
                      glm::translate(glm::mat4(1), {0, 0.25F, -1})};
    for (const glm::uvec2 picture : {glm::uvec2(100, 70), glm::uvec2(75, 90)}) {
        SCOPED_TRACE(::testing::PrintToString(picture.x) + " x " +
                     ::testing::PrintToString(picture.y));
        auto target = renderer->add_render_target(picture.x, picture.y);
        ASSERT_TRUE(target) << target.error();
        frame.camera.target = *target;
        frame.camera.effects = ViewEffects{};
        const auto drawn = [&] {
            renderer->render(frame);
            auto image = renderer->read_pixels(*target);
            EXPECT_TRUE(image) << image.error();
            return image ? *image : Image{};
        };
        const Image plain = drawn();
        frame.camera.effects.ssr = ScreenSpaceReflections{};
        const Image reflected = drawn();
        const auto gain = [&](std::uint32_t x, std::uint32_t y) {
            return sum(pixel_at(reflected, x, y)) - sum(pixel_at(plain, x, y));
        };
        // Rows of the mirror image: where the middle of the floor takes it up. (At the left edge
        // the mirror image of the floor's first pixels lies off the picture.)
        int rows = 0;
        for (std::uint32_t y = 0; y < picture.y; ++y) {
            if (gain(picture.x / 2, y) > 150) {
                ++rows;
                EXPECT_GT(gain(picture.x - 1, y), 75) << "the last column, row " << y;
            }
        }
        EXPECT_GE(rows, 3);
        renderer->remove_render_target(*target);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, ContactShadowsDarkenTheFloorBesideASmallPost) {
    Frame frame;
    frame.camera = looking({0, 1, 2}, {-0.1F, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.ambient.brightness = 0.0F;
    frame.items.push_back({mesh(plane(4)), material({0.8F, 0.8F, 0.8F, 1})});
    frame.items.push_back({mesh(cuboid({0.1F, 0.3F, 0.1F})), material({0.8F, 0.8F, 0.8F, 1}),
                           glm::translate(glm::mat4(1), {0, 0.15F, 0})});
    DirectionalLight sun{.direction = glm::normalize(glm::vec3(-1, -1, 0)), .illuminance = 3.0F};
    sun.contact_shadows = true;
    frame.directional_lights.push_back(sun);
    const glm::vec3 beside{-0.12F, 0, 0};
    // Multisampled, the march goes through the depth laid at the pixels or the samples. With
    // ambient occlusion on too (no ambient light here to darken), the lit pass reads the
    // contact shadows beside the occlusion.
    for (const std::uint32_t samples : {1U, 4U}) {
        for (const bool occlusion : {false, true}) {
            SCOPED_TRACE(::testing::Message() << samples << (occlusion ? " with occlusion" : ""));
            frame.camera.effects = ViewEffects{};
            frame.camera.effects.msaa = Msaa{.samples = samples};
            if (occlusion) {
                frame.camera.effects.ssao = ScreenSpaceAmbientOcclusion{};
            }
            frame.directional_lights[0].contact_shadows = true;
            const Rgb lit = probe(frame, beside);
            frame.camera.effects.contact_shadows = ContactShadows{};
            const Rgb shadowed = probe(frame, beside);
            EXPECT_LT(sum(shadowed), sum(lit) / 2)
                << ::testing::PrintToString(lit) << ::testing::PrintToString(shadowed);
            // Out of the post's way the floor stays lit.
            EXPECT_NEAR(sum(probe(frame, {0.3F, 0, 0.3F})), sum(lit), 15);
            // A light that does not ask for them casts none.
            frame.directional_lights[0].contact_shadows = false;
            EXPECT_NEAR(sum(probe(frame, beside)), sum(lit), 15);
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, ContactShadowsDarkenEachLightThatAsksForThemAlone) {
    // Two suns on either side of a wall, each casting its contact shadow on the floor on the
    // wall's far side from it; the other sun still lights that floor.
    Frame frame;
    frame.camera = looking({0, 1, 2}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.ambient.brightness = 0.0F;
    frame.items.push_back({mesh(plane(4)), material({0.8F, 0.8F, 0.8F, 1})});
    frame.items.push_back({mesh(cuboid({0.1F, 0.3F, 0.3F})), material({0.8F, 0.8F, 0.8F, 1}),
                           glm::translate(glm::mat4(1), {0, 0.15F, 0})});
    for (const float x : {-1.0F, 1.0F}) {
        frame.directional_lights.push_back(
            {.direction = glm::normalize(glm::vec3(x, -1, 0)), .illuminance = 2.0F});
    }
    // Beside the post where the first sun's shadow falls, and where the second's does.
    const glm::vec3 beside[2] = {{-0.26F, 0, 0}, {0.26F, 0, 0}};
    const Rgb lit[2] = {probe(frame, beside[0]), probe(frame, beside[1])};
    frame.camera.effects.contact_shadows = ContactShadows{};
    struct Case {
        bool first;
        bool second;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << c.first << c.second);
        frame.directional_lights[0].contact_shadows = c.first;
        frame.directional_lights[1].contact_shadows = c.second;
        const bool asks[2] = {c.first, c.second};
        for (int side = 0; side < 2; ++side) {
            const Rgb seen = probe(frame, beside[side]);
            if (asks[side]) {
                // The other sun's half of the light is left.
                EXPECT_LT(sum(seen), sum(lit[side]) * 3 / 4) << ::testing::PrintToString(seen);
                EXPECT_GT(sum(seen), sum(lit[side]) / 4) << ::testing::PrintToString(seen);
            } else {
                EXPECT_NEAR(sum(seen), sum(lit[side]), 15) << ::testing::PrintToString(seen);
            }
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, ContactShadowsLeaveALitWallSeenAtASlantAlone) {
    // Nothing stands between the wall and the light: marching a wall seen nearly edge-on, the
    // depth read a pixel off lies in front of the point marched, and that is no shadow. On
    // each side of the view, the depth read a pixel off in every way.
    for (const ViewSide& side : view_sides) {
        SCOPED_TRACE(side.name);
        Frame frame = slanted_wall(side.roll);
        const Image lit = draw(frame);
        frame.camera.effects.contact_shadows = ContactShadows{};
        int wall = 0;
        EXPECT_EQ(darker(lit, draw(frame), 90, wall), 0);
        EXPECT_GT(wall, 1000);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, TemporalAntiAliasingSoftensAnEdgeOverFramesAndResets) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.camera.view_key = 3;
    const glm::mat4 turned = glm::rotate(glm::mat4(1), glm::radians(30.0F), {0, 0, 1}) * upright;
    // A backdrop, so the edge lies between two drawn surfaces.
    frame.items.push_back({mesh(plane(8)), material({0, 0, 0, 1}, 1, {}, true),
                           glm::translate(glm::mat4(1), {0, 0, -0.5F}) * upright});
    frame.items.push_back({mesh(plane(2.0F)), material({1, 1, 1, 1}, 1, {}, true), turned});
    frame.camera.effects.taa = TemporalAntiAliasing{.reset = false};
    EXPECT_EQ(intermediate_pixels(draw(frame)), 0);
    for (int i = 0; i < 8; ++i) {
        renderer->render(frame);
    }
    EXPECT_GT(intermediate_pixels(draw(frame)), 40);
    // A reset drops the history: the frame is as sharp as the first.
    frame.camera.effects.taa->reset = true;
    EXPECT_EQ(intermediate_pixels(draw(frame)), 0);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// The history is clamped to each pixel's neighbourhood: where a white square stood, the black
// backdrop that shows once it moves away keeps no trace of it.
TEST_F(ScreenEffects, TemporalAntiAliasingLeavesNoTrailWhereAnEdgeMovedAway) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.camera.view_key = 4;
    frame.items.push_back({mesh(plane(8)), material({0, 0, 0, 1}, 1, {}, true),
                           glm::translate(glm::mat4(1), {0, 0, -0.5F}) * upright});
    frame.items.push_back({mesh(plane(1.0F)), material({1, 1, 1, 1}, 1, {}, true),
                           glm::translate(glm::mat4(1), {-0.6F, 0, 0}) * upright});
    frame.camera.effects.taa = TemporalAntiAliasing{.reset = false};
    for (int i = 0; i < 8; ++i) {
        renderer->render(frame);
    }
    const glm::uvec2 was = project(frame.camera, {-0.6F, 0, 0});
    EXPECT_GT(pixel_at(draw(frame), was.x, was.y).r, 215);
    frame.items.back().model = glm::translate(glm::mat4(1), {0.6F, 0, 0}) * upright;
    const Image moved = draw(frame);
    // Across the square's old place, two pixels clear of the edges it had.
    const glm::uvec2 from = project(frame.camera, {-1.1F, 0.5F, 0});
    const glm::uvec2 to = project(frame.camera, {-0.1F, -0.5F, 0});
    int lit = 0;
    for (std::uint32_t y = from.y + 2; y + 2 < to.y; ++y) {
        for (std::uint32_t x = from.x + 2; x + 2 < to.x; ++x) {
            lit += pixel_at(moved, x, y).r > 8 ? 1 : 0;
        }
    }
    EXPECT_EQ(lit, 0);
    const glm::uvec2 now = project(frame.camera, {0.6F, 0, 0});
    EXPECT_GT(pixel_at(moved, now.x, now.y).r, 215);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, ColourGradingChangesThePictureAndItsDefaultsKeepIt) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.items.push_back({mesh(plane(4)), material({0.5F, 0.1F, 0.05F, 1}, 1, {}, true), upright});
    const Rgb plain = probe(frame, {0, 0, 0});
    frame.camera.effects.color_grading = ColorGrading{};
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), plain, 2));
    frame.camera.effects.color_grading->global.post_saturation = 0.0F;
    const Rgb grey = probe(frame, {0, 0, 0});
    EXPECT_NEAR(grey.r, grey.g, 2);
    EXPECT_NEAR(grey.g, grey.b, 2);
    frame.camera.effects.color_grading = ColorGrading{};
    frame.camera.effects.color_grading->global.exposure = 1.0F;
    EXPECT_GT(sum(probe(frame, {0, 0, 0})), sum(plain) + 40);
    frame.camera.effects.color_grading = ColorGrading{};
    frame.camera.effects.color_grading->global.temperature = 2.0F;
    const Rgb warm = probe(frame, {0, 0, 0});
    EXPECT_GT(warm.r, plain.r);
    EXPECT_LT(warm.b, plain.b + 1);
    // Gamma brightens the section the colour lies in (mostly the shadows, partly the midtones)
    // and leaves it alone in the highlights.
    const auto with_gamma = [&](ColorGradingSection ColorGrading::*section) {
        frame.camera.effects.color_grading = ColorGrading{};
        (*frame.camera.effects.color_grading).*section = ColorGradingSection{.gamma = 2.0F};
        return sum(probe(frame, {0, 0, 0}));
    };
    EXPECT_GT(with_gamma(&ColorGrading::shadows), sum(plain) + 40);
    EXPECT_GT(with_gamma(&ColorGrading::midtones), sum(plain) + 10);
    EXPECT_NEAR(with_gamma(&ColorGrading::highlights), sum(plain), 3);
    // A third of a turn of hue moves the red away from red.
    frame.camera.effects.color_grading = ColorGrading{};
    frame.camera.effects.color_grading->global.hue = 2.0943951F;
    const Rgb turned = probe(frame, {0, 0, 0});
    EXPECT_LT(turned.r, std::max(turned.g, turned.b)) << ::testing::PrintToString(turned);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// A surface twice as bright as white: without a curve it clips to white; Reinhard's curve and
// the fitted ACES curve bring it back below white, ACES the brighter of the two there.
TEST_F(ScreenEffects, EachToneCurveShapesABrightSurface) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.items.push_back({mesh(plane(4)), material({2, 2, 2, 1}, 1, {}, true), upright});
    const auto shown = [&](Tonemapping curve) {
        frame.camera.tonemapping = curve;
        return probe(frame, {0, 0, 0}).g;
    };
    const int none = shown(Tonemapping::None);
    const int reinhard = shown(Tonemapping::Reinhard);
    const int aces = shown(Tonemapping::AcesFitted);
    EXPECT_EQ(none, 255);
    EXPECT_GT(reinhard, 150);
    EXPECT_GT(aces, reinhard + 5);
    EXPECT_LT(aces, 250);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, VolumetricFogScattersAVolumetricLightTowardsTheCamera) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.items.push_back({mesh(plane(8)), material({0, 0, 0, 1}, 1, {}, true), upright});
    DirectionalLight light{.direction = {0, 0, 1}, .illuminance = 3.0F};
    light.volumetric = true;
    frame.directional_lights.push_back(light);
    frame.fog_volumes.push_back(
        {FogVolume{},
         glm::inverse(glm::scale(glm::translate(glm::mat4(1), {0, 0, 2}), glm::vec3(4)))});
    const Rgb clear = probe(frame, {0, 0, 0});
    frame.camera.effects.volumetric_fog = VolumetricFog{.ambient_intensity = 0.0F};
    const Rgb foggy = probe(frame, {0, 0, 0});
    EXPECT_GT(sum(foggy), sum(clear) + 60) << ::testing::PrintToString(foggy);
    // The same box as two halves, front and back, marched step by step: the same fog.
    const auto half = [](float z) {
        return glm::inverse(glm::scale(glm::translate(glm::mat4(1), {0, 0, z}), {4, 4, 2}));
    };
    const auto one_box = frame.fog_volumes;
    frame.fog_volumes = {{FogVolume{}, half(3)}, {FogVolume{}, half(1)}};
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), foggy, 3)) << ::testing::PrintToString(foggy);
    frame.fog_volumes = one_box;
    // A light not marked volumetric lights no fog.
    frame.directional_lights[0].volumetric = false;
    EXPECT_LT(sum(probe(frame, {0, 0, 0})), sum(clear) + 10);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// The fog is marched at half resolution and laid over the picture at full resolution: along the
// slanted edge of a near wall in front of a far one every pixel takes the fog of its own wall,
// none a blend of the two.
TEST_F(ScreenEffects, VolumetricFogKeepsToEachSideOfADepthEdge) {
    Frame frame;
    frame.camera = looking({0, 0, 0}, {0, 0, -1});
    frame.camera.tonemapping = Tonemapping::None;
    const MaterialHandle black = material({0, 0, 0, 1}, 1, {}, true);
    frame.items.push_back(
        {mesh(plane(200)), black, glm::translate(glm::mat4(1), {0, 0, -30}) * upright});
    const glm::mat4 slanted = glm::rotate(glm::mat4(1), glm::radians(10.0F), {0, 0, 1});
    frame.items.push_back({mesh(plane(4)), black,
                           glm::translate(glm::mat4(1), {0, 0, -1}) * slanted *
                               glm::translate(glm::mat4(1), {-2.0F, 0, 0}) * upright});
    frame.fog_volumes.push_back(
        {FogVolume{}, glm::inverse(glm::scale(glm::mat4(1), glm::vec3(100)))});
    frame.camera.effects.volumetric_fog = VolumetricFog{.ambient_intensity = 15.0F};
    const Image image = draw(frame);
    const int near = sum(pixel_at(image, size / 8, size / 2));
    const int far = sum(pixel_at(image, size * 7 / 8, size / 2));
    ASSERT_GT(far, near + 150) << near << " " << far;
    int blended = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const int s = sum(pixel_at(image, x, y));
            blended += s > near + (far - near) / 4 && s < far - (far - near) / 4 ? 1 : 0;
        }
    }
    EXPECT_EQ(blended, 0);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, TemporalShadowFilteringKeepsTheShadow) {
    Frame frame;
    frame.camera = looking({0, 4, 4}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    frame.ambient.brightness = 0.0F;
    frame.items.push_back({mesh(plane(6)), material({0.8F, 0.8F, 0.8F, 1})});
    frame.items.push_back({mesh(cuboid(glm::vec3(0.6F))), material({0.8F, 0.8F, 0.8F, 1}),
                           glm::translate(glm::mat4(1), {0, 1.0F, 0})});
    frame.directional_lights.push_back(
        {.direction = {0, -1, 0}, .illuminance = 3.0F, .shadows = true});
    const glm::vec3 under{0, 0, 0};
    const glm::vec3 open{1.5F, 0, 1.0F};
    frame.camera.effects.shadow_filtering = ShadowFiltering::Temporal;
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(sum(probe(frame, under)), sum(probe(frame, open)) / 4);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ScreenEffects, TheSkyProbeLightsSurfacesWithTheSky) {
    Frame frame;
    frame.camera = looking({0, 3, 3}, {0, 0, 0});
    frame.camera.far_plane = 20000.0F;
    frame.camera.exposure = exposure_from_ev100(12.0F);
    frame.camera.tonemapping = Tonemapping::None;
    frame.ambient.brightness = 0.0F;
    frame.atmosphere = Atmosphere{};
    frame.camera.effects.atmosphere = AtmosphereSettings{};
    frame.camera.effects.atmosphere->sky_view_size = {100, 50};
    frame.camera.effects.atmosphere->aerial_view_size = {16, 16, 16};
    frame.items.push_back({mesh(plane(4)), material({0.8F, 0.8F, 0.8F, 1})});
    // A low sun lights the plane a little directly and the sky over it.
    frame.directional_lights.push_back(
        {.direction = -glm::normalize(glm::vec3(1.0F, 0.15F, 0.2F)), .illuminance = 20000.0F});
    const Rgb direct = probe(frame, {0, 0, 0});
    frame.camera.effects.environment_map = AtmosphereEnvironmentMap{.size = 32};
    const Rgb with_sky = probe(frame, {0, 0, 0});
    EXPECT_GT(sum(with_sky), sum(direct) + 20)
        << ::testing::PrintToString(direct) << ::testing::PrintToString(with_sky);
    // The sky adds blue light.
    EXPECT_GT(with_sky.b - direct.b, with_sky.r - direct.r);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

}  // namespace
}  // namespace engine::render
