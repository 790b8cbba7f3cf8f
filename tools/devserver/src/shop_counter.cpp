/*
 * Sells two timed boosts from a fixed counter against a wallet the caller owns. A purchase only
 * records the moment its boost ends, and the other methods compare that moment with the time they
 * are given, so nothing has to run in between to expire a boost. No clock is read here: every
 * `now` has to come from the same millisecond clock.
 */
#include "shop_counter.hpp"

#include <array>
#include <cmath>

namespace devserver {
namespace {

struct Item {
    std::string_view id;
    std::string_view title;
    std::string_view description;
    std::int64_t price;
};

// buy() and boosts() pick the armour as entry 0 and the grapple line as entry 1, so reordering
// this table would hand out the wrong boost.
constexpr std::array<Item, 2> kItems{{
    {"armour_plate", "Armour Plate", "100 more health in the next mission you start.", 150},
    {"grapple_line", "Grapple Line", "A longer grapple line for ten minutes.", 90},
}};

// Rounds up, so a running boost never shows 0: with 1 ms left it gives 1, with 1001 ms it gives 2.
// Testing the order first keeps the unsigned subtraction from wrapping.
std::uint32_t seconds_left(std::uint64_t until, std::uint64_t now) {
    return until > now ? static_cast<std::uint32_t>((until - now + 999) / 1000) : 0;
}

}  // namespace

ShopCounter::ShopCounter(std::optional<Vec3> counter, std::string shop)
    : counter_(counter), shop_(std::move(shop)) {}

std::string ShopCounter::buy(std::string_view item, Vec3 feet, std::int64_t& wallet,
                             std::uint64_t now) {
    const Item* found = nullptr;
    for (const Item& i : kItems)
        if (i.id == item)
            found = &i;
    // An unknown item gets the same reply as a player out of reach, and `found` is not null past
    // this point. Reach is measured on the ground, with height checked apart.
    if (!counter_ || !found ||
        std::hypot(feet.x - counter_->x, feet.z - counter_->z) > kShopReach ||
        std::abs(feet.y - counter_->y) >= 3.0f)
        return "NOT_IN_SHOP";
    if (wallet < found->price)
        return "NO_FUNDS";
    // The wallet is touched only after the last refusal. Buying again while the boost runs charges
    // again and restarts the time rather than adding to it: bought at 0 and at 100000, it ends at
    // 700000.
    wallet -= found->price;
    (found == &kItems[0] ? armour_until_ : grapple_until_) = now + kBoostMs;
    return "BOUGHT";
}

std::vector<protocol::ShopOffer> ShopCounter::offers() const {
    std::vector<protocol::ShopOffer> offers;
    if (!counter_)
        return offers;
    for (const Item& i : kItems) {
        protocol::ShopOffer offer;
        offer.item_id = std::string(i.id);
        offer.title = std::string(i.title);
        offer.description = std::string(i.description);
        offer.shop = shop_;
        offer.price = i.price;
        offer.x = counter_->x;
        offer.y = counter_->y;
        offer.z = counter_->z;
        offers.push_back(std::move(offer));
    }
    return offers;
}

std::vector<protocol::ActiveBoost> ShopCounter::boosts(std::uint64_t now) const {
    std::vector<protocol::ActiveBoost> boosts;
    for (const auto& [until, title] :
         {std::pair{armour_until_, kItems[0].title}, std::pair{grapple_until_, kItems[1].title}}) {
        if (const std::uint32_t left = seconds_left(until, now); left > 0) {
            protocol::ActiveBoost boost;
            boost.title = std::string(title);
            boost.seconds_left = left;
            boosts.push_back(std::move(boost));
        }
    }
    return boosts;
}

// Clears the armour whether or not it still ran, so a second call returns 0 until another plate is
// bought.
std::uint16_t ShopCounter::take_bonus_health(std::uint64_t now) {
    const bool worn = armour_until_ > now;
    armour_until_ = 0;
    return worn ? kArmourHealth : 0;
}

// Zero stands for no boost, not for a line of no length.
float ShopCounter::grapple_range(std::uint64_t now) const {
    return grapple_until_ > now ? kLongGrapple : 0.0f;
}

}  // namespace devserver
