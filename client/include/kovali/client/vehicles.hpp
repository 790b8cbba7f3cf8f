#pragma once
// The cars as other features read them: which car the local player drives.

#include <cstdint>
#include <optional>

namespace kovali {

// Resource; starts on foot.
struct Vehicles {
    std::optional<std::uint32_t> driving_car{};  // the car id the local player drives
};

}  // namespace kovali
