// The material model drawn: normal maps, vertex colours, occlusion, emissive textures, clear
// coat, cull modes, depth bias, cut-outs, additive alpha, exposure in EV100 and exponential fog.
#include <cmath>

#include <engine/render/light_units.hpp>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

// The linear value of an 8-bit sRGB channel.
float linear(int srgb) {
    // Undoes the sRGB encoding so that tests can compare amounts of light: 128 becomes about
    // 0.216, not 0.5. Values up to 10 take the straight segment near black.
    const float c = static_cast<float>(srgb) / 255.0F;
    return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

// Shared scene pieces for the material tests. The plane and the lack of ambient light are fixed
// here, so a test adds only the light or the material property it is about.
class MaterialModel : public RenderTest {
  protected:
    // A 1 x 1 texture of one linear colour.
    TextureHandle texel(glm::u8vec4 rgba, bool srgb = false) {
        ImageData data;
        // Linear by default, because normals, roughness and occlusion are plain numbers that an
        // sRGB decode would bend. Channels of 0 or 255 read the same either way.
        data.srgb = srgb;
        data.levels.push_back({1, 1, {rgba.r, rgba.g, rgba.b, rgba.a}});
        auto made = renderer->add_image(data);
        EXPECT_TRUE(made) << made.error();
        // EXPECT_TRUE does not stop the test, so a failed upload goes on with an empty handle
        // rather than dereferencing a missing result.
        return made ? *made : TextureHandle{};
    }
    // A frame looking at a 4 m plane facing the camera (+Z) at the origin, no ambient light.
    Frame facing_plane(MaterialHandle material) {
        Frame frame;
        frame.camera = looking({0, 0, 5}, {0, 0, 0});
        // Without tone mapping a pixel is just the sRGB encoding of the lit colour, which linear()
        // can turn back into the computed value.
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        frame.items.push_back({mesh(plane(4)), material, upright});
        return frame;
    }
    // The plane mesh lies flat facing +Y; a quarter turn about X takes +Y to +Z, towards the
    // camera.
    const glm::mat4 upright = glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0});
};

TEST_F(MaterialModel, ANormalMapTurnsThePlaneTowardsOneOfTwoLights) {
    // Normals tilted towards +u (+X on the upright plane).
    const TextureHandle tilted = texel({230, 128, 200, 255});
    // Lights the plane at 45 degrees from the right (side 1) or the left (side -1) and sums the
    // three channels, so a result can reach 765. The light's direction is the way it travels,
    // hence the minus sign on side.
    auto brightness_from = [&](float side, bool mapped) {
        StandardMaterial m;
        m.perceptual_roughness = 1.0F;
        if (mapped) {
            m.normal_map_texture = tilted;
        }
        Frame frame = facing_plane(renderer->add_material(m));
        frame.directional_lights.push_back(
            {.direction = glm::normalize(glm::vec3(-side, 0, -1)), .illuminance = 1.5F});
        const Rgb c = probe(frame, {0, 0, 0});
        return c.r + c.g + c.b;
    };
    const int plain_left = brightness_from(-1.0F, false);
    const int plain_right = brightness_from(1.0F, false);
    // The unmapped normal lies midway between the two lights, so both must give the same sum. This
    // rules out a lopsided scene before the mapped results are compared.
    EXPECT_NEAR(plain_left, plain_right, 3);
    const int mapped_left = brightness_from(-1.0F, true);
    const int mapped_right = brightness_from(1.0F, true);
    // The texel decodes to a normal of about (0.82, 0, 0.58). Its cosine is about 0.99 with the
    // right light, against 0.71 unmapped, and negative with the left light, which therefore adds
    // nothing.
    EXPECT_GT(mapped_right, mapped_left + 60);
    EXPECT_GT(mapped_right, plain_right);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MaterialModel, VertexColoursTintTheBaseColour) {
    MeshData quad = plane(4);
    // One colour for each vertex, all of them the same, so interpolation across the quad cannot
    // change the probed value.
    quad.colors.assign(quad.positions.size(), glm::vec4(0, 0, 1, 1));
    StandardMaterial m;
    // Unlit shows the tinted base colour itself; this frame has no light that could reveal it
    // otherwise.
    m.unlit = true;
    Frame frame = facing_plane(renderer->add_material(m));
    frame.items[0].mesh = mesh(quad);
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {0, 0, 255}));
    // Meshes without colours stay white.
    frame.items[0].mesh = mesh(plane(4));
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
}

