/*
 * Clamps the portal's time values to ranges the client can work with.
 */
#include "kovali/portal/link_timing.hpp"

#include <algorithm>

namespace portal_client {

std::chrono::seconds link_time(std::uint64_t expires_in) {
    const auto cap = static_cast<std::uint64_t>(max_link_time.count());
    // The cap is applied before the cast, as a huge unsigned value could turn negative.
    return std::chrono::seconds(static_cast<std::int64_t>(std::min(expires_in, cap)));
}

std::chrono::seconds first_poll_interval(std::uint64_t interval) {
    // An interval of 0 also becomes 5.
    if (interval < 6)
        return std::chrono::seconds(5);
    if (interval >= 30)
        return std::chrono::seconds(30);
    return std::chrono::seconds(static_cast<std::int64_t>(interval));
}

std::chrono::seconds slowed_down(std::chrono::seconds interval) {
    // 5 becomes 10, while 58 stops at 60.
    return std::min(interval + std::chrono::seconds(5), std::chrono::seconds(60));
}

}  // namespace portal_client
