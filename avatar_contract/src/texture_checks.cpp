// Stages 22 and 25: embedded images, their GPU cost against the texture budget, and complete
// decoding as the last check.
#include <algorithm>
#include <vector>

#include "image_codec.hpp"
#include "upload.hpp"
#include "view_data.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// Inclusive limit: 32 images pass and a 33rd fails. The failure text below spells the number out,
// so both have to change together.
constexpr std::uint64_t max_images = 32;

// Stage 22 has checked every image's view; this finds its data again.
Result<Bytes> image_data(const Upload& upload, const Json& image) {
    const auto view = number(at(image, "bufferView"));
    if (!view)
        return std::unexpected(view.error());
    const Json& views = at(upload.document, "bufferViews");
    // The index must stay below the count before it is used as a subscript: with 3 views, 2 is the
    // last one accepted.
    if (*view >= views.size())
        return fail("Invalid image view");
    return view_data(views[*view], upload.bin);
}

}  // namespace

// Works out each image's GPU cost from its header alone, then the cost of the textures that use
// those images, and leaves the larger sum in the upload. Costs are stored in image order because a
// texture names its image by index.
Status check_textures(Upload& upload) {
    if (!holds_array(upload.document, "images"))
        return fail("Missing avatar images");
    const Json& images = at(upload.document, "images");
    if (images.size() > max_images)
        return fail("At most 32 embedded textures are allowed");
    std::vector<std::uint64_t> gpu_bytes;
    std::uint64_t image_total = 0;
    for (const Json& image : images) {
        if (present(image, "uri"))
            return fail("External image resources are forbidden");
        const auto data = image_data(upload, image);
        if (!data)
            return std::unexpected(data.error());
        if (data->empty())
            return fail("Unsupported texture");
        const auto header = read_image_header(*data);
        if (!header)
            return fail("Invalid embedded PNG/JPEG");
        // Runs before the cost is computed, so each side is 1 to 4096 and neither the product nor
        // the sum over 32 images can overflow 64 bits.
        if (header->width == 0 || header->height == 0 || header->width > max_image_side ||
            header->height > max_image_side) {
            return fail("Textures must be at most 4096 by 4096");
        }
        // Colour data with a full mip chain, as the renderer keeps it.
        gpu_bytes.push_back(std::uint64_t{header->width} * header->height * 16 / 3);
        // Integer division rounds down: a 4096 by 4096 image costs 89478485 bytes, so three of
        // them come to 268435455, one byte under 256 MiB.
        image_total += gpu_bytes.back();
    }

    std::uint64_t texture_total = 0;
    if (holds_array(upload.document, "textures")) {
        for (const Json& texture : at(upload.document, "textures")) {
            const auto source = number(at(texture, "source"));
            if (!source)
                return std::unexpected(source.error());
            if (*source >= gpu_bytes.size())
                return fail("Invalid texture source");
            // An image used by several textures counts once for each. One 1024 by 1024 image
            // behind two textures adds 5592405 to the image sum but 11184810 here.
            texture_total += gpu_bytes[*source];
        }
    }
    // Taking the larger sum keeps images that no texture uses in the count. Without a texture
    // array the image sum decides.
    upload.texture_bytes = std::max(image_total, texture_total);
    if (upload.texture_bytes > upload.texture_budget) {
        return fail("Avatar textures exceed 256 MiB GPU budget");
    }
    return {};
}

// Decodes the pixels and drops them; only success matters, since stage 22 read no further than the
// headers. It walks the images without testing for an array because stage 22 has already refused a
// document that lacks one.
Status check_image_data(const Upload& upload) {
    for (const Json& image : at(upload.document, "images")) {
        const auto data = image_data(upload, image);
        if (!data)
            return std::unexpected(data.error());
        if (!decode_image(*data))
            return fail("Damaged embedded texture");
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
