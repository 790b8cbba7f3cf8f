#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <engine/mesh/image.hpp>
#include <engine/mesh/standard_material.hpp>

namespace engine::mesh {
namespace {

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
    EXPECT_NEAR(c.b, 0.2140f, 1e-4);
    EXPECT_FLOAT_EQ(c.a, 0.25f);
}

}  // namespace
}  // namespace engine::mesh
