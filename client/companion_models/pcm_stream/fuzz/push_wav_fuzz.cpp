// Downloaded speech files go straight into the stream: whatever a file holds, pushing it must
// stay inside it, and the reader must play exactly the samples it was told were added.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kovali/companion/pcm_reader.hpp"
#include "kovali/companion/pcm_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kovali::pcm_stream::PcmStream stream;
    auto added =
        stream.push_wav(std::make_shared<const std::vector<std::uint8_t>>(data, data + size));
    stream.finish();
    kovali::pcm_stream::PcmReader reader = stream.reader();
    std::uint64_t played = 0;
    while (auto sample = reader.next()) {
        if (*sample < -1.0f || *sample >= 1.0f) {
            std::abort();
        }
        ++played;
    }
    if (played != (added ? *added : 0) || stream.stats().underrun != 0) {
        std::abort();
    }
    return 0;
}
