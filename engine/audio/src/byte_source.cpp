/*
 * Serves reads and seeks from a byte buffer in memory, with both methods keeping position_ at or
 * below the buffer's size so that the subtraction in read cannot wrap.
 */
#include <engine/audio/byte_source.hpp>

#include <algorithm>
#include <cstring>

namespace engine::audio {

std::expected<std::size_t, std::string> MemoryByteSource::read(std::span<std::uint8_t> out) {
    // At the end this gives 0, which is a normal result and not an error.
    const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_->size() - position_);
    std::memcpy(out.data(), bytes_->data() + position_, n);
    position_ += n;
    return n;
}

std::expected<void, std::string> MemoryByteSource::seek(std::uint64_t offset) {
    if (offset > bytes_->size()) {
        return std::unexpected("Seek past the end of the data");
    }
    position_ = offset;
    return {};
}

}  // namespace engine::audio
