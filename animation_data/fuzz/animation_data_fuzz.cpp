// Reads arbitrary bytes as an avatar and as a clip: either loads or fails with a text, never a
// crash, hang or read out of bounds; a loaded clip's tracks hold a key for every key time.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovali/animation_data/animation_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    (void)kovali::animation_data::load_avatar_bytes(file);
    const auto clip = kovali::animation_data::load_clip_bytes(file, "fuzz.glb");
    if (clip) {
        for (const auto& track : clip->tracks) {
            const std::size_t keys =
                track.rotations.empty() ? track.translations.size() : track.rotations.size();
            if (keys < track.times.size())
                std::abort();
        }
    }
    return 0;
}
