// The light the sky probe gives a surface: the probe's top level read towards the surface's
// normal with seamless cube filtering, so that a slanted surface takes the light of the faces it
// leans to in proportion to how far it leans.

#include <cmath>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/light_units.hpp>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

class SkyLightTest : public RenderTest {};

// Seen by `camera`, shown untone-mapped, lit by a sun shining along `sun` through the air and by
// the sky probe the air gives, with no ambient light.
Frame under_the_sky(Camera camera, glm::vec3 sun) {
    Frame frame;
    frame.camera = camera;
    frame.camera.far_plane = 20000.0F;
    frame.camera.exposure = exposure_from_ev100(11.0F);
    frame.camera.tonemapping = Tonemapping::None;
    frame.camera.effects.atmosphere = AtmosphereSettings{};
    frame.camera.effects.atmosphere->sky_view_size = {100, 50};
    frame.camera.effects.atmosphere->aerial_view_size = {16, 16, 16};
    frame.camera.effects.environment_map = AtmosphereEnvironmentMap{.size = 32};
    frame.atmosphere = Atmosphere{};
    frame.ambient.brightness = 0.0F;
    frame.directional_lights.push_back({.direction = sun, .illuminance = 100000.0F});
    return frame;
}

float linear(int srgb) {
    const float c = static_cast<float>(srgb) / 255.0F;
    return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

glm::vec3 linear(Rgb c) {
    return {linear(c.r), linear(c.g), linear(c.b)};
}

Rgb encoded(glm::vec3 c) {
    auto channel = [](float v) {
        v = std::clamp(v, 0.0F, 1.0F);
        v = v <= 0.0031308F ? v * 12.92F : 1.055F * std::pow(v, 1.0F / 2.4F) - 0.055F;
        return static_cast<int>(std::lround(v * 255.0F));
    };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// A square facing `normal` at `centre`.
glm::mat4 facing_towards(glm::vec3 centre, glm::vec3 normal) {
    const glm::vec3 n = glm::normalize(normal);
    const glm::vec3 t = glm::normalize(
        glm::cross(n, std::abs(n.y) > 0.9F ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0)));
    glm::mat4 m(1.0F);
    m[0] = glm::vec4(t, 0);
    m[1] = glm::vec4(n, 0);
    m[2] = glm::vec4(glm::cross(t, n), 0);
    m[3] = glm::vec4(centre, 1);
    return m;
}

// What a seamless read of a cube of one texel a face gives towards d, from the light of the
// three faces d points into (x, y and z by its signs): the face of d's largest axis blended
// towards each other face by half of d's lean to it, the corner standing for the three faces'
// mean.
glm::vec3 seamless_top(glm::vec3 d, const glm::vec3 faces[3]) {
    const glm::vec3 a = glm::abs(d);
    const int major = a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
    const int s = major == 0 ? 1 : 0;
    const int t = major == 2 ? 1 : 2;
    const float ls = a[s] / (2.0F * a[major]);
    const float lt = a[t] / (2.0F * a[major]);
    const glm::vec3 corner = (faces[major] + faces[s] + faces[t]) / 3.0F;
    return glm::mix(glm::mix(faces[major], faces[s], ls), glm::mix(faces[t], corner, ls), lt);
}

TEST_F(SkyLightTest, ASlantedSurfaceTakesTheSkyLightOfTheFacesItLeansTo) {
    // A low sun on the far side of -x lights the air; the squares face away from it (x >= 0,
    // y <= 0), so that the sky probe alone lights them.
    const glm::vec3 centre{0, 10, 0};
    const glm::vec3 towards_camera = glm::normalize(glm::vec3(1, -1, 1));
    Frame frame = under_the_sky(looking(centre + towards_camera * 11.0F, centre),
                                glm::normalize(glm::vec3(1, -0.2F, 0)));
    StandardMaterial matte;
    matte.base_color = {0.8F, 0.8F, 0.8F, 1};
    matte.perceptual_roughness = 1.0F;
    // No specular reflection: only the diffuse light is seen.
    matte.reflectance = 0.0F;
    const MaterialHandle m = renderer->add_material(matte);
    const MeshHandle square = mesh(plane(1.6F));

    // The three faces' own light first, then squares leaning across one edge and a corner.
    const std::vector<glm::vec3> normals = {
        {1, 0, 0},    {0, -1, 0},       {0, 0, 1},        {1, -0.577F, 0},  {0.577F, -1, 0},
        {1, 0, 0.5F}, {1, -0.6F, 0.8F}, {0.5F, -0.7F, 1}, {0.9F, -1, 0.3F},
    };
    const glm::vec3 right = glm::normalize(glm::cross(-towards_camera, glm::vec3(0, 1, 0)));
    const glm::vec3 up = glm::cross(right, -towards_camera);
    std::vector<glm::vec3> centres;
    for (std::size_t i = 0; i < normals.size(); ++i) {
        const float column = static_cast<float>(i % 3) - 1.0F;
        const float row = 1.0F - static_cast<float>(i / 3);
        centres.push_back(centre + (right * column + up * row) * 2.1F);
        frame.items.push_back({square, m, facing_towards(centres.back(), normals[i])});
    }
    (void)draw(frame);
    const Image image = draw(frame);
    std::vector<Rgb> seen;
    for (const glm::vec3& c : centres) {
        const glm::uvec2 at = project(frame.camera, c);
        seen.push_back(pixel_at(image, at.x, at.y));
    }
    const glm::vec3 faces[3] = {linear(seen[0]), linear(seen[1]), linear(seen[2])};
    // The faces must differ for the blends to show: ground below, sky beside.
    ASSERT_GT(faces[0].b, faces[1].b * 1.5F) << ::testing::PrintToString(seen);
    ASSERT_LT(seen[0].b, 250) << "too bright to measure";
    for (std::size_t i = 3; i < normals.size(); ++i) {
        const Rgb expected = encoded(seamless_top(normals[i], faces));
        EXPECT_TRUE(near(seen[i], expected, 2))
            << "normal " << normals[i].x << ", " << normals[i].y << ", " << normals[i].z
            << ": seen " << ::testing::PrintToString(seen[i]) << ", expected "
            << ::testing::PrintToString(expected);
    }
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// Each face of the probe lights the surfaces that face its way: under a low sun on the -x, +z
// side, a square facing up is bluer than one facing down, and one facing the sun's side brighter
// than one facing away, on both level axes.
TEST_F(SkyLightTest, EachFaceOfTheSkyLightsTheSurfacesThatFaceItsWay) {
    const glm::vec3 centre{0, 10, 0};
    const glm::vec3 to_sun = glm::normalize(glm::vec3(-0.7F, 0.15F, 0.7F));
    auto lit = [&](glm::vec3 normal) {
        const glm::vec3 up = std::abs(normal.y) > 0.5F ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        Frame frame = under_the_sky(looking(centre + normal * 4.0F, centre, up), -to_sun);
        StandardMaterial matte;
        matte.base_color = {0.8F, 0.8F, 0.8F, 1};
        matte.perceptual_roughness = 1.0F;
        matte.reflectance = 0.0F;
        // A dark light of its own in the sun's place: the sun lights the air, not the square.
        matte.has_own_light = true;
        frame.items.push_back(
            {mesh(plane(1.6F)), renderer->add_material(matte), facing_towards(centre, normal)});
        (void)draw(frame);
        return linear(probe(frame, centre));
    };
    auto sum = [](glm::vec3 c) { return c.r + c.g + c.b; };
    const glm::vec3 up = lit({0, 1, 0});
    const glm::vec3 down = lit({0, -1, 0});
    EXPECT_GT(up.b, down.b * 1.5F) << up.b << " " << down.b;
    const glm::vec3 sun_x = lit({-1, 0, 0});
    const glm::vec3 away_x = lit({1, 0, 0});
    EXPECT_GT(sum(sun_x), sum(away_x) * 1.1F) << sum(sun_x) << " " << sum(away_x);
    const glm::vec3 sun_z = lit({0, 0, 1});
    const glm::vec3 away_z = lit({0, 0, -1});
    EXPECT_GT(sum(sun_z), sum(away_z) * 1.1F) << sum(sun_z) << " " << sum(away_z);
    EXPECT_TRUE(errors.empty()) << errors.front().message;
}

// The driver compiles each shader for the sampler state it is drawn under, cube filtering
// across faces among it: the sky probe's first frame, which makes the first cube map it reads so,
// must find that state already set, or whatever was compiled before it (the aerial volume's
// compute shader, the lit programs) is compiled once more in the frames after.
TEST_F(SkyLightTest, TheSkyProbesFirstFrameFindsItsCubeFilteringAlreadySet) {
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS)) << "before the first frame";
    Frame frame;
    frame.camera = looking({0, 2, 0}, {1, 2, 0});
    frame.camera.far_plane = 20000.0F;
    frame.camera.effects.atmosphere = AtmosphereSettings{};
    frame.camera.effects.atmosphere->sky_view_size = {100, 50};
    frame.camera.effects.atmosphere->aerial_view_size = {16, 16, 16};
    frame.camera.effects.environment_map = AtmosphereEnvironmentMap{.size = 32};
    frame.atmosphere = Atmosphere{};
    frame.directional_lights.push_back(
        {.direction = glm::normalize(glm::vec3(1, -0.5F, 0)), .illuminance = 100000.0F});
    frame.items.push_back({mesh(plane(1.6F)), solid({0.8F, 0.8F, 0.8F, 1.0F})});
    (void)draw(frame);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS)) << "after the sky probe's first frame";
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
