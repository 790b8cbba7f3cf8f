// The passes around the lit pass, drawn: bloom, multisampling, automatic exposure, the
// atmosphere's sky and aerial perspective, and custom passes.
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>

#include <engine/render/light_units.hpp>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

int sum(Rgb c) {
    return c.r + c.g + c.b;
}

// Through the air a sun just above the horizon is dimmed and reddened, and one just below it
// gives nothing: `shown(to_sun, air)` is what a pixel shows of the sun's light, with the
// planet's air or without it.
void expect_the_air_dims_a_low_sun(const std::function<Rgb(glm::vec3, bool)>& shown,
                                   int reddening) {
    const glm::vec3 low = glm::normalize(glm::vec3(1, 0.03F, 0));
    const Rgb bare = shown(low, false);
    const Rgb through = shown(low, true);
    EXPECT_GT(sum(bare), 150) << ::testing::PrintToString(bare);
    EXPECT_GT(sum(bare), sum(through) * 3)
        << ::testing::PrintToString(bare) << ::testing::PrintToString(through);
    EXPECT_GT(through.r, through.b + reddening) << ::testing::PrintToString(through);
    const Rgb set = shown(glm::normalize(glm::vec3(1, -0.05F, 0)), true);
    EXPECT_LE(sum(set), 3) << ::testing::PrintToString(set);
}

// Every way of shading a multisampled view.
constexpr SampleShading multisample_shadings[] = {SampleShading::EverySurface,
                                                  SampleShading::OncePerPixel};

const char* name_of(SampleShading shading) {
    return shading == SampleShading::OncePerPixel ? "once per pixel" : "every surface";
}

class ViewPassesTest : public RenderTest {
  protected:
    const glm::mat4 upright = glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0});

    MaterialHandle unlit(glm::vec4 color) {
        StandardMaterial m;
        m.base_color = color;
        m.unlit = true;
        return renderer->add_material(m);
    }
    MaterialHandle glowing(glm::vec3 emissive) {
        StandardMaterial m;
        m.base_color = {0, 0, 0, 1};
        m.emissive = emissive;
        return renderer->add_material(m);
    }
    // A white square turned in the view, its edges crossing the pixels at a slant.
    void add_turned_square(Frame& frame) {
        const glm::mat4 turned =
            glm::rotate(glm::mat4(1), glm::radians(30.0F), {0, 0, 1}) * upright;
        frame.items.push_back({mesh(plane(2.0F)), unlit({1, 1, 1, 1}), turned});
    }
    // A camera on +Z looking at the origin, no tone mapping, no ambient light.
    Frame facing() {
        Frame frame;
        frame.camera = looking({0, 0, 5}, {0, 0, 0});
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        return frame;
    }
    // Noon or midnight sun, in the way the environment places it, with a fixed exposure.
    Frame sky_frame(glm::vec3 eye, glm::vec3 target, glm::vec3 to_sun, float illuminance) {
        Frame frame;
        frame.camera =
            looking(eye, target,
                    std::abs(glm::normalize(target - eye).y) > 0.9F ? glm::vec3(0, 0, -1)
                                                                    : glm::vec3(0, 1, 0));
        frame.camera.far_plane = 20000.0F;
        frame.camera.exposure = exposure_from_ev100(14.0F);
        frame.camera.effects.atmosphere = AtmosphereSettings{};
        // Small tables keep the software driver quick.
        frame.camera.effects.atmosphere->sky_view_size = {100, 50};
        frame.camera.effects.atmosphere->aerial_view_size = {16, 16, 16};
        frame.atmosphere = Atmosphere{};
        frame.directional_lights.push_back(
            {.direction = -glm::normalize(to_sun), .illuminance = illuminance});
        return frame;
    }
};

