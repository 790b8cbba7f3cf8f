/*
 * Walks the document's images, decodes the bytes behind each one's buffer view and passes those
 * with a side over 2048 through size fitting, resizing and PNG encoding, all in memory. The
 * document and the BIN data are only read; the new bytes go into a map keyed by view index, so a
 * view missing from the map keeps its old data. The first failure ends the walk and no partial map
 * is returned.
 */
#include "texture_reencode.hpp"

#include <algorithm>
#include <cmath>

#include <stb_image_resize.h>
#include <stb_image_write.h>

#include "image_codec.hpp"
#include "view_data.hpp"

namespace kovali::avatar_contract::detail {
namespace {

constexpr std::uint32_t max_prepared_side = 2048;

// New image data is keyed by view, so a view that an accessor also reads cannot be exchanged
// without losing the accessor's numbers. Accessors whose view reference is not an index are passed
// over.
bool shares_view_with_accessor(const Json& document, std::uint64_t view) {
    const Json& accessors = at(document, "accessors");
    return accessors.is_array() &&
           std::any_of(accessors.begin(), accessors.end(), [&](const Json& accessor) {
               const Json& reference = at(accessor, "bufferView");
               return is_index(reference) && reference.get<std::uint64_t>() == view;
           });
}

// The largest size within max_prepared_side on both sides with the same aspect ratio.
std::pair<int, int> fitted_size(std::uint32_t width, std::uint32_t height) {
    // The longer side sets the factor: 4000 by 8 gives 0.512, hence 2048 by 4. A smaller image
    // would be enlarged, so the caller passes oversized ones only.
    const double factor = static_cast<double>(max_prepared_side) / std::max(width, height);
    const auto side = [&](std::uint32_t length) {
        // The lower bound matters for thin strips: 5000 by 1 scales the short side to 0.41, which
        // rounds to 0 and is raised to 1.
        return std::clamp(static_cast<int>(std::lround(length * factor)), 1,
                          static_cast<int>(max_prepared_side));
    };
    return {side(width), side(height)};
}

// Write callback for stb; the context is the vector passed along with it. Appending keeps the
// order even if the data comes in pieces.
void collect(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::optional<std::vector<std::uint8_t>> shrink_to_png(const DecodedImage& image) {
    const auto [width, height] = fitted_size(image.width, image.height);
    const int channels = static_cast<int>(image.channels);
    std::vector<std::uint8_t> resized(static_cast<std::size_t>(width) * height * channels);
    // Index of the alpha channel: the last of four or of two, otherwise none. The resizer weights
    // colour by it, so transparent pixels do not bleed into visible ones.
    const int alpha = channels == 4 ? 3 : channels == 2 ? 1 : STBIR_ALPHA_CHANNEL_NONE;
    // A stride of 0 means tightly packed rows. The linear colour space filters the byte values as
    // they are, without an sRGB conversion.
    if (!stbir_resize_uint8_generic(image.pixels.data(), static_cast<int>(image.width),
                                    static_cast<int>(image.height), 0, resized.data(), width,
                                    height, 0, channels, alpha, 0, STBIR_EDGE_CLAMP,
                                    STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(collect, &png, width, height, channels, resized.data(),
                                width * channels)) {
        return std::nullopt;
    }
    return png;
}

}  // namespace

Result<ReencodedImages> reencode_large_images(const Json& document,
                                              std::span<const std::uint8_t> bin) {
    ReencodedImages reencoded;
    const Json& views = at(document, "bufferViews");
    const Json& images = at(document, "images");
    if (!images.is_array())
        return reencoded;
    for (const Json& image : images) {
        const auto view = number(at(image, "bufferView"));
        if (!view)
            return std::unexpected(view.error());
        // Images that share a view share its new data, so one encoding serves them all.
        if (reencoded.contains(*view))
            continue;
        // Tested before the size is known, so even a small image fails when its view also feeds an
        // accessor.
        if (shares_view_with_accessor(document, *view)) {
            return fail("Texture data needs a separate buffer view");
        }
        if (*view >= views.size())
            return fail("Invalid image view");
        const auto data = view_data(views[*view], bin);
        if (!data)
            return std::unexpected(data.error());
        // One image decoded at a time: a 4096 x 4096 RGBA image takes 64 MiB.
        const auto decoded = decode_image(*data);
        if (!decoded)
            return fail("Invalid embedded texture");
        // Both sides must fit: 2048 by 2048 stays as it is, 2049 by 1 is shrunk.
        if (decoded->width <= max_prepared_side && decoded->height <= max_prepared_side)
            continue;
        auto png = shrink_to_png(*decoded);
        if (!png)
            return fail("Cannot prepare embedded texture");
        reencoded[*view] = std::move(*png);
    }
    return reencoded;
}

}  // namespace kovali::avatar_contract::detail
