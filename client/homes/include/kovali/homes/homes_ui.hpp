#pragma once
// The homes panel's state, as the panel and the homes' systems hold it: the homes mirror (a
// resource of the homes) and the homes panel's resource.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kovali/homes/homes_state.hpp"

namespace kovali {

// Resource of the homes panel.
struct HomesUi {
    bool open = false;
    // The parcel id of the available home under review.
    std::optional<std::string> selection{};
    std::size_t available_page = 0;
    std::size_t deed_page = 0;
    // Requests built so far; the last part of every request id.
    std::uint64_t request_seq = 0;
    // The city's visual generation seen in the previous frame.
    std::optional<std::uint64_t> seen_generation{};
};

}  // namespace kovali
