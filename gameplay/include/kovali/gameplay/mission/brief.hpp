// The brief table: one fixed row per story mission, with the text players see and the length of
// the mission.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kovali_gameplay::mission {

struct Brief {
    std::string_view id;  // also the name of the mission's module
    std::string_view title;
    std::string_view description;
    std::string_view shop;  // the shop category that offers the mission
    std::uint64_t duration_ms = 0;
};

// The nine rows in their fixed order.
std::span<const Brief> briefs();

// The row whose id equals `id` byte for byte; null for any other text.
const Brief* brief(std::string_view id);

// The row's position in the table; none for an id outside it.
std::optional<std::size_t> brief_index(std::string_view id);

}  // namespace kovali_gameplay::mission
