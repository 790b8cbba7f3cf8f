#pragma once
// The devserver's shop at a mission site: two offers bought standing at the counter, each a
// boost that runs for a while. The armour plate adds health in the next mission started while
// it runs; the grapple line lengthens the grapple.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/vec3.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace devserver {

using kovali_gameplay::Vec3;

inline constexpr float kShopReach = 4.6f;
inline constexpr std::uint64_t kBoostMs = 600'000;
inline constexpr std::uint16_t kArmourHealth = 100;
inline constexpr float kLongGrapple = 60.0f;

class ShopCounter {
  public:
    // A counter of the shop category `shop` at `counter`; none offers nothing.
    ShopCounter(std::optional<Vec3> counter, std::string shop);

    // The reply code of "buy ITEM" for a player at `feet` with `wallet` credits at `now` (ms).
    std::string buy(std::string_view item, Vec3 feet, std::int64_t& wallet, std::uint64_t now);

    std::vector<protocol::ShopOffer> offers() const;
    std::vector<protocol::ActiveBoost> boosts(std::uint64_t now) const;
    // The bonus health for a mission started at `now`; the armour plate is used up by it.
    std::uint16_t take_bonus_health(std::uint64_t now);
    float grapple_range(std::uint64_t now) const;

  private:
    std::optional<Vec3> counter_;
    std::string shop_;
    std::uint64_t armour_until_ = 0;
    std::uint64_t grapple_until_ = 0;
};

}  // namespace devserver
