/*
 * Keeps RGBA pixel buffers under numeric ids. A buffer enters through add() or write() only if its
 * length fits the given size, so a stored picture stays consistent and a rejected call changes
 * nothing.
 */
#include <engine/ui/image.hpp>

#include <fmt/core.h>

namespace engine::ui {
namespace {

std::expected<void, std::string> check_pixels(glm::uvec2 size,
                                              const std::vector<std::uint8_t>& rgba) {
    // Widening size.x first makes the whole product std::size_t instead of 32-bit unsigned. A 2x2
    // image needs 2 * 2 * 4 = 16 bytes.
    if (std::size_t{size.x} * size.y * 4 != rgba.size()) {
        return std::unexpected(fmt::format("{}x{} RGBA image needs {} bytes, got {}", size.x,
                                           size.y, std::size_t{size.x} * size.y * 4, rgba.size()));
    }
    return {};
}

}  // namespace

std::expected<UiImageId, std::string> UiImages::add(glm::uvec2 size,
                                                    std::vector<std::uint8_t> rgba) {
    if (auto ok = check_pixels(size, rgba); !ok) {
        return std::unexpected(ok.error());
    }
    // Taken after the check, so a rejected image uses up no number.
    UiImageId id{next_++};
    pictures_[id.value] = UiPicture{size, std::move(rgba), 1};
    return id;
}

std::expected<void, std::string> UiImages::write(UiImageId id, glm::uvec2 size,
                                                 std::vector<std::uint8_t> rgba) {
    auto it = pictures_.find(id.value);
    if (it == pictures_.end()) {
        return std::unexpected(fmt::format("no UI image {}", id.value));
    }
    if (auto ok = check_pixels(size, rgba); !ok) {
        return ok;
    }
    it->second.size = size;
    it->second.rgba = std::move(rgba);
    // The id stays the same across writes; the version tells a reader that the pixels are new.
    ++it->second.version;
    return {};
}

const UiPicture* UiImages::get(UiImageId id) const {
    auto it = pictures_.find(id.value);
    return it != pictures_.end() ? &it->second : nullptr;
}

void UiImages::remove(UiImageId id) {
    pictures_.erase(id.value);
}

}  // namespace engine::ui
