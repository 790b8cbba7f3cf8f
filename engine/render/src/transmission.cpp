// The pure parts of screen-space transmission: blur samples and the shares of the copies.
#include <algorithm>

#include <engine/render/transmission.hpp>

namespace engine::render {

std::uint32_t transmission_taps(TransmissionQuality quality) {
    switch (quality) {
        case TransmissionQuality::Low:
            return 4;
        case TransmissionQuality::Medium:
            return 8;
        case TransmissionQuality::High:
            return 16;
        case TransmissionQuality::Ultra:
            return 32;
    }
    return 8;
}

std::vector<Batch> transmission_shares(std::uint32_t batches, std::uint32_t steps) {
    std::vector<Batch> shares;
    const std::uint32_t count = std::min(batches, steps);
    if (count == 0) {
        return shares;
    }
    // The first shares take one more where the batches do not divide evenly.
    const std::uint32_t each = batches / count;
    const std::uint32_t longer = batches % count;
    std::uint32_t first = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t size = each + (i < longer ? 1 : 0);
        shares.push_back({first, size});
        first += size;
    }
    return shares;
}

}  // namespace engine::render
