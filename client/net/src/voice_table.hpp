#pragma once
// Which voice streams the session keeps downloads for: at most eight, each at one generation.
// A chunk of a newer generation replaces its stream's downloads; a chunk of an older one is
// dropped; a new stream beyond the eighth ends the stream of the oldest generation first.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kovali::network {

class VoiceTable {
  public:
    static constexpr std::size_t kStreams = 8;

    struct Admission {
        bool taken = false;                    // the chunk is downloaded
        std::vector<std::uint32_t> cancelled;  // streams whose downloads end first, in order
        bool fresh = false;                    // the stream starts with new downloads
    };

    // What a chunk of `stream` at `generation` does to the table.
    Admission admit(std::uint32_t stream, std::uint64_t generation);
    // The streams that stop: `stream` alone, or every stream; they leave the table.
    std::vector<std::uint32_t> stop(std::optional<std::uint32_t> stream);

    const std::map<std::uint32_t, std::uint64_t>& generations() const { return generations_; }

  private:
    std::map<std::uint32_t, std::uint64_t> generations_;
};

}  // namespace kovali::network
