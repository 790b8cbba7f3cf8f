// Content-Range values come from the server; a parsed range must say what its text says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kovali/radio/range_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto range = kovali::radio::parse_content_range(text)) {
        const std::string again = "bytes " + std::to_string(range->first) + "-" +
                                  std::to_string(range->last) + "/" + std::to_string(range->total);
        if (auto reread = kovali::radio::parse_content_range(again); !reread || *reread != *range)
            std::abort();
    }
    return 0;
}