TEST_F(MaterialModel, OcclusionDarkensTheAmbientLightByItsStrength) {
    const TextureHandle dark = texel({0, 0, 0, 255});
    // The texture is black, meaning fully occluded, so the strength alone decides how much ambient
    // light is left: all of it at 0, none at 1.
    auto ambient_lit = [&](float strength) {
        StandardMaterial m;
        m.occlusion_texture = dark;
        m.occlusion_strength = strength;
        Frame frame = facing_plane(renderer->add_material(m));
        // Replaces the zero ambient light of facing_plane, the only light in this test. Occlusion
        // would have nothing to darken without it.
        frame.ambient = {glm::vec3(1.0F), 0.5F};
        return probe(frame, {0, 0, 0}).g;
    };
    EXPECT_GT(ambient_lit(0.0F), 150);
    EXPECT_LT(ambient_lit(1.0F), 5);
    const int half = ambient_lit(0.5F);
    EXPECT_GT(half, 60);
    // Together with the bound above, this shows that the strength blends gradually and does not
    // act as a switch.
    EXPECT_LT(half, ambient_lit(0.0F));
}

TEST_F(MaterialModel, AnEmissiveTextureScalesTheEmissiveColour) {
    // Unlit by anything else: only the emission shows, masked per channel by the texture.
    auto glow = [&](TextureHandle texture) {
        StandardMaterial m;
        // A black base colour in a frame without lights leaves the emission as the only source of
        // the pixel.
        m.base_color = {0, 0, 0, 1};
        m.emissive = {1, 1, 1};
        m.emissive_texture = texture;
        return probe(facing_plane(renderer->add_material(m)), {0, 0, 0});
    };
    // An empty handle means no texture, so the emissive colour must come through unmasked in every
    // channel.
    const Rgb plain = glow(TextureHandle{});
    EXPECT_GT(plain.r, 150);
    EXPECT_GT(plain.g, 150);
    const Rgb red = glow(texel({255, 0, 0, 255}));
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 5);
    EXPECT_LT(red.b, 5);
}

TEST_F(MaterialModel, MetallicRoughnessTextureScalesTheFactors) {
    // Green scales the roughness: a smoother surface concentrates the highlight of a light
    // reflected head-on, its centre gets brighter.
    auto centre = [&](glm::u8vec4 rgba) {
        StandardMaterial m;
        m.base_color = {0.1F, 0.1F, 0.1F, 1};
        // The texture multiplies this factor: green 100 gives 0.3 * 100 / 255, about 0.12, and
        // green 255 keeps 0.3. Blue is 0 in both texels, so the roughness is the only difference
        // between the two draws.
        m.perceptual_roughness = 0.3F;
        m.metallic_roughness_texture = texel(rgba);
        Frame frame = facing_plane(renderer->add_material(m));
        frame.directional_lights.push_back({.direction = {0, 0, -1}, .illuminance = 1.0F});
        return probe(frame, {0, 0, 0}).g;
    };
    EXPECT_GT(centre({0, 100, 0, 255}), centre({0, 255, 0, 255}) + 20);
}

TEST_F(MaterialModel, AClearCoatAddsItsOwnHighlight) {
    // Draws a sphere lit from the camera's side and probes the point nearest the camera. Normal,
    // view and light line up there, which is where a coat's highlight peaks.
    auto centre = [&](float clearcoat) {
        StandardMaterial m;
        m.base_color = {0.2F, 0.2F, 0.2F, 1};
        // The rough base spreads its own reflection wide, so the narrow highlight of the smoother
        // coat stands out against it.
        m.perceptual_roughness = 1.0F;
        m.clearcoat = clearcoat;
        m.clearcoat_perceptual_roughness = 0.2F;
        Frame frame;
        frame.camera = looking({0, 0, 5}, {0, 0, 0});
        frame.camera.tonemapping = Tonemapping::None;
        frame.ambient.brightness = 0.0F;
        frame.items.push_back({mesh(sphere(1.0F)), renderer->add_material(m)});
        frame.directional_lights.push_back({.direction = {0, 0, -1}, .illuminance = 1.0F});
        return probe(frame, {0, 0, 1});
    };
    const Rgb bare = centre(0.0F);
    const Rgb coated = centre(1.0F);
    EXPECT_GT(coated.g, bare.g + 40);
}

