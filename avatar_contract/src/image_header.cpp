// Format recognition and header-only size reading of PNG and JPEG.
#include <algorithm>
#include <array>

#include "image_codec.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// The last four bytes are part of the match, so a PNG whose line endings were altered in transfer
// is not recognised.
constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 3> jpeg_signature{0xFF, 0xD8, 0xFF};

// Folds the bytes in from the most significant end: 0x01, 0x2C with bytes = 2 gives 1 * 256 + 44 =
// 300. Callers check the bounds first and ask for at most 4 bytes, which is all that value can
// hold.
std::uint32_t big_endian(std::span<const std::uint8_t> data, std::size_t offset, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | data[offset + i];
    return value;
}

bool starts_with(std::span<const std::uint8_t> data, std::span<const std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

std::optional<ImageHeader> png_header(std::span<const std::uint8_t> data) {
    // The signature, then IHDR first: length 13, type, width, height.
    constexpr std::size_t ihdr = png_signature.size();
    // 24 bytes are needed: the 8 of the signature, then length, type, width and height of 4 each.
    // The size test comes first because big_endian does not check bounds.
    if (data.size() < ihdr + 16 || big_endian(data, ihdr, 4) != 13 ||
        big_endian(data, ihdr + 4, 4) != 0x49484452) {
        return std::nullopt;
    }
    return ImageHeader{ImageFormat::png, big_endian(data, ihdr + 8, 4),
                       big_endian(data, ihdr + 12, 4)};
}

bool is_frame_marker(std::uint8_t marker) {
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool is_standalone_marker(std::uint8_t marker) {
    return marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
}

std::optional<ImageHeader> jpeg_header(std::span<const std::uint8_t> data) {
    // Skips the FF D8 that recognise_image has matched; the third matched byte, FF, begins the
    // next marker.
    std::size_t pos = 2;
    while (pos < data.size()) {
        if (data[pos] != 0xFF)
            return std::nullopt;
        // A marker may be preceded by a run of FF fill bytes, so the code is the first byte that
        // is not FF.
        while (pos < data.size() && data[pos] == 0xFF)
            ++pos;
        if (pos >= data.size())
            return std::nullopt;
        const std::uint8_t marker = data[pos++];
        // These markers carry no length field; reading the next two bytes as one would lose the
        // position of the following marker.
        if (is_standalone_marker(marker))
            continue;
        // Image data or the end before any frame header.
        if (marker == 0xD9 || marker == 0xDA || pos + 2 > data.size())
            return std::nullopt;
        if (is_frame_marker(marker)) {
            // Length, precision, height, width.
            if (pos + 7 > data.size())
                return std::nullopt;
            // The frame stores height before width, the reverse of ImageHeader, hence offset 5
            // before offset 3.
            return ImageHeader{ImageFormat::jpeg, big_endian(data, pos + 5, 2),
                               big_endian(data, pos + 3, 2)};
        }
        const std::uint32_t length = big_endian(data, pos, 2);
        // The length counts its own two bytes, so less than 2 is malformed. With pos = 4 and
        // length = 16 the next marker is looked for at 20; a length that leads past the data ends
        // the loop with no result.
        if (length < 2)
            return std::nullopt;
        pos += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> recognise_image(std::span<const std::uint8_t> data) {
    if (starts_with(data, png_signature))
        return ImageFormat::png;
    if (starts_with(data, jpeg_signature))
        return ImageFormat::jpeg;
    return std::nullopt;
}

std::optional<ImageHeader> read_image_header(std::span<const std::uint8_t> data) {
    const auto format = recognise_image(data);
    if (!format)
        return std::nullopt;
    return *format == ImageFormat::png ? png_header(data) : jpeg_header(data);
}

}  // namespace kovali::avatar_contract::detail
