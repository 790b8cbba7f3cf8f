// Imported meshes and images keep their data on the way to the renderer.
#include <gtest/gtest.h>

#include <engine/render/mesh_conversion.hpp>

namespace engine::render {
namespace {

// Checks that meshes, images and materials from engine::mesh reach the renderer's own types with
// their data intact. Each test fills a source object with values that differ from one another or
// from the defaults, converts it and compares field by field. Mesh conversion can fail and returns
// an error, while image conversion returns its result directly and hands a malformed mip chain on
// as one level. Material conversion gets its texture handles from a callback supplied by the
// caller.
TEST(MeshConversion, KeepsAttributesIndicesAndMorphTargets) {
    engine::mesh::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.normals.assign(3, glm::vec3(0, 0, 1));
    mesh.uv0 = {{0, 0}, {1, 0}, {0, 1}};
    mesh.joint_indices.assign(3, glm::uvec4(2, 0, 0, 0));
    mesh.joint_weights.assign(3, glm::vec4(1, 0, 0, 0));
    mesh.indices = {0, 1, 2};
    // One component for each vertex, so three values for the three positions.
    mesh.custom_attributes.push_back({"_HEAT", 1, {0.5F, 0.25F, 1.0F}});
    mesh.morph_targets.push_back({{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {}, {}});
    auto out = to_mesh_data(mesh);
    // Stops the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->positions, mesh.positions);
    EXPECT_EQ(out->uv0, mesh.uv0);
    EXPECT_EQ(out->joint_indices, mesh.joint_indices);
    EXPECT_EQ(out->indices, mesh.indices);
    ASSERT_EQ(out->custom_attributes.size(), 1U);
    EXPECT_EQ(out->custom_attributes[0].values, mesh.custom_attributes[0].values);
    ASSERT_EQ(out->morph_targets.size(), 1U);
    EXPECT_EQ(out->morph_targets[0].positions, mesh.morph_targets[0].positions);
}

// The topology is the only thing that sets this mesh apart from a plain one: without the refusal,
// its two points would be read as an incomplete triangle.
TEST(MeshConversion, RefusesTopologiesOtherThanTriangleLists) {
    engine::mesh::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}};
    mesh.topology = engine::mesh::PrimitiveTopology::LineList;
    EXPECT_FALSE(to_mesh_data(mesh));
}

TEST(ImageConversion, KeepsPixelsAndSampler) {
    // Two pixels of four bytes each, all different, so a swapped channel or pixel would show.
    engine::mesh::Image image{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    engine::mesh::ImageSampler sampler;
    sampler.mag_filter = engine::mesh::Filter::Nearest;
    sampler.address_v = engine::mesh::AddressMode::ClampToEdge;
    const ImageData out = to_image_data(image, sampler, false);
    ASSERT_EQ(out.levels.size(), 1U);
    EXPECT_EQ(out.levels[0].rgba, image.rgba);
    EXPECT_FALSE(out.srgb);
    EXPECT_EQ(out.sampler.mag_filter, Filter::Nearest);
    EXPECT_EQ(out.sampler.address_v, AddressMode::ClampToEdge);
    // Left unset on the source sampler, so this checks that the default carries over too.
    EXPECT_EQ(out.sampler.address_u, AddressMode::Repeat);
}

TEST(MaterialConversion, KeepsTheMaterialModelAndDecodesOnlyColourTexturesAsSrgb) {
    engine::mesh::StandardMaterial material;
    // The texture slots are optional; all five are filled so that the callback runs for each.
    material.base_color_texture.emplace();
    material.metallic_roughness_texture.emplace();
    material.normal_map_texture.emplace();
    material.occlusion_texture.emplace();
    material.emissive_texture.emplace();
    material.normal_scale = 0.5F;
    material.occlusion_strength = 0.25F;
    material.emissive_exposure_weight = 1.0F;
    material.clearcoat = 0.8F;
    material.clearcoat_perceptual_roughness = 0.1F;
    material.specular_transmission = 0.9F;
    material.ior = 1.33F;
    material.thickness = 0.02F;
    material.alpha_mode = engine::mesh::AlphaMode::Add;
    material.cull_mode = engine::mesh::CullMode::Front;
    material.depth_bias = 3.0F;
    material.opaque_render_method = engine::mesh::OpaqueRendererMethod::Deferred;
    material.extension_glsl = "void extend_surface(inout Surface s) {}";
    material.extension_values = {glm::vec4(1.0F, 2.0F, 3.0F, 0.0F)};
    std::vector<bool> srgb;
    const StandardMaterial out =
        to_standard_material(material, [&](const engine::mesh::TextureRef&, bool is_srgb) {
            // The handle is the number of the call, starting at 1. The ids below therefore show
            // both the order in which the slots are visited and that each slot keeps the handle
            // made for it.
            srgb.push_back(is_srgb);
            return TextureHandle{static_cast<std::uint32_t>(srgb.size())};
        });
    // Base colour and emissive are colours; the rest are data.
    EXPECT_EQ(srgb, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_EQ(out.base_color_texture.id, 1U);
    EXPECT_EQ(out.metallic_roughness_texture.id, 2U);
    EXPECT_EQ(out.normal_map_texture.id, 3U);
    EXPECT_EQ(out.occlusion_texture.id, 4U);
    EXPECT_EQ(out.emissive_texture.id, 5U);
    // Exact comparison is right here, because the numbers are copied and not computed.
    EXPECT_EQ(out.normal_scale, 0.5F);
    EXPECT_EQ(out.occlusion_strength, 0.25F);
    EXPECT_EQ(out.emissive_exposure_weight, 1.0F);
    EXPECT_EQ(out.clearcoat, 0.8F);
    EXPECT_EQ(out.clearcoat_perceptual_roughness, 0.1F);
    EXPECT_EQ(out.specular_transmission, 0.9F);
    EXPECT_EQ(out.ior, 1.33F);
    EXPECT_EQ(out.thickness, 0.02F);
    EXPECT_EQ(out.alpha_mode, AlphaMode::Add);
    EXPECT_EQ(out.cull_mode, CullMode::Front);
    EXPECT_EQ(out.depth_bias, 3.0F);
    EXPECT_EQ(out.opaque_render_method, OpaqueRendererMethod::Deferred);
    EXPECT_EQ(out.extension_glsl, material.extension_glsl);
    EXPECT_EQ(out.extension_values, material.extension_values);
}

TEST(ImageConversion, SplitsACpuChainIntoLevels) {
    // 4 x 2, 2 x 1 and 1 x 1: 32 + 8 + 4 bytes, mip-major.
    engine::mesh::Image image{4, 2, {}};
    // Each byte holds its own offset, so a level's first byte tells where it was cut: level 1
    // starts at 32 and level 2 at 32 + 8 = 40.
    for (std::uint8_t i = 0; i < 44; ++i) {
        image.rgba.push_back(i);
    }
    image.mip_levels = 3;
    const ImageData out = to_image_data(image, {}, true);
    ASSERT_EQ(out.levels.size(), 3U);
    EXPECT_EQ(out.levels[1].width, 2U);
    EXPECT_EQ(out.levels[1].height, 1U);
    EXPECT_EQ(out.levels[1].rgba.front(), 32);
    EXPECT_EQ(out.levels[2].width, 1U);
    EXPECT_EQ(out.levels[2].rgba, (std::vector<std::uint8_t>{40, 41, 42, 43}));

    // A chain whose bytes do not add up is passed on whole, for the renderer to refuse.
    image.rgba.pop_back();
    // With 43 bytes instead of 44 nothing is split, although mip_levels still says 3.
    EXPECT_EQ(to_image_data(image, {}, true).levels.size(), 1U);
}

// The image's own sampler decides both filters, even the one it leaves at its default: the result
// is Linear although the reference asks for Nearest. Address modes are taken one by one: v is set
// on the image and wins over ClampToEdge, while u is unset and falls back to the reference's
// Repeat.
TEST(ImageConversion, ImageSamplerOverridesFiltersButKeepsUnsetAddressModes) {
    engine::mesh::Image image{1, 1, {1, 2, 3, 4}};
    engine::mesh::SamplerOverride own;
    own.mag_filter = engine::mesh::Filter::Nearest;
    own.address_v = engine::mesh::AddressMode::MirroredRepeat;
    image.sampler = own;
    engine::mesh::ImageSampler reference;
    reference.address_u = engine::mesh::AddressMode::Repeat;
    reference.address_v = engine::mesh::AddressMode::ClampToEdge;
    reference.min_filter = engine::mesh::Filter::Nearest;
    const ImageData out = to_image_data(image, reference, true);
    EXPECT_EQ(out.sampler.mag_filter, Filter::Nearest);
    EXPECT_EQ(out.sampler.min_filter, Filter::Linear);
    EXPECT_EQ(out.sampler.address_u, AddressMode::Repeat);
    EXPECT_EQ(out.sampler.address_v, AddressMode::MirroredRepeat);
}

}  // namespace
}  // namespace engine::render
