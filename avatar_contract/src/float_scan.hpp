#pragma once
// Finds non-finite 32-bit floats along strided reads of the BIN data. Accessors may alias the
// same bytes any number of times, so reads are not repeated per accessor: lanes that share a
// stride and a start residue are answered together by one sweep, so the work is linear in the
// data size for each distinct stride, however many accessors there are.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kovali::avatar_contract::detail {

// The reads start + e * stride for e < count; each read's four bytes lie inside the data.
struct FloatLane {
    std::uint64_t start = 0;
    std::uint64_t stride = 0;
    std::uint64_t count = 0;
};

class NonFiniteMap;

class NonFiniteSearch {
  public:
    NonFiniteSearch(std::span<const std::uint8_t> data, std::vector<FloatLane> lanes);
    ~NonFiniteSearch();

    // The first element of a lane whose float is infinite or not a number. Each sweep runs on
    // first demand only, so a search that stops at an early failure skips the rest.
    std::optional<std::uint64_t> first(std::size_t lane);

  private:
    using GroupKey = std::pair<std::uint64_t, std::uint64_t>;  // stride, start residue

    void answer_group(const GroupKey& key);

    std::span<const std::uint8_t> data_;
    std::vector<FloatLane> lanes_;
    std::unique_ptr<NonFiniteMap> map_;
    std::vector<std::optional<std::uint64_t>> answers_;
    std::vector<bool> answered_;
    std::map<GroupKey, std::vector<std::size_t>> groups_;
};

}  // namespace kovali::avatar_contract::detail
