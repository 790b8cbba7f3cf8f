#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <stb_image.h>

#include "kovali/assetgen/world_files.hpp"

namespace {

namespace assetgen = kovali::assetgen;

// The rows and columns of a 500 x 500 overview picture that show anything but bare ground.
struct Drawn {
    int left = 500;
    int right = -1;
    int top = 500;
    int bottom = -1;
};

Drawn drawn(const assetgen::Bytes& png) {
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 3);
    Drawn d;
    if (pixels == nullptr)
        return d;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = pixels + (y * w + x) * 3;
            if (p[0] == 20 && p[1] == 30 && p[2] == 42)
                continue;  // the ground
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.top = std::min(d.top, y);
            d.bottom = std::max(d.bottom, y);
        }
    }
    stbi_image_free(pixels);
    return d;
}

const assetgen::Bytes& picture(const std::vector<assetgen::File>& files, std::string_view path) {
    for (const assetgen::File& file : files)
        if (file.path == path)
            return file.bytes;
    static const assetgen::Bytes none;
    return none;
}

// The city map spans a whole city's picture over its ground and a region's over its atlas
// bounds: the worlds' farthest modules reach the picture's edges, not a speck in its middle.
TEST(OverviewImages, TheWorldsFillTheirPictures) {
    const auto images = assetgen::overview_images();
    const Drawn demo = drawn(picture(images, "city/overview/demo.png"));
    EXPECT_GE(demo.bottom, 490) << "the far skyline (south of the street, -z) at the lower edge";
    EXPECT_LE(demo.top, 10) << "the main street up to the northern edge";
    EXPECT_LE(demo.left, 10) << "the cross streets and the skyline from edge to edge";
    EXPECT_GE(demo.right, 489);
    EXPECT_NEAR((demo.left + demo.right) / 2.0, 250.0, 3.0) << "centred on the spawn";

    const Drawn region = drawn(picture(images, "city/overview/demo-region.png"));
    EXPECT_LE(region.left, 5);
    EXPECT_GE(region.right, 494) << "the street runs through all sixteen chunks";
    EXPECT_NEAR((region.top + region.bottom) / 2.0, 250.0, 10.0) << "the street at z 128";
}

}  // namespace