TEST_F(MaterialModel, CullModesChooseTheFacesDrawn) {
    // The last case pairs front culling with double_sided and expects both faces, so double_sided
    // has to win over the cull mode.
    struct Case {
        CullMode cull;
        bool double_sided;
        bool front_drawn;
        bool back_drawn;
    };
    for (const Case c :
         {Case{CullMode::Back, false, true, false}, Case{CullMode::Front, false, false, true},
          Case{CullMode::None, false, true, true}, Case{CullMode::Front, true, true, true}}) {
        StandardMaterial m;
        m.unlit = true;
        m.base_color = {1, 0, 0, 1};
        m.cull_mode = c.cull;
        m.double_sided = c.double_sided;
        Frame frame = facing_plane(renderer->add_material(m));
        // A culled face leaves the black clear colour, so red above 200 tells drawn from dropped.
        EXPECT_EQ(probe(frame, {0, 0, 0}).r > 200, c.front_drawn) << static_cast<int>(c.cull);
        // Seen from behind, the same plane shows its back face. looking() returns a fresh camera,
        // so the tone mapping has to be switched off again.
        frame.camera = looking({0, 0, -5}, {0, 0, 0});
        frame.camera.tonemapping = Tonemapping::None;
        EXPECT_EQ(probe(frame, {0, 0, 0}).r > 200, c.back_drawn) << static_cast<int>(c.cull);
    }
}

TEST_F(MaterialModel, DepthBiasWinsOverACoplanarSurface) {
    StandardMaterial under;
    under.unlit = true;
    under.base_color = {1, 0, 0, 1};
    // The decal copies the wall's material and changes only colour and bias, so nothing else can
    // decide which surface wins.
    StandardMaterial decal = under;
    decal.base_color = {0, 1, 0, 1};
    decal.depth_bias = 4.0F;
    Frame frame = facing_plane(renderer->add_material(under));
    // Drawn first, the decal would lose the equal depths without its bias.
    frame.items.insert(frame.items.begin(),
                       {mesh(plane(2)), renderer->add_material(decal), upright});
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {0, 255, 0}));
    // The decal reaches 1 m from the centre and the wall 2 m, so at 1.5 m the wall must still
    // show.
    EXPECT_TRUE(near(probe(frame, {1.5F, 1.5F, 0}), {255, 0, 0}));
}

