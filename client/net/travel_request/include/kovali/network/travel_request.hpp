#pragma once
// The server command that asks for a move to a travel destination.

#include <cstddef>
#include <optional>
#include <string_view>

#include "kovali/protocol/velthorium.hpp"

namespace city_scheduler {

inline constexpr std::size_t max_travel_destination = 96;

// True for 1 to 96 bytes of ASCII letters, digits, '-' and '_'.
[[nodiscard]] bool valid_travel_destination(std::string_view destination);

// The spawn command "/travel <destination>", or none when the destination fails the check
// (nothing is then sent to the server).
[[nodiscard]] std::optional<protocol::ClientMessage> travel_request(std::string_view destination);

}  // namespace city_scheduler
