#pragma once
// Loads ".wav" and ".mp3" files as AudioClip assets. The AudioPlugin registers it when the
// AssetPlugin was added before it; a file that cannot be played fails its load with the
// reason (load_error), an MP3 cut inside a frame included.

#include <engine/asset/asset_loader.hpp>
#include <engine/audio/audio_clip.hpp>

namespace engine::audio {

class AudioClipLoader final : public asset::TypedAssetLoader<AudioClip> {
  public:
    std::vector<std::string> extensions() const override { return {"wav", "mp3"}; }
    std::expected<AudioClip, std::string> load(std::span<const std::uint8_t> bytes,
                                               asset::LoadContext& context) const override;
};

}  // namespace engine::audio
