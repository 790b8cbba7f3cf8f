// Reads arbitrary bytes as a VRM file's face: any input gives a FaceSpec, never a crash, a hang
// or a read out of bounds (downloaded avatars reach this on the network thread).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovali/companion/face_spec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto face = kovali::muse::face_spec_bytes(std::span<const std::uint8_t>(data, size));
    for (const auto* list : {&face.blink, &face.mouth, &face.joy}) {
        if (list->size() > kovali::muse::kFaceBindLimit)
            std::abort();
    }
    return 0;
}
