#include "float_scan.hpp"

#include <algorithm>
#include <bit>
#include <map>
#include <utility>

namespace kovali::avatar_contract::detail {
namespace {

// Lanes this short are read directly.
constexpr std::uint64_t direct_read_limit = 64;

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

// Lanes with one stride and one start residue read positions residue + k * stride of a single
// progression: one downward sweep over it answers all of them.
void answer_group(const NonFiniteMap& map, std::uint64_t stride, std::uint64_t residue,
                  std::span<const FloatLane> lanes, std::vector<std::size_t>& members,
                  std::vector<std::optional<std::uint64_t>>& answers) {
    std::sort(members.begin(), members.end(),
              [&](std::size_t a, std::size_t b) { return lanes[a].start > lanes[b].start; });
    // Each lane's first step on the progression, in sweep order.
    std::vector<std::uint64_t> first_step(members.size());
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        first_step[i] = lanes[members[i]].start / stride;
        high = std::max(high, first_step[i] + lanes[members[i]].count - 1);
    }
    const std::uint64_t low = first_step.back();
    std::optional<std::uint64_t> next_bad;
    std::size_t pending = 0;
    std::uint64_t position = residue + high * stride;
    for (std::uint64_t k = high + 1; k-- > low && pending < members.size(); position -= stride) {
        if (map.test(position))
            next_bad = k;
        for (; pending < members.size() && first_step[pending] == k; ++pending) {
            if (next_bad && *next_bad - k < lanes[members[pending]].count) {
                answers[members[pending]] = *next_bad - k;
            }
        }
    }
}

}  // namespace

std::vector<std::optional<std::uint64_t>> first_non_finite(std::span<const std::uint8_t> data,
                                                           std::span<const FloatLane> lanes) {
    std::vector<std::optional<std::uint64_t>> answers(lanes.size());
    if (lanes.empty())
        return answers;
    const NonFiniteMap map(data);
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const FloatLane& lane = lanes[i];
        if (lane.count == 0)
            continue;
        // Every read of a zero stride is the first one.
        const std::uint64_t count = lane.stride == 0 ? 1 : lane.count;
        const std::uint64_t last = lane.start + (count - 1) * lane.stride;
        if (!map.any(lane.start, last))
            continue;
        if (count <= direct_read_limit) {
            for (std::uint64_t e = 0; e < count; ++e) {
                if (map.test(lane.start + e * lane.stride)) {
                    answers[i] = e;
                    break;
                }
            }
            continue;
        }
        groups[{lane.stride, lane.start % lane.stride}].push_back(i);
    }
    for (auto& [key, members] : groups) {
        answer_group(map, key.first, key.second, lanes, members, answers);
    }
    return answers;
}

}  // namespace kovali::avatar_contract::detail
