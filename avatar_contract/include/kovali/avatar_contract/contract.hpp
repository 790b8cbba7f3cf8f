#pragma once
// The avatar upload contract: decides whether a custom avatar file (an embedded VRM 0.x GLB) may
// be used, against fixed file, geometry, texture and spring-bone budgets. Pure: no I/O, no state.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kovali::avatar_contract {

// What an accepted avatar yields.
struct Metadata {
    std::string title;
    std::string author;
    std::uint64_t node_count = 0;
    std::uint64_t triangle_count = 0;
    std::uint64_t texture_bytes = 0;

    bool operator==(const Metadata&) const = default;
};

// The standard budgets used by validate.
inline constexpr std::uint64_t standard_texture_budget = 268'435'456;
inline constexpr std::uint64_t standard_scale = 1;

// Runs every rule with the given texture budget (bytes) and geometry scale; returns the first
// broken rule as its sentence.
std::expected<Metadata, std::string> validate_budget(std::span<const std::uint8_t> file,
                                                     std::uint64_t texture_budget,
                                                     std::uint64_t scale);

// The contract with the standard budgets.
std::expected<Metadata, std::string> validate(std::span<const std::uint8_t> file);

}  // namespace kovali::avatar_contract
