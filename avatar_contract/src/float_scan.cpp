#include "float_scan.hpp"

#include <algorithm>
#include <bit>

namespace kovali::avatar_contract::detail {
namespace {

// Lanes this short are read directly.
constexpr std::uint64_t direct_read_limit = 64;

}  // namespace

// One bit per byte position: the four bytes there form an infinite or NaN float, with prefix
// counts so that a range without any such position is known at once.
class NonFiniteMap {
  public:
    explicit NonFiniteMap(std::span<const std::uint8_t> data)
        : words_((data.size() + 63) / 64), prefix_(words_.size() + 1) {
        for (std::size_t p = 0; p + 4 <= data.size(); ++p) {
            // All eight exponent bits set: bit 7 of the third byte, bits 0-6 of the fourth.
            if ((data[p + 3] & 0x7F) == 0x7F && (data[p + 2] & 0x80) != 0) {
                words_[p / 64] |= std::uint64_t{1} << (p % 64);
            }
        }
        for (std::size_t w = 0; w < words_.size(); ++w) {
            prefix_[w + 1] = prefix_[w] + static_cast<std::uint64_t>(std::popcount(words_[w]));
        }
    }

    bool test(std::uint64_t p) const { return (words_[p / 64] >> (p % 64)) & 1; }

    // Whether any position in [first, last] is set.
    bool any(std::uint64_t first, std::uint64_t last) const {
        return count_below(last + 1) != count_below(first);
    }

  private:
    std::uint64_t count_below(std::uint64_t p) const {
        const std::uint64_t w = p / 64;
        const std::uint64_t bits = p % 64;
        std::uint64_t count = prefix_[w];
        if (bits != 0)
            count += std::popcount(words_[w] & ((std::uint64_t{1} << bits) - 1));
        return count;
    }

    std::vector<std::uint64_t> words_;
    std::vector<std::uint64_t> prefix_;
};

NonFiniteSearch::NonFiniteSearch(std::span<const std::uint8_t> data, std::vector<FloatLane> lanes)
    : data_(data),
      lanes_(std::move(lanes)),
      answers_(lanes_.size()),
      answered_(lanes_.size(), false) {
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        const FloatLane& lane = lanes_[i];
        if (lane.count > direct_read_limit && lane.stride != 0) {
            groups_[{lane.stride, lane.start % lane.stride}].push_back(i);
        }
    }
}

NonFiniteSearch::~NonFiniteSearch() = default;

std::optional<std::uint64_t> NonFiniteSearch::first(std::size_t index) {
    if (answered_[index])
        return answers_[index];
    const FloatLane& lane = lanes_[index];
    answered_[index] = true;
    if (lane.count == 0)
        return std::nullopt;
    if (!map_)
        map_ = std::make_unique<NonFiniteMap>(data_);
    // Every read of a zero stride is the first one.
    const std::uint64_t count = lane.stride == 0 ? 1 : lane.count;
    if (!map_->any(lane.start, lane.start + (count - 1) * lane.stride))
        return std::nullopt;
    if (count <= direct_read_limit) {
        for (std::uint64_t e = 0; e < count; ++e) {
            if (map_->test(lane.start + e * lane.stride))
                return answers_[index] = e;
        }
        return std::nullopt;
    }
    answer_group({lane.stride, lane.start % lane.stride});
    return answers_[index];
}

// Lanes with one stride and one start residue read positions residue + k * stride of a single
// progression: one downward sweep over it answers all of them.
void NonFiniteSearch::answer_group(const GroupKey& key) {
    const auto [stride, residue] = key;
    std::vector<std::size_t>& members = groups_[key];
    std::sort(members.begin(), members.end(),
              [&](std::size_t a, std::size_t b) { return lanes_[a].start > lanes_[b].start; });
    // Each lane's first step on the progression, in sweep order.
    std::vector<std::uint64_t> first_step(members.size());
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        first_step[i] = lanes_[members[i]].start / stride;
        high = std::max(high, first_step[i] + lanes_[members[i]].count - 1);
        answered_[members[i]] = true;
    }
    const std::uint64_t low = first_step.back();
    std::optional<std::uint64_t> next_bad;
    std::size_t pending = 0;
    std::uint64_t position = residue + high * stride;
    for (std::uint64_t k = high + 1; k-- > low && pending < members.size(); position -= stride) {
        if (map_->test(position))
            next_bad = k;
        for (; pending < members.size() && first_step[pending] == k; ++pending) {
            if (next_bad && *next_bad - k < lanes_[members[pending]].count) {
                answers_[members[pending]] = *next_bad - k;
            }
        }
    }
}

}  // namespace kovali::avatar_contract::detail
