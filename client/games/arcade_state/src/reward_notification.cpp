/*
 * Builds the notice for a paid reward and works out the balance to show while it counts up. create
 * refuses any reward whose earlier balance would be negative, so the count in balance_at starts at
 * zero or above.
 */
#include "kovali/games/reward_notification.hpp"

#include <algorithm>

#include "kovali/games/arcade_state.hpp"
#include "texts.hpp"

namespace kovali {

std::optional<RewardNotification> RewardNotification::create(std::int64_t amount,
                                                             std::int64_t balance,
                                                             std::uint64_t wallet_revision,
                                                             std::string_view title, bool won) {
    std::int64_t before = 0;
    // The subtraction is checked because balance and amount can together leave the 64-bit range.
    // Amount 80 with balance 50 gives -30 and no notice; amount 5 with balance 5 gives 0 and
    // passes.
    if (amount < 1 || __builtin_sub_overflow(balance, amount, &before) || before < 0)
        return std::nullopt;
    RewardNotification notice;
    notice.title = arcade_texts::printable_prefix(title, max_title_chars);
    notice.amount = amount;
    notice.balance = balance;
    notice.wallet_revision = wallet_revision;
    notice.won = won;
    return notice;
}

std::optional<std::int64_t> RewardNotification::balance_at(double now,
                                                           std::optional<std::int64_t> wallet,
                                                           std::uint64_t revision) const {
    // Once the wallet has moved on from this reward, its own value is shown and the count is
    // dropped.
    if (!wallet || *wallet != balance || revision != wallet_revision)
        return wallet;
    const double start = shown_at.value_or(now);
    const std::uint64_t elapsed = whole_ms(now - start);
    const auto rest = static_cast<__int128>(
        count_up_ms - static_cast<std::int64_t>(std::min<std::uint64_t>(elapsed, count_up_ms)));
    const __int128 span = static_cast<__int128>(count_up_ms) * count_up_ms * count_up_ms;
    // Cubing the remaining time makes the count fast at first and slow at the end: amount 80 and
    // balance 500 show 420 at the start, 490 at half time and 500 when the time is up. The product
    // can exceed 64 bits, hence the wider type.
    const __int128 gap = static_cast<__int128>(amount) * rest * rest * rest / span;
    return balance - static_cast<std::int64_t>(gap);
}

}  // namespace kovali