TEST_F(ViewPassesTest, BloomSpreadsABrightSquareIntoItsNeighbours) {
    Frame frame = facing();
    frame.items.push_back({mesh(plane(4)), unlit({0.02F, 0.02F, 0.02F, 1}),
                           glm::translate(glm::mat4(1), {0, 0, -0.1F}) * upright});
    frame.items.push_back({mesh(plane(0.5F)), glowing(glm::vec3(40.0F)), upright});
    const glm::vec3 beside{0.45F, 0.0F, 0.0F};
    const Rgb plain = probe(frame, beside);
    const Rgb centre_plain = probe(frame, {0, 0, 0});
    frame.camera.effects.bloom = Bloom{};
    const Rgb glowing_beside = probe(frame, beside);
    EXPECT_GT(sum(glowing_beside), sum(plain) + 30) << ::testing::PrintToString(plain);
    // The square itself stays bright.
    EXPECT_GT(sum(probe(frame, {0, 0, 0})), sum(centre_plain) - 10);
    // Without bloom again, no glow of the frame before is left.
    frame.camera.effects.bloom.reset();
    EXPECT_TRUE(near(probe(frame, beside), plain, 2)) << ::testing::PrintToString(plain);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ViewPassesTest, FourSamplesGiveIntermediateValuesOnADiagonalEdge) {
    for (const SampleShading shading : multisample_shadings) {
        SCOPED_TRACE(name_of(shading));
        open_renderer({.shadow_map_size = 1024, .sample_shading = shading});
        Frame frame = facing();
        add_turned_square(frame);
        EXPECT_EQ(intermediate_pixels(draw(frame)), 0);
        frame.camera.effects.msaa = Msaa{.samples = 4};
        EXPECT_GT(intermediate_pixels(draw(frame)), 40);
        EXPECT_TRUE(errors.empty()) << errors.front().message;
    }
}

// Multisampled, what lies behind the laid depth at every sample of a pixel is left unshaded:
// along a near surface's edge the farther one still shows in the samples it covers.
TEST_F(ViewPassesTest, FourSamplesBlendANearEdgeWithWhatIsBehindItOnly) {
    for (const SampleShading shading : multisample_shadings) {
        SCOPED_TRACE(name_of(shading));
        open_renderer({.shadow_map_size = 1024, .sample_shading = shading});
        Frame frame = facing();
        add_turned_square(frame);
        // Leaning away, so that its depth changes across each pixel.
        const glm::mat4 leaning =
            glm::rotate(glm::mat4(1), glm::radians(40.0F), {1, 0, 0}) * upright;
        frame.items.push_back({mesh(plane(40.0F)), unlit({1, 0, 0, 1}),
                               glm::translate(glm::mat4(1), {0, 0, -0.5F}) * leaning});
        // Hidden everywhere behind the red.
        frame.items.push_back({mesh(plane(40.0F)), unlit({0, 0, 1, 1}),
                               glm::translate(glm::mat4(1), {0, 0, -1.5F}) * leaning});
        frame.camera.effects.msaa = Msaa{.samples = 4};
        const Image image = draw(frame);
        int blends = 0;
        int off = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const auto p = pixel_at(image, x, y);
                // White over red: full red, green and blue equal and rising with the white share.
                off += p.r < 230 || std::abs(p.g - p.b) > 12 ? 1 : 0;
                blends += p.g > 40 && p.g < 215 ? 1 : 0;
            }
        }
        EXPECT_EQ(off, 0);
        EXPECT_GT(blends, 40);
        EXPECT_TRUE(errors.empty()) << errors.front().message;
    }
}

// A far blended layer (a cloud deck) behind a near square, and a near pane in front of it:
// the layer shows around the square and not over it, its blend with the square's edges stays
// smooth, and the pane still blends over the square.
TEST_F(ViewPassesTest, FourSamplesKeepAFarBlendedLayerBehindAndANearPaneInFront) {
    for (const SampleShading shading : multisample_shadings) {
        SCOPED_TRACE(name_of(shading));
        open_renderer({.shadow_map_size = 1024, .sample_shading = shading});
        Frame frame = facing();
        frame.camera.far_plane = 5000.0F;
        frame.camera.effects.msaa = Msaa{.samples = 4};
        add_turned_square(frame);
        const auto blended = [&](glm::vec4 color) {
            StandardMaterial m;
            m.base_color = color;
            m.unlit = true;
            m.alpha_mode = AlphaMode::Blend;
            return renderer->add_material(m);
        };
        frame.items.push_back({mesh(plane(8000.0F)), blended({1, 0, 0, 0.5F}),
                               glm::translate(glm::mat4(1), {0, 0, -1000.0F}) * upright});
        frame.items.push_back({mesh(plane(1.0F)), blended({0, 1, 0, 0.5F}),
                               glm::translate(glm::mat4(1), {0.5F, 0, 1.0F}) * upright});
        const Image image = draw(frame);
        const auto at = [&](glm::vec3 point) {
            const glm::uvec2 xy = project(frame.camera, point);
            return pixel_at(image, xy.x, xy.y);
        };
        const Rgb layer = at({1.6F, 0.0F, 0.0F});
        EXPECT_TRUE(layer.r > 100 && layer.r < 160 && layer.g < 20 && layer.b < 20)
            << ::testing::PrintToString(layer);
        const Rgb square = at({-0.5F, -0.3F, 0.0F});
        EXPECT_TRUE(square.r > 240 && square.g > 240 && square.b > 240)
            << ::testing::PrintToString(square);
        const Rgb pane = at({0.5F, 0.0F, 1.0F});
        EXPECT_TRUE(pane.g > 240 && pane.r > 160 && pane.r < 220 && std::abs(pane.r - pane.b) < 10)
            << ::testing::PrintToString(pane);
        // Along the square's slanted edges: white over the layer, red full, green between.
        int blends = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const Rgb p = pixel_at(image, x, y);
                blends += p.r > 100 && p.g > 40 && p.g < 215 && std::abs(p.g - p.b) < 12 ? 1 : 0;
            }
        }
        EXPECT_GT(blends, 30);
        EXPECT_TRUE(errors.empty()) << errors.front().message;
    }
}

