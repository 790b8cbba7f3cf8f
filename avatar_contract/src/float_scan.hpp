#pragma once
// Finds non-finite 32-bit floats along strided reads of the BIN data. Accessors may alias the
// same bytes any number of times, so reads are not repeated per accessor: the work is linear in
// the data size for each distinct stride, however many accessors there are.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovali::avatar_contract::detail {

// The reads start + e * stride for e < count; each read's four bytes lie inside the data.
struct FloatLane {
    std::uint64_t start = 0;
    std::uint64_t stride = 0;
    std::uint64_t count = 0;
};

// For each lane, the first element whose float is infinite or not a number.
std::vector<std::optional<std::uint64_t>> first_non_finite(std::span<const std::uint8_t> data,
                                                           std::span<const FloatLane> lanes);

}  // namespace kovali::avatar_contract::detail
