#pragma once

#include <chrono>
#include <cstdint>

namespace portal_client {

// How long a device link may take at most, whatever the grant says.
inline constexpr std::chrono::seconds max_link_time{600};

// The grant's expiry, capped at max_link_time.
std::chrono::seconds link_time(std::uint64_t expires_in);

// The first polling interval: below 6 seconds 5, from 30 seconds on 30.
std::chrono::seconds first_poll_interval(std::uint64_t interval);

// The interval after a "slow_down" answer: 5 seconds more, at most 60.
std::chrono::seconds slowed_down(std::chrono::seconds interval);

}  // namespace portal_client
