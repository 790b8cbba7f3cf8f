// Any bytes as a GPOS table: parsing and lookups stay inside the table and within bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include <engine/ui/pair_kerning.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto kerning = engine::ui::PairKerning::parse(std::span<const std::uint8_t>(data, size));
    for (std::uint16_t left = 0; left < 64; ++left) {
        for (std::uint16_t right = 0; right < 64; ++right) {
            (void)kerning.adjustment(left, right);
        }
    }
    return 0;
}