TEST_F(MaterialModel, WhereACutOutDropsItsSurfaceTheOneBehindShows) {
    // The left half of a green plane in front of a red wall is dropped, by the alpha cut-off or
    // by the extension itself: the wall shows there, with multisampling and without.
    struct Case {
        const char* name;
        AlphaMode mode;
        const char* glsl;
    };
    StandardMaterial wall;
    wall.unlit = true;
    wall.base_color = {1, 0, 0, 1};
    const MaterialHandle wall_material = renderer->add_material(wall);
    for (const Case& c : {Case{"alpha cut-off", AlphaMode::Mask, R"(
void extend_surface(inout Surface s) {
    s.base_color.a = s.world_position.x < 0.0 ? 0.0 : 1.0;
})"},
                          Case{"extension", AlphaMode::Opaque, R"(
void extend_surface(inout Surface s) {
    if (s.world_position.x < 0.0) {
        discard;
    }
})"}}) {
        StandardMaterial cut;
        cut.unlit = true;
        cut.base_color = {0, 1, 0, 1};
        cut.alpha_mode = c.mode;
        // Only the Mask case uses the cut-off: its extension writes alpha 0 or 1, either side of
        // 0.5. The Opaque case drops its fragments with discard.
        cut.alpha_cutoff = 0.5F;
        cut.extension_glsl = c.glsl;
        const MaterialHandle cut_material = renderer->add_material(cut);
        for (const bool multisampled : {false, true}) {
            Frame frame = facing_plane(wall_material);
            // Half a metre in front of the wall, so the result does not hang on a depth tie
            // between the two.
            frame.items.push_back({mesh(plane(2)), cut_material,
                                   glm::translate(glm::mat4(1), {0, 0, 0.5F}) * upright});
            if (multisampled) {
                frame.camera.effects.msaa = Msaa{};
            }
            const Image image = draw(frame);
            auto at = [&](glm::vec3 p) {
                const glm::uvec2 px = project(frame.camera, p);
                return pixel_at(image, px.x, px.y);
            };
            // Seen through the gap, this point leads to the wall at x = -0.5 * 5 / 4.5, about
            // -0.56, well within its 2 m half-width. Both probes keep clear of the cut at x = 0,
            // where multisampling may blend the colours.
            EXPECT_TRUE(near(at({-0.5F, 0, 0.5F}), {255, 0, 0})) << c.name << " " << multisampled;
            EXPECT_TRUE(near(at({0.5F, 0, 0.5F}), {0, 255, 0})) << c.name << " " << multisampled;
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MaterialModel, AnAdditiveQuadBrightensWhatLiesBehindIt) {
    StandardMaterial wall;
    wall.unlit = true;
    wall.base_color = {0.2F, 0.2F, 0.2F, 1};
    StandardMaterial glow;
    glow.unlit = true;
    glow.base_color = {0.5F, 0.0F, 0.0F, 1.0F};
    glow.alpha_mode = AlphaMode::Add;
    Frame frame = facing_plane(renderer->add_material(wall));
    frame.items.push_back({mesh(plane(2)), renderer->add_material(glow),
                           glm::translate(glm::mat4(1), {0, 0, 0.5F}) * upright});
    const Image image = draw(frame);
    const glm::uvec2 inside = project(frame.camera, {0, 0, 0.5F});
    // The quad's edge at 1 m, half a metre nearer the camera, hides the wall only out to about
    // 1.11 m. A point at 1.7 m is therefore bare wall, still inside its 2 m half-width.
    const glm::uvec2 outside = project(frame.camera, {1.7F, 1.7F, 0});
    const Rgb behind = pixel_at(image, outside.x, outside.y);
    const Rgb lit = pixel_at(image, inside.x, inside.y);
    // Red adds up (0.2 + 0.5 linear), green and blue stay the wall's.
    EXPECT_NEAR(linear(lit.r), 0.7F, 0.03F);
    EXPECT_NEAR(lit.g, behind.g, 1);
    EXPECT_NEAR(lit.b, behind.b, 1);
    // In 8-bit sRGB, 0.2 linear is about 124 and 0.7 about 218, a step of some 94.
    EXPECT_GT(lit.r, behind.r + 80);
}

TEST_F(MaterialModel, ExposureOfEv100ZeroTakesInFourTimesTheLightOfTwo) {
    StandardMaterial m;
    m.perceptual_roughness = 1.0F;
    m.base_color = {0.5F, 0.5F, 0.5F, 1};
    Frame frame = facing_plane(renderer->add_material(m));
    frame.directional_lights.push_back({.direction = {0, 0, -1}, .illuminance = 2.0F});
    frame.camera.exposure = exposure_from_ev100(0.0F);
    // The ratio holds only for linear light, so both pixels are decoded before they are divided.
    const float bright = linear(probe(frame, {0, 0, 0}).g);
    frame.camera.exposure = exposure_from_ev100(2.0F);
    const float dark = linear(probe(frame, {0, 0, 0}).g);
    // A pixel clipped at white would make the ratio too small, so the bright exposure must stay
    // below full scale before the comparison means anything.
    ASSERT_LT(bright, 0.95F);
    // Each step of EV100 halves the exposure, so two steps make a factor of 2 * 2 = 4. The
    // tolerance leaves room for 8-bit rounding, which weighs most on the dark pixel.
    EXPECT_NEAR(bright / dark, 4.0F, 0.25F);
}

TEST_F(MaterialModel, ExponentialFogThickensWithDistance) {
    struct Case {
        FogFalloff falloff;
        // The share of fog at the plane. Distance times density is 5 * 0.2 = 1, and 1 squared is
        // still 1, so both exponential forms give 1 - e^-1, about 0.63. Linear fog is 5 / 10 of
        // the way from start to end.
        float expected;
    };
    // The plane is 5 m away; density 0.2 per metre.
    for (const Case c : {Case{FogFalloff::Exponential, 1.0F - std::exp(-1.0F)},
                         Case{FogFalloff::ExponentialSquared, 1.0F - std::exp(-1.0F)},
                         Case{FogFalloff::Linear, 0.5F}}) {
        StandardMaterial m;
        m.unlit = true;
        // A black unlit plane under white fog makes the linear pixel value equal to the fog's
        // share.
        m.base_color = {0, 0, 0, 1};
        Frame frame = facing_plane(renderer->add_material(m));
        frame.camera.fog = {.enabled = true,
                            .color = glm::vec3(1.0F),
                            .falloff = c.falloff,
                            .start = 0.0F,
                            .end = 10.0F,
                            .density = 0.2F};
        EXPECT_NEAR(linear(probe(frame, {0, 0, 0}).g), c.expected, 0.02F)
            << static_cast<int>(c.falloff);
    }
}

TEST_F(MaterialModel, AnExtensionsUniformsAndInputsChangeTheSurfaceBeforeLighting) {
    const std::string glsl = R"(
void extend_surface(inout Surface s) {
    // Left of the origin the mesh takes the material's first value, right its second.
    s.base_color.rgb = s.model[3].x < 0.0 ? extension.values[0].rgb : extension.values[1].rgb;
})";
    // Both materials use the same GLSL and differ only in their values, so a mix-up of values
    // between materials sharing a shader would show as a wrong colour.
    auto material = [&](glm::vec4 left, glm::vec4 right) {
        StandardMaterial m;
        m.unlit = true;
        m.extension_glsl = glsl;
        m.extension_values = {left, right};
        return renderer->add_material(m);
    };
    Frame frame;
    frame.camera = looking({0, 0, 6}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    const MeshHandle box = mesh(cuboid(glm::vec3(0.8F)));
    const MaterialHandle red_blue = material({1, 0, 0, 1}, {0, 0, 1, 1});
    const MaterialHandle green_white = material({0, 1, 0, 1}, {1, 1, 1, 1});
    // The shader reads the sign of the model matrix's translation, so each box takes a single
    // colour, and one material gives two colours depending on where its box stands.
    frame.items.push_back({box, red_blue, glm::translate(glm::mat4(1), {-1, 1, 0})});
    frame.items.push_back({box, red_blue, glm::translate(glm::mat4(1), {1, 1, 0})});
    frame.items.push_back({box, green_white, glm::translate(glm::mat4(1), {-1, -1, 0})});
    frame.items.push_back({box, green_white, glm::translate(glm::mat4(1), {1, -1, 0})});
    const Image image = draw(frame);
    auto at = [&](glm::vec3 p) {
        const glm::uvec2 px = project(frame.camera, p);
        return pixel_at(image, px.x, px.y);
    };
    // The boxes are 0.8 m wide, so z = 0.4 is the centre of the front face.
    EXPECT_TRUE(near(at({-1, 1, 0.4F}), {255, 0, 0}));
    EXPECT_TRUE(near(at({1, 1, 0.4F}), {0, 0, 255}));
    EXPECT_TRUE(near(at({-1, -1, 0.4F}), {0, 255, 0}));
    EXPECT_TRUE(near(at({1, -1, 0.4F}), {255, 255, 255}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(MaterialModel, AnExtensionCanChangeTheNormalAndTheLitColour) {
    const std::string glsl = R"(
void extend_surface(inout Surface s) { s.normal = vec3(0.0, 0.0, -1.0); }
vec4 extend_material(vec4 color, vec3 world_pos, vec2 uv) {
    return vec4(color.rgb + extension.values[0].rgb, color.a);
})";
    StandardMaterial m;
    m.perceptual_roughness = 1.0F;
    m.extension_glsl = glsl;
    m.extension_values = {{0, 0, 0.5F, 0}};
    Frame frame = facing_plane(renderer->add_material(m));
    // The light travels along -Z and the extension's normal points the same way, so their cosine
    // is negative and the light adds nothing, though the plane itself faces it.
    frame.directional_lights.push_back({.direction = {0, 0, -1}, .illuminance = 2.0F});
    // The normal turned away from the light leaves only the added blue.
    const Rgb c = probe(frame, {0, 0, 0});
    EXPECT_LT(c.r, 3);
    // Decoding gives back the 0.5 that was added, so extend_material works on linear colour,
    // before the sRGB encoding.
    EXPECT_NEAR(linear(c.b), 0.5F, 0.02F);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MaterialModel, AnExtensionCanSetTheReflectance) {
    // Under white ambient light a black dielectric shows only its reflectance: 0.16 r^2.
    auto lit = [&](float reflectance, const std::string& glsl) {
        StandardMaterial m;
        // Black removes the diffuse part of the ambient light, leaving only the reflection.
        m.base_color = {0, 0, 0, 1};
        m.perceptual_roughness = 1.0F;
        m.reflectance = reflectance;
        m.extension_glsl = glsl;
        Frame frame = facing_plane(renderer->add_material(m));
        frame.ambient.brightness = 1.0F;
        return linear(probe(frame, {0, 0, 0}).g);
    };
    const float plain = lit(1.0F, "");
    EXPECT_NEAR(plain, 0.16F, 0.02F);
    // The material's own 0.5 would give 0.16 * 0.25 = 0.04. Matching the 0.16 of a reflectance of
    // 1 shows that the extension's value replaced it.
    EXPECT_NEAR(lit(0.5F, "void extend_surface(inout Surface s) { s.reflectance = 1.0; }"), plain,
                0.01F);
    EXPECT_LT(lit(1.0F, "void extend_surface(inout Surface s) { s.reflectance = 0.0; }"), 0.01F);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MaterialModel, ABrokenExtensionIsReportedOnceNamingItsMaterial) {
    StandardMaterial broken;
    broken.name = "neon sign";
    broken.extension_glsl = "vec4 extend_material(vec4 c, vec3 p, vec2 uv) { return nope; }";
    StandardMaterial fine;
    fine.unlit = true;
    fine.base_color = {0, 1, 0, 1};
    Frame frame = facing_plane(renderer->add_material(fine));
    frame.items.push_back({mesh(cuboid(glm::vec3(0.5F))), renderer->add_material(broken),
                           glm::translate(glm::mat4(1), {0, 0, 1})});
    draw(frame);
    // probe() draws the frame a second time, so a single error after it means the failure was not
    // reported again. The point lies well outside the small broken box.
    const Rgb c = probe(frame, {1.5F, 1.5F, 0});
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].kind, RenderErrorKind::Validation);
    EXPECT_NE(errors[0].message.find("\"neon sign\""), std::string::npos) << errors[0].message;
    // The rest of the frame is drawn.
    EXPECT_TRUE(near(c, {0, 255, 0}));
}

// A toon material's own light (a studio key light) stands in for the sun: lit from the left,
// the sphere's left side is bright and its right side dark whichever side the sun is on.
TEST_F(MaterialModel, AnOwnLightFromTheLeftLightsTheLeftWhateverTheSun) {
    StandardMaterial toon;
    toon.perceptual_roughness = 1.0F;
    toon.has_own_light = true;
    toon.own_light_color = glm::vec3(2.0F);
    toon.own_light_towards = {-1, 0, 0};
    // Keeps the own light's colour and direction and clears only the flag, so the flag alone must
    // decide which light is used.
    StandardMaterial plain = toon;
    plain.has_own_light = false;
    const MaterialHandle toon_handle = renderer->add_material(toon);
    const MaterialHandle plain_handle = renderer->add_material(plain);
    // Both points lie close to the unit sphere's surface, turned 45 degrees to either side of the
    // camera. A light from one side reaches its own point and leaves the other facing away.
    const glm::vec3 left{-0.7F, 0, 0.7F};
    const glm::vec3 right{0.7F, 0, 0.7F};
    auto brightness = [](Rgb c) { return c.r + c.g + c.b; };
    // At -1 the sun travels along +X and so comes from the left, the same side as the own light;
    // at 1 it comes from the opposite side, where the two materials must differ.
    for (const float sun_from : {-1.0F, 1.0F}) {
        auto sphere_under_sun = [&](MaterialHandle material) {
            Frame frame;
            frame.camera = looking({0, 0, 5}, {0, 0, 0});
            frame.camera.tonemapping = Tonemapping::None;
            frame.ambient.brightness = 0.0F;
            frame.items.push_back({mesh(sphere(1.0F)), material});
            frame.directional_lights.push_back(
                {.direction = {-sun_from, 0, 0}, .illuminance = 2.0F});
            return frame;
        };
        const Frame toon_frame = sphere_under_sun(toon_handle);
        EXPECT_GT(brightness(probe(toon_frame, left)), 300) << "sun from " << sun_from;
        EXPECT_LT(brightness(probe(toon_frame, right)), 30) << "sun from " << sun_from;
        // The plain material follows the sun.
        const Frame plain_frame = sphere_under_sun(plain_handle);
        const glm::vec3 sunny = sun_from < 0 ? left : right;
        const glm::vec3 shaded = sun_from < 0 ? right : left;
        EXPECT_GT(brightness(probe(plain_frame, sunny)), 300) << "sun from " << sun_from;
        EXPECT_LT(brightness(probe(plain_frame, shaded)), 30) << "sun from " << sun_from;
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
