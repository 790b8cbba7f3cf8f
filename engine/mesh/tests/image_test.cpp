/*
 * Checks PNG decoding, the sRGB conversion and mip level sizes against values known beforehand.
 * The PNG bytes are encoded in memory from given pixels, so decoding has to return those same
 * pixels. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <engine/mesh/image.hpp>
#include <engine/mesh/standard_material.hpp>

namespace engine::mesh {
namespace {

// rgba must hold width * height * 4 bytes, because the rows are handed over packed, with a stride
// of width * 4.
std::vector<std::uint8_t> png(int width, int height, std::vector<std::uint8_t> rgba) {
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            auto* begin = static_cast<std::uint8_t*>(data);
            bytes->insert(bytes->end(), begin, begin + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

TEST(ImageDecoding, PngBecomesRgbaRows) {
    auto image = decode_image(png(2, 1, {255, 0, 0, 255, 0, 0, 255, 128}));
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 1u);
    // The blue pixel keeps its 255 at alpha 128, so decoding must not premultiply colour by alpha.
    EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(ImageDecoding, GarbageIsAnError) {
    std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_FALSE(decode_image(garbage).has_value());
    EXPECT_FALSE(decode_image({}).has_value());
}

TEST(Colours, SrgbIsConvertedToLinear) {
    glm::vec4 c = srgb(0.0f, 1.0f, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 1.0f);
    // ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.2140.
    EXPECT_NEAR(c.b, 0.2140f, 1e-4);
    EXPECT_FLOAT_EQ(c.a, 0.25f);
}

TEST(ImageLevels, EachSideHalvesDownToOne) {
    struct Case {
        std::uint32_t width, height, level, expected_width, expected_height;
    };
    // Sides halve rounding down and stop at 1: 5 becomes 2, then 1, and at level 10 2048 gives 2
    // while 512 is held at 1.
    const Case cases[] = {{4, 4, 0, 4, 4}, {4, 4, 2, 1, 1}, {5, 1, 1, 2, 1},      {5, 1, 2, 1, 1},
                          {5, 1, 9, 1, 1}, {7, 3, 1, 3, 1}, {2048, 512, 10, 2, 1}};
    for (const Case& c : cases) {
        const LevelSize size = level_size(c.width, c.height, c.level);
        EXPECT_EQ(size.width, c.expected_width) << c.width << "x" << c.height << " @" << c.level;
        EXPECT_EQ(size.height, c.expected_height) << c.width << "x" << c.height << " @" << c.level;
    }
    // A decoded image is one sRGB level without a sampler of its own.
    const Image image;
    EXPECT_EQ(image.format, PixelFormat::Rgba8Srgb);
    EXPECT_EQ(image.mip_levels, 1U);
    EXPECT_FALSE(image.sampler.has_value());
}

}  // namespace
}  // namespace engine::mesh
