/*
 * Checks the mip builder on small images made in memory, without an app or files. Expected bytes
 * are worked out by hand and read at fixed offsets, which relies on the levels lying one after
 * another, largest first. The tests cover chain sizes, filtering weights, colour space, sampler
 * settings and the cases in which the image must stay as it was. One test also passes the result
 * through the renderer's conversion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <engine/mesh/image.hpp>
#include <engine/render/mesh_conversion.hpp>

#include "kovali/city/generate_mips.hpp"

namespace {

using engine::mesh::AddressMode;
using engine::mesh::Filter;
using engine::mesh::Image;
using engine::mesh::PixelFormat;
using kovali::city_textures::generate_mips;

// Every byte is 90, alpha included, so averaging must give 90 again in both colour modes.
Image grey_image(std::uint32_t width, std::uint32_t height, PixelFormat format) {
    Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 90)};
    image.format = format;
    return image;
}

TEST(GenerateMips, ChainSizes) {
    struct Case {
        std::uint32_t width, height, levels;
        std::size_t bytes;
    };
    // A byte count of 0 means that the size is not compared. 3 x 7 goes to 1 x 3 and 1 x 1; 2048 x
    // 512 has 12 levels because its longer side is 2^11.
    const Case cases[] = {
        {1, 1, 1, 4},           {4, 4, 3, 64 + 16 + 4}, {5, 1, 3, 20 + 8 + 4},
        {3, 7, 3, 84 + 12 + 4}, {2048, 512, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Image image = grey_image(c.width, c.height, PixelFormat::Rgba8Srgb);
        const auto built = generate_mips(image);
        ASSERT_TRUE(built.has_value()) << built.error();
        EXPECT_TRUE(*built);
        EXPECT_EQ(image.mip_levels, c.levels);
        if (c.bytes != 0) {
            EXPECT_EQ(image.rgba.size(), c.bytes);
        }
        // Shows that the memory was reserved once for the exact total and never grew.
        EXPECT_EQ(image.rgba.capacity(), image.rgba.size());
        // A flat grey stays the same grey on every level.
        EXPECT_EQ(image.rgba.back(), 90);
    }
}

TEST(GenerateMips, OddSidesWeighTheStraddlingTexel) {
    // Linear 5 x 1: 2 x 1 weighs columns 1, 1, 0.5 and 0.5, 1, 1.
    Image image{5, 1, {}};
    image.format = PixelFormat::Rgba8Unorm;
    for (std::uint8_t v : {0, 50, 100, 150, 200}) {
        image.rgba.insert(image.rgba.end(), {v, v, v, 255});
    }
    ASSERT_TRUE(generate_mips(image).value());
    // The levels take 20, 8 and 4 bytes, so level 1 starts at offset 20 and level 2 at 28.
    ASSERT_EQ(image.rgba.size(), 32U);
    EXPECT_EQ(image.rgba[20], 40);   // (0 + 50 + 0.5 x 100) / 2.5
    EXPECT_EQ(image.rgba[24], 160);  // (0.5 x 100 + 150 + 200) / 2.5
    // (40 + 160) / 2, taken from the stored bytes of level 1.
    EXPECT_EQ(image.rgba[28], 100);
    EXPECT_EQ(image.rgba[31], 255);
}

TEST(GenerateMips, SrgbAveragesLinearLightAndAlphaStaysLinear) {
    struct Case {
        PixelFormat format;
        std::uint8_t grey;
    };
    for (const Case c : {Case{PixelFormat::Rgba8Srgb, 188}, Case{PixelFormat::Rgba8Unorm, 128}}) {
        // Two black transparent and two white opaque texels: every channel averages to 0.5 in
        // linear terms. That encodes to 188 through the sRGB curve and to 128 without it, and
        // alpha is 128 in both modes.
        Image image{2, 2, {0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0}};
        image.format = c.format;
        ASSERT_TRUE(generate_mips(image).value());
        ASSERT_EQ(image.rgba.size(), 20U);
        // Level 0 fills bytes 0 to 15, so the single texel of level 1 begins at 16.
        EXPECT_EQ(image.rgba[16], c.grey);
        EXPECT_EQ(image.rgba[18], c.grey);
        EXPECT_EQ(image.rgba[19], 128);
    }
}

TEST(GenerateMips, SamplerTurnsTrilinearAndKeepsAddressModes) {
    // A 1 x 1 image is already a full chain: no pixels are added, yet the call reports true and
    // sets the sampler.
    Image plain = grey_image(1, 1, PixelFormat::Rgba8Srgb);
    ASSERT_TRUE(generate_mips(plain).value());
    EXPECT_EQ(plain.mip_levels, 1U);
    ASSERT_TRUE(plain.sampler.has_value());
    EXPECT_EQ(plain.sampler->min_filter, Filter::Linear);
    EXPECT_EQ(plain.sampler->mipmap_filter, Filter::Linear);
    EXPECT_EQ(plain.sampler->anisotropy_clamp, 8);
    EXPECT_EQ(plain.sampler->lod_min_clamp, 0.0f);
    EXPECT_EQ(plain.sampler->lod_max_clamp, 32.0f);
    // Unset address modes leave the choice to the texture reference.
    EXPECT_FALSE(plain.sampler->address_u.has_value());
    EXPECT_FALSE(plain.sampler->address_v.has_value());

    Image own = grey_image(4, 4, PixelFormat::Rgba8Srgb);
    engine::mesh::SamplerOverride clamp;
    clamp.address_u = AddressMode::ClampToEdge;
    // Nearest has to give way to Linear, while the address mode and the LOD clamp set here must
    // survive.
    clamp.min_filter = Filter::Nearest;
    clamp.lod_max_clamp = 3.0f;
    own.sampler = clamp;
    ASSERT_TRUE(generate_mips(own).value());
    EXPECT_EQ(own.sampler->address_u, AddressMode::ClampToEdge);
    EXPECT_EQ(own.sampler->min_filter, Filter::Linear);
    EXPECT_EQ(own.sampler->lod_max_clamp, 3.0f);
}

TEST(GenerateMips, TilingTextureStillRepeatsOnTheGpu) {
    // A city texture without a sampler of its own, on a material whose glTF sampler repeats.
    Image image = grey_image(64, 64, PixelFormat::Rgba8Srgb);
    ASSERT_TRUE(generate_mips(image).value());
    engine::mesh::ImageSampler reference;  // glTF's default: repeat
    const auto data = engine::render::to_image_data(image, reference, true);
    EXPECT_EQ(data.sampler.address_u, engine::render::AddressMode::Repeat);
    EXPECT_EQ(data.sampler.address_v, engine::render::AddressMode::Repeat);
    EXPECT_EQ(data.sampler.mipmap_filter, engine::render::Filter::Linear);
    // 64 halves six times to reach 1, which makes 7 levels.
    ASSERT_EQ(data.levels.size(), 7U);
    EXPECT_EQ(data.levels.back().width, 1U);
}

TEST(GenerateMips, ExistingChainIsLeftAlone) {
    // Three bytes do not fit 4 x 4, so this would be refused if sizes were checked first. Getting
    // false shows that the level count is looked at before them.
    Image image{4, 4, {1, 2, 3}};
    image.mip_levels = 2;
    const auto result = generate_mips(image);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_EQ(image.rgba.size(), 3U);
    EXPECT_FALSE(image.sampler.has_value());
}

TEST(GenerateMips, RefusalsLeaveTheImageUnchanged) {
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
        const char* message;
    };
    const Case cases[] = {
        {0, 4, 0, "expected a nonempty single-layer 2D texture"},
        {4, 0, 0, "expected a nonempty single-layer 2D texture"},
        {1U << 31, 1U << 31, 0, "texture dimensions overflow"},
        {4, 4, 63, "base-level byte length does not match RGBA8 dimensions"},
        {4, 4, 0, "base-level byte length does not match RGBA8 dimensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bytes);
        Image image{c.width, c.height, std::vector<std::uint8_t>(c.bytes, 7)};
        const auto result = generate_mips(image);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.message);
        // Size, level count and sampler together show that the refusal came before any change.
        EXPECT_EQ(image.rgba.size(), c.bytes);
        EXPECT_EQ(image.mip_levels, 1U);
        EXPECT_FALSE(image.sampler.has_value());
    }
}

}  // namespace
