#pragma once
// The credits notice that a city game's reward makes, and the balance the toast counts up to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovali {

struct RewardNotification {
    std::optional<double> shown_at{};  // the first tick after the notice was made
    std::string title;                 // at most 48 characters, no control characters
    std::int64_t amount = 0;           // at least 1
    std::int64_t balance = 0;          // at least `amount`
    std::uint64_t wallet_revision = 0;
    bool won = false;  // finished first

    static constexpr std::size_t max_title_chars = 48;
    // How long the toast counts up to the new balance, in milliseconds.
    static constexpr std::int64_t count_up_ms = 1200;

    // No notice for an amount below 1 or a balance below the amount.
    static std::optional<RewardNotification> create(std::int64_t amount, std::int64_t balance,
                                                    std::uint64_t wallet_revision,
                                                    std::string_view title, bool won);

    // The balance the toast shows at `now`: from `balance` - `amount` to `balance` along a cubic
    // ease-out while the wallet is the one this notice paid into; the wallet itself otherwise.
    std::optional<std::int64_t> balance_at(double now, std::optional<std::int64_t> wallet,
                                           std::uint64_t revision) const;

    friend bool operator==(const RewardNotification&, const RewardNotification&) = default;
};

}  // namespace kovali
