// Complete decoding with libpng and libjpeg, which report damage that stb_image passes over
// (it ignores PNG checksums and invents the missing end of a cut JPEG).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "image_codec.hpp"

namespace kovali::avatar_contract::detail {
namespace {

std::uint32_t big_endian32(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::uint32_t>(data[offset]) << 24 | data[offset + 1] << 16 |
           data[offset + 2] << 8 | data[offset + 3];
}

// libpng decodes a file whose last chunk is missing; a sound PNG ends with IEND.
bool png_chunks_end(std::span<const std::uint8_t> data) {
    std::size_t pos = 8;
    while (pos + 12 <= data.size()) {
        const std::uint32_t length = big_endian32(data, pos);
        if (length > 0x7FFFFFFF || data.size() - pos - 12 < length)
            return false;
        if (big_endian32(data, pos + 4) == 0x49454E44)
            return true;  // "IEND"
        pos += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> data) {
    if (!png_chunks_end(data))
        return std::nullopt;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return std::nullopt;
    if (image.width == 0 || image.height == 0 || image.width > max_image_side ||
        image.height > max_image_side) {
        png_image_free(&image);
        return std::nullopt;
    }
    // Eight bits per channel in the file's own layout (grey or colour, with or without alpha).
    image.format &= PNG_FORMAT_FLAG_ALPHA | PNG_FORMAT_FLAG_COLOR;
    DecodedImage decoded{.width = image.width,
                         .height = image.height,
                         .channels = PNG_IMAGE_PIXEL_CHANNELS(image.format),
                         .pixels = {}};
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    // Warnings (such as a questionable colour profile) leave the pixels sound; errors do not.
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        return std::nullopt;
    }
    return decoded;
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the decoding call. Warnings (corrupt data, a missing end marker) count as damage too.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool warned;
};

[[noreturn]] void jpeg_fatal(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpeg_message(j_common_ptr info, int level) {
    if (level < 0)
        reinterpret_cast<JpegErrors*>(info->err)->warned = true;
}

// Only trivially destructible objects live in this frame, so the jump skips no destructor; the
// pixels belong to the caller.
bool decode_jpeg_into(std::span<const std::uint8_t> data, DecodedImage& out) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_fatal;
    errors.manager.emit_message = jpeg_message;
    errors.warned = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > max_image_side ||
        info.image_height > max_image_side) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.channels = static_cast<std::uint32_t>(info.output_components);
    out.pixels.resize(std::size_t{out.width} * out.height * out.channels);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            out.pixels.data() + std::size_t{info.output_scanline} * out.width * out.channels;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return !errors.warned;
}

// Adobe CMYK JPEGs store inverted ink values; the colour is ink times the inverted key.
void cmyk_to_rgb(DecodedImage& image) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* in = &image.pixels[i * 4];
        std::uint8_t* out = &image.pixels[i * 3];
        const unsigned k = in[3];
        const std::uint8_t r = static_cast<std::uint8_t>(in[0] * k / 255);
        const std::uint8_t g = static_cast<std::uint8_t>(in[1] * k / 255);
        const std::uint8_t b = static_cast<std::uint8_t>(in[2] * k / 255);
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
    image.pixels.resize(pixels * 3);
    image.channels = 3;
}

std::optional<DecodedImage> decode_jpeg(std::span<const std::uint8_t> data) {
    DecodedImage decoded;
    if (!decode_jpeg_into(data, decoded))
        return std::nullopt;
    if (decoded.channels == 4)
        cmyk_to_rgb(decoded);
    return decoded;
}

}  // namespace

std::optional<DecodedImage> decode_image(std::span<const std::uint8_t> data) {
    const auto format = recognise_image(data);
    if (!format)
        return std::nullopt;
    return *format == ImageFormat::png ? decode_png(data) : decode_jpeg(data);
}

}  // namespace kovali::avatar_contract::detail
