#pragma once
// The destination check and server command text of a travel request.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace city_scheduler {

inline constexpr std::size_t max_travel_destination = 96;

// True for 1 to 96 bytes of ASCII letters, digits, '-' and '_'.
[[nodiscard]] bool valid_travel_destination(std::string_view destination);

// The spawn command payload "/travel <destination>", or none when the destination fails the
// check (nothing is then sent to the server).
[[nodiscard]] std::optional<std::string> travel_payload(std::string_view destination);

}  // namespace city_scheduler
