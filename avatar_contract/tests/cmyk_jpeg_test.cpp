// A large CMYK JPEG comes out of preparation as an RGB PNG of the same colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <stb_image.h>

#include "avatar_builder.hpp"
#include "kovali/avatar_contract/prepare.hpp"

namespace kovali::avatar_contract {
namespace {

using avatar_testing::Bytes;
using avatar_testing::Json;

// One colour, written as Adobe-style CMYK (libjpeg adds the Adobe marker).
Bytes cmyk_jpeg(int width, int height, const std::uint8_t (&ink)[4]) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler must be in place before the compressor is created, because creation can
    // already report errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and stores its address
    // and length here; both are final only after the finish call.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that has to be set first, and the quality
    // afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    // The image has one colour, so a single row is filled once and written for every scanline.
    for (int x = 0; x < width; ++x)
        std::copy(ink, ink + 4, &row[x * 4]);
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    // libjpeg's memory destination uses malloc and leaves the buffer to the caller, hence free
    // once the bytes are copied.
    std::free(buffer);
    return out;
}

TEST(Prepare, ConvertsCmykToRgb) {
    auto avatar = avatar_testing::minimal_avatar();
    const std::uint8_t ink[4] = {255, 128, 0, 255};  // inverted inks: orange
    // Only the width exceeds 2048, which is enough to force re-encoding, and 8 rows keep the test
    // small.
    avatar.add_image(cmyk_jpeg(4000, 8, ink), "image/jpeg");
    const auto prepared = prepare(avatar.glb());
    ASSERT_TRUE(prepared) << prepared.error();

    const Json document = avatar_testing::document_of(prepared->glb);
    const Bytes bin = avatar_testing::bin_of(prepared->glb);
    const Json& view = document["bufferViews"][document["images"][0]["bufferView"].get<int>()];
    EXPECT_EQ(document["images"][0]["mimeType"], "image/png");
    int width = 0, height = 0, channels = 0;
    // The last argument, 0, asks for the PNG's own channel count, so the check for 3 sees what was
    // really stored.
    stbi_uc* pixels =
        stbi_load_from_memory(&bin[view["byteOffset"].get<std::size_t>()],
                              view["byteLength"].get<int>(), &width, &height, &channels, 0);
    ASSERT_NE(pixels, nullptr);
    // 2048 / 4000 is 0.512, and 8 rows become 4.096, rounded to 4.
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(channels, 3);
    // With inverted inks each colour is ink times black over 255. Black is 255 here, so the first
    // three inks come back as they are; the tolerance of 6 allows for JPEG loss.
    EXPECT_NEAR(pixels[0], 255, 6);
    EXPECT_NEAR(pixels[1], 128, 6);
    EXPECT_NEAR(pixels[2], 0, 6);
    stbi_image_free(pixels);
}

}  // namespace
}  // namespace kovali::avatar_contract