// Where two faces of one mesh meet at a fold they lie at the same depth: shaded once per pixel,
// a sample must still take the colour of its own face, as when every surface is shaded.
TEST_F(ViewPassesTest, FourSamplesBlendTwoFacesAlongTheFoldWhereTheyMeet) {
    // Two triangles joined along a diagonal spine nearest the camera, red above, green below,
    // each leaning back from it.
    MeshData fold;
    fold.positions = {{-1, -1, 0}, {1, 1, 0},      {-1, 1, -0.8F},
                      {-1, -1, 0}, {1, -1, -0.8F}, {1, 1, 0}};
    fold.normals.assign(6, {0, 0, 1});
    fold.uv0.assign(6, {0, 0});
    fold.colors = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1},
                   {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    fold.indices = {0, 1, 2, 3, 4, 5};
    int blends[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(name_of(multisample_shadings[i]));
        open_renderer({.shadow_map_size = 1024, .sample_shading = multisample_shadings[i]});
        Frame frame = facing();
        frame.items.push_back({mesh(fold), unlit({1, 1, 1, 1})});
        frame.camera.effects.msaa = Msaa{.samples = 4};
        const Image image = draw(frame);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const auto p = pixel_at(image, x, y);
                blends[i] += p.r > 40 && p.g > 40 ? 1 : 0;
            }
        }
        EXPECT_TRUE(errors.empty()) << errors.front().message;
    }
    EXPECT_GT(blends[0], 40);
    EXPECT_GE(blends[1] * 10, blends[0] * 8) << blends[0] << " against " << blends[1];
}

