#pragma once
// Upload preparation: turns an avatar within generous limits into one that passes the standard
// contract, by shrinking oversized textures and compacting partly used geometry.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kovali/avatar_contract/contract.hpp"

namespace kovali::avatar_contract {

struct PreparedAvatar {
    std::vector<std::uint8_t> glb;
    Metadata metadata;
};

// The enlarged budgets of the first check.
inline constexpr std::uint64_t prepare_texture_budget = 536'870'912;
inline constexpr std::uint64_t prepare_scale = 4;

std::expected<PreparedAvatar, std::string> prepare(std::span<const std::uint8_t> file);

}  // namespace kovali::avatar_contract
