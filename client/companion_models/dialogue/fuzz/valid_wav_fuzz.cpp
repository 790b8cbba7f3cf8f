// Speech WAV files come from the network: the check must stay inside any block it is given.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kovali/companion/valid_wav.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile bool valid = kovali::dialogue::valid_wav(std::span<const std::uint8_t>(data, size));
    (void)valid;
    return 0;
}
