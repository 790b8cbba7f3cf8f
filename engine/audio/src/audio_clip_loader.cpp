/*
 * Copies an asset's encoded bytes into a shared, immutable buffer and leaves it to
 * AudioClip::from_bytes to build the clip or report an error.
 */
#include <engine/audio/audio_clip_loader.hpp>

namespace engine::audio {

std::expected<AudioClip, std::string> AudioClipLoader::load(std::span<const std::uint8_t> bytes,
                                                            asset::LoadContext&) const {
    return AudioClip::from_bytes(
        std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
}

}  // namespace engine::audio
