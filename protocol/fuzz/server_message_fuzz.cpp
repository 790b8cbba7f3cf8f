// Any byte string must decode to a message or an error, never crash; a decoded message must
// encode and decode back to itself.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovali/protocol/velthorium.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto decoded = protocol::ServerMessage::decode(std::span(data, size));
    if (!decoded) {
        if (decoded.error().text().empty())
            std::abort();
        return 0;
    }
    (void)decoded->debug_string();
    const auto bytes = decoded->encode_to_vec();
    if (bytes.size() != decoded->encoded_len())
        std::abort();
    const auto again = protocol::ServerMessage::decode(bytes);
    if (!again)
        std::abort();
    // NaN floats compare unequal, so compare the encodings instead of the values.
    if (again->encode_to_vec() != bytes)
        std::abort();
    return 0;
}