TEST_F(ViewPassesTest, AutomaticExposureBrightensADarkSceneOverFrames) {
    Frame frame = facing();
    frame.camera.tonemapping = Tonemapping::AcesFitted;
    frame.items.push_back({mesh(plane(4)), unlit({0.01F, 0.01F, 0.01F, 1}), upright});
    frame.camera.effects.auto_exposure = AutoExposure{};
    frame.camera.view_key = 7;
    frame.delta_seconds = 0.1F;
    const int first = sum(probe(frame, {0, 0, 0}));
    for (int i = 0; i < 4; ++i) {
        renderer->render(frame);
    }
    const int later = sum(probe(frame, {0, 0, 0}));
    for (int i = 0; i < 30; ++i) {
        renderer->render(frame);
    }
    const int settled = sum(probe(frame, {0, 0, 0}));
    EXPECT_GT(later, first + 20);
    EXPECT_GT(settled, later + 20);
    // A fresh view starts again from its camera's exposure.
    frame.camera.view_key = 8;
    EXPECT_NEAR(sum(probe(frame, {0, 0, 0})), first, 30);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// A view's first picture shows its camera's exposure: its measure is read back in a later
// frame, once drawn. Dropped, the view forgets what it adapted to and starts again.
TEST_F(ViewPassesTest, AutomaticExposureStartsFromTheCameraAndADroppedViewStartsAgain) {
    Frame frame = facing();
    frame.camera.tonemapping = Tonemapping::AcesFitted;
    frame.items.push_back({mesh(plane(4)), unlit({0.01F, 0.01F, 0.01F, 1}), upright});
    frame.camera.view_key = 9;
    frame.delta_seconds = 0.1F;
    const Rgb fixed = probe(frame, {0, 0, 0});
    frame.camera.effects.auto_exposure = AutoExposure{};
    const Rgb first = probe(frame, {0, 0, 0});
    EXPECT_TRUE(near(first, fixed, 2)) << ::testing::PrintToString(first);
    for (int i = 0; i < 10; ++i) {
        renderer->render(frame);
    }
    EXPECT_GT(sum(probe(frame, {0, 0, 0})), sum(first) + 20);
    EXPECT_EQ(renderer->views_kept(), 1U);
    renderer->drop_view(9);
    EXPECT_EQ(renderer->views_kept(), 0U);
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), first, 2));
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ViewPassesTest, TheZenithAtNoonIsBluerAndBrighterThanAtMidnight) {
    const glm::vec3 eye{0, 2, 0};
    const glm::vec3 up{0, 1000, 0};
    const Rgb noon = probe(sky_frame(eye, up, {0, 0.8F, 0.6F}, 130000.0F), up);
    Frame night = sky_frame(eye, up, {0, -0.8F, -0.6F}, 130000.0F);
    night.directional_lights.push_back(
        {.direction = -glm::normalize(glm::vec3(0, 0.8F, 0.6F)), .illuminance = 0.3F});
    const Rgb midnight = probe(night, up);
    EXPECT_GT(noon.b, noon.r + 40) << ::testing::PrintToString(noon);
    EXPECT_GT(sum(noon), sum(midnight) + 100) << ::testing::PrintToString(midnight);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ViewPassesTest, TheHorizonTowardsALowSunIsWarmerThanAwayFromIt) {
    const glm::vec3 eye{0, 2, 0};
    const glm::vec3 to_sun = glm::normalize(glm::vec3(1, 0.05F, 0));
    // A little above the horizon and beside the sun's disc.
    const glm::vec3 towards{1000, 120, 200};
    const glm::vec3 away{-1000, 120, 200};
    const Rgb warm = probe(sky_frame(eye, towards, to_sun, 20000.0F), towards);
    const Rgb cool = probe(sky_frame(eye, away, to_sun, 20000.0F), away);
    const float warm_ratio = static_cast<float>(warm.r + 1) / static_cast<float>(warm.b + 1);
    const float cool_ratio = static_cast<float>(cool.r + 1) / static_cast<float>(cool.b + 1);
    EXPECT_GT(warm_ratio, cool_ratio * 1.2F)
        << ::testing::PrintToString(warm) << ::testing::PrintToString(cool);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// Below the horizon the planet's ground shows, lit by the sun through the air: a darker ground
// darkens it there and nowhere above, also while turned (the part below the horizon then lies
// slanted across the picture) and multisampled.
TEST_F(ViewPassesTest, TheLitGroundShowsBelowTheHorizonOnly) {
    const glm::vec3 eye{0, 2, 0};
    const glm::vec3 to_sun = glm::normalize(glm::vec3(0.3F, 0.8F, -0.5F));
    const glm::vec3 below{300, -40, -1000};
    const glm::vec3 above{-300, 40, -1000};
    struct Case {
        const char* what;
        float roll_degrees;
        std::uint32_t samples;
    };
    const Case cases[] = {
        {"level", 0.0F, 1},
        {"rolled", 25.0F, 1},
        {"multisampled", 0.0F, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame = sky_frame(eye, {0, 2, -1000}, to_sun, 100000.0F);
        frame.camera.view =
            glm::rotate(glm::mat4(1), glm::radians(c.roll_degrees), {0, 0, 1}) * frame.camera.view;
        if (c.samples > 1) {
            frame.camera.effects.msaa = Msaa{.samples = c.samples};
        }
        const Rgb lit_below = probe(frame, below);
        const Rgb lit_above = probe(frame, above);
        frame.atmosphere->ground_albedo = glm::vec3(0.0F);
        const Rgb dark_below = probe(frame, below);
        const Rgb dark_above = probe(frame, above);
        // Below, the ground is all there is to see; above, the ground's light only adds to
        // what the air scatters many times.
        EXPECT_GT(sum(lit_below), sum(dark_below) + 100)
            << ::testing::PrintToString(lit_below) << ::testing::PrintToString(dark_below);
        EXPECT_GT(sum(dark_above) * 10, sum(lit_above) * 7)
            << ::testing::PrintToString(lit_above) << ::testing::PrintToString(dark_above);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// Also multisampled, where the lit pass leaves hidden fragments unshaded itself.
TEST_F(ViewPassesTest, AFarBoxIsNearerTheSkyColourThanANearOne) {
    const glm::vec3 eye{0, 2, 0};
    for (const std::uint32_t samples : {1U, 4U}) {
        auto difference = [&](float distance) {
            const glm::vec3 target{0, 2 + distance * 0.02F, -distance};
            Frame frame = sky_frame(eye, target, {0.3F, 0.8F, 0.5F}, 100000.0F);
            if (samples > 1) {
                frame.camera.effects.msaa = Msaa{.samples = samples};
            }
            const Rgb sky = probe(frame, target);
            frame.items.push_back({mesh(cuboid(glm::vec3(distance * 0.1F))),
                                   unlit({0.02F, 0.02F, 0.02F, 1}),
                                   glm::translate(glm::mat4(1), target)});
            const Rgb box = probe(frame, target);
            return std::abs(sky.r - box.r) + std::abs(sky.g - box.g) + std::abs(sky.b - box.b);
        };
        const int near = difference(50.0F);
        const int far = difference(5000.0F);
        // Sums of channel differences in the shown picture, where the tone curve packs the
        // bright sky and the boxes close together: a margin of a few levels a channel.
        EXPECT_LT(far, near - 40) << samples << " samples: " << near << " " << far;
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// A blended surface takes the air before it as an opaque one does: drawn fully covering, a far
// box shows the same whether blended or opaque, near the sky's colour, also multisampled (where
// far blended layers may be shaded over the pixels before the samples).
TEST_F(ViewPassesTest, AFarBlendedBoxTakesTheAirLikeAnOpaqueOne) {
    const glm::vec3 eye{0, 2, 0};
    const glm::vec3 target{0, 102, -5000};
    struct Case {
        const char* name;
        std::uint32_t samples;
        SampleShading shading;
    };
    const Case cases[] = {
        {"single-sampled", 1, SampleShading::EverySurface},
        {"four samples, every surface", 4, SampleShading::EverySurface},
        {"four samples, once per pixel", 4, SampleShading::OncePerPixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_renderer({.shadow_map_size = 1024, .sample_shading = c.shading});
        const auto box = [&](AlphaMode mode) {
            Frame frame = sky_frame(eye, target, {0.3F, 0.8F, 0.5F}, 100000.0F);
            if (c.samples > 1) {
                frame.camera.effects.msaa = Msaa{.samples = c.samples};
            }
            StandardMaterial m;
            m.base_color = {0.02F, 0.02F, 0.02F, 1};
            m.unlit = true;
            m.alpha_mode = mode;
            frame.items.push_back({mesh(cuboid(glm::vec3(500.0F))), renderer->add_material(m),
                                   glm::translate(glm::mat4(1), target)});
            return probe(frame, target);
        };
        const Rgb opaque = box(AlphaMode::Opaque);
        const Rgb blended = box(AlphaMode::Blend);
        // The air lights the far box well above its own near-black.
        EXPECT_GT(sum(opaque), 60) << ::testing::PrintToString(opaque);
        EXPECT_TRUE(near(blended, opaque, 4))
            << ::testing::PrintToString(blended) << ::testing::PrintToString(opaque);
        EXPECT_TRUE(errors.empty()) << errors.front().message;
    }
}

TEST_F(ViewPassesTest, TheAirDimsAndReddensALowSunOnAWallAndThePlanetHidesASetSun) {
    // A white wall 5 m away facing a sun just above the horizon, seen from its front.
    const glm::vec3 eye{0, 2, 0};
    const glm::vec3 wall{-5, 2, 0};
    auto lit = [&](glm::vec3 to_sun, bool air) {
        Frame frame = sky_frame(eye, wall, to_sun, 130000.0F);
        frame.camera.exposure = exposure_from_ev100(16.0F);
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        if (!air) {
            frame.camera.effects.atmosphere.reset();
            frame.atmosphere.reset();
        }
        frame.items.push_back({mesh(cuboid({0.2F, 4.0F, 4.0F})), solid({1, 1, 1, 1}),
                               glm::translate(glm::mat4(1), wall)});
        return probe(frame, wall + glm::vec3(0.1F, 0, 0));
    };
    expect_the_air_dims_a_low_sun(lit, 20);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ViewPassesTest, TheAirDimsAndReddensALowSunInTheHazeAndThePlanetHidesASetSun) {
    // Haze around a camera looking at a dark wall 15 m away, against a sun just behind the wall.
    const glm::vec3 eye{0, 2, 0};
    const glm::vec3 wall{15, 2, 0};
    // What the haze adds to the wall's pixel, with the planet's air or without it.
    auto haze = [&](glm::vec3 to_sun, bool air) {
        Frame frame = sky_frame(eye, wall, to_sun, 130000.0F);
        frame.camera.exposure = exposure_from_ev100(14.5F);
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        frame.directional_lights[0].volumetric = true;
        if (!air) {
            frame.camera.effects.atmosphere.reset();
            frame.atmosphere.reset();
        }
        frame.items.push_back({mesh(cuboid({0.2F, 8.0F, 8.0F})), solid({0, 0, 0, 1}),
                               glm::translate(glm::mat4(1), wall)});
        frame.fog_volumes.push_back(
            {FogVolume{},
             glm::inverse(glm::scale(glm::translate(glm::mat4(1), eye), glm::vec3(40.0F)))});
        const Rgb clear = probe(frame, wall - glm::vec3(0.1F, 0, 0));
        frame.camera.effects.volumetric_fog = VolumetricFog{.ambient_intensity = 0.0F};
        const Rgb foggy = probe(frame, wall - glm::vec3(0.1F, 0, 0));
        return Rgb{foggy.r - clear.r, foggy.g - clear.g, foggy.b - clear.b};
    };
    expect_the_air_dims_a_low_sun(haze, 10);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// Which of the atmosphere's tables and the sky probe a presented frame drew: each is timed only
// when drawn.
struct SkyDrawn {
    bool transmittance = false;
    bool sky_view = false;
    bool aerial_view = false;
    bool probe = false;
    friend bool operator==(const SkyDrawn&, const SkyDrawn&) = default;
    friend void PrintTo(const SkyDrawn& d, std::ostream* os) {
        *os << "transmittance " << d.transmittance << ", sky view " << d.sky_view
            << ", aerial view " << d.aerial_view << ", probe " << d.probe;
    }
};

TEST_F(ViewPassesTest, TheSkyTablesAndProbeAreDrawnAgainOnlyWhenWhatTheyShowMoved) {
    Frame frame = sky_frame({0, 2, 0}, {0, 2, -100}, glm::vec3(0, 0.5F, -0.866F), 100000.0F);
    frame.camera.effects.environment_map = AtmosphereEnvironmentMap{.size = 32};
    auto drawn = [&] {
        renderer->render(frame);
        renderer->present();
        SkyDrawn d;
        for (const PassTime& pass : renderer->pass_times(true)) {
            d.transmittance |= pass.name == "transmittance tables";
            d.sky_view |= pass.name == "sky-view table";
            d.aerial_view |= pass.name == "aerial-view table";
            d.probe |= pass.name == "sky probe";
        }
        return d;
    };
    auto turn_sun = [&](float degrees) {
        DirectionalLight& sun = frame.directional_lights[0];
        sun.direction = glm::vec3(glm::rotate(glm::mat4(1), glm::radians(degrees), {1, 0, 0}) *
                                  glm::vec4(sun.direction, 0));
    };
    auto move_camera = [&](glm::vec3 by) {
        frame.camera.view = glm::translate(frame.camera.view, -by);
    };
    auto turn_camera = [&](float degrees) {
        frame.camera.view =
            glm::rotate(glm::mat4(1), glm::radians(degrees), {0, 1, 0}) * frame.camera.view;
    };
    EXPECT_EQ(drawn(), (SkyDrawn{true, true, true, true})) << "the first frame draws them all";
    struct Case {
        const char* what;
        std::function<void()> change;
        SkyDrawn expected;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, {}},
        {"the sun turned a tenth of a degree", [&] { turn_sun(0.1F); }, {}},
        {"the camera walked 10 m",
         [&] {
             move_camera({10, 0, 3});
         },
         {}},
        {"the sun turned another half degree", [&] { turn_sun(0.5F); }, {false, true, true, true}},
        {"the camera turned 5 degrees", [&] { turn_camera(5.0F); }, {false, false, true, false}},
        {"the camera climbed 40 m",
         [&] {
             move_camera({0, 40, 0});
         },
         {false, true, true, true}},
        {"the exposure changed", [&] { frame.camera.exposure *= 2.0F; }, {}},
        {"the planet's ground darkened",
         [&] { frame.atmosphere->ground_albedo = glm::vec3(0.1F); },
         {true, true, true, true}},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(drawn(), c.expected) << c.what;
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ViewPassesTest, TwoCustomPassesComposeInOrder) {
    Frame frame = facing();
    frame.items.push_back({mesh(plane(4)), unlit({1, 1, 1, 1}), upright});
    const CustomPass halve{"halve",
                           "vec4 pass_color(vec2 uv) { vec4 c = pass_source(uv);"
                           " return vec4(c.rgb * u_values[0].x, c.a); }",
                           {glm::vec4(0.5F)}};
    const CustomPass add{"add",
                         "vec4 pass_color(vec2 uv) { vec4 c = pass_source(uv);"
                         " return vec4(c.rgb + u_values[0].rgb * c.a, c.a); }",
                         {glm::vec4(0.25F)}};
    frame.camera.effects.custom_passes = {halve, add};
    // 1 * 0.5 + 0.25 = 0.75 linear is 225 in sRGB; the other order gives 0.625 (206).
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {225, 225, 225}, 2));
    frame.camera.effects.custom_passes = {add, halve};
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {206, 206, 206}, 2));
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

TEST_F(ViewPassesTest, ACustomPassSeesDepthAndNormals) {
    Frame frame = facing();
    frame.items.push_back({mesh(plane(4)), unlit({1, 1, 1, 1}), upright});
    // Red: depth in metres / 10; green: the normal's z; blue stays 0.
    frame.camera.effects.custom_passes = {
        {"probe",
         "vec4 pass_color(vec2 uv) { return vec4(pass_depth(uv) / 10.0,"
         " pass_normal(uv).z, 0.0, 1.0); }",
         {}}};
    const Rgb c = probe(frame, {0, 0, 0});
    // 0.5 linear is 188 in sRGB.
    EXPECT_TRUE(near(c, {188, 255, 0}, 3)) << ::testing::PrintToString(c);
}

TEST_F(ViewPassesTest, ACustomPassSeesTheWindowDepthAndTheProjection) {
    // Also multisampled, in each way of shading: the depth it sees is the picture's.
    for (const std::optional<SampleShading> shading :
         {std::optional<SampleShading>{}, std::optional(multisample_shadings[0]),
          std::optional(multisample_shadings[1])}) {
        SCOPED_TRACE(shading ? name_of(*shading) : "one sample");
        if (shading) {
            open_renderer({.shadow_map_size = 1024, .sample_shading = *shading});
        }
        Frame frame = facing();
        if (shading) {
            frame.camera.effects.msaa = Msaa{.samples = 4};
        }
        frame.items.push_back({mesh(plane(2)), unlit({1, 1, 1, 1}), upright});
        // Red: the window depth turned back into metres through the projection, / 10 (0.5 on
        // the plane 5 m away); green: 1 where nothing is drawn (depth exactly 1), also from a
        // pixel coordinate far outside the picture, which is clamped into it.
        frame.camera.effects.custom_passes = {
            {"probe",
             "vec4 pass_color(vec2 uv) {"
             "  float z = pass_window_depth(ivec2(gl_FragCoord.xy)) * 2.0 - 1.0;"
             "  float metres = u_projection[3][2] / (z + u_projection[2][2]);"
             "  float open = pass_window_depth(ivec2(-100000, 0)) == 1.0 ? 1.0 : 0.0;"
             "  return vec4(metres / 10.0, open, 0.0, 1.0); }",
             {},
             false}};
        EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {188, 255, 0}, 3));
        EXPECT_TRUE(errors.empty()) << errors.front().message;
    }
}

TEST_F(ViewPassesTest, ABrokenCustomPassIsReportedOnceAndThePictureStays) {
    Frame frame = facing();
    frame.items.push_back({mesh(plane(4)), unlit({1, 1, 1, 1}), upright});
    frame.camera.effects.custom_passes = {{"broken", "vec4 pass_color(vec2 uv) { nonsense; }", {}}};
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].kind, RenderErrorKind::Validation);
    EXPECT_NE(errors[0].message.find("\"broken\""), std::string::npos) << errors[0].message;
}

}  // namespace
}  // namespace engine::render
