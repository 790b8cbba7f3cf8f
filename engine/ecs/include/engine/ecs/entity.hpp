#pragma once
// Entity ids: an index into the entity table and the generation that tells reused indices apart.

#include <cstdint>
#include <functional>
#include <limits>

#include <fmt/core.h>

namespace engine::ecs {

struct Entity {
    std::uint32_t index = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t generation = std::numeric_limits<std::uint32_t>::max();

    // An id that never names a live entity.
    static constexpr Entity placeholder() { return {}; }

    constexpr std::uint64_t to_bits() const { return (std::uint64_t{generation} << 32) | index; }
    constexpr bool is_placeholder() const { return *this == placeholder(); }
    friend constexpr bool operator==(Entity, Entity) = default;
    friend constexpr auto operator<=>(Entity a, Entity b) { return a.to_bits() <=> b.to_bits(); }
};

}  // namespace engine::ecs

template <>
struct std::hash<engine::ecs::Entity> {
    std::size_t operator()(engine::ecs::Entity e) const noexcept {
        return std::hash<std::uint64_t>{}(e.to_bits());
    }
};

// The engine's one debug form of an entity: "<index>v<generation>", e.g. "12v3".
template <>
struct fmt::formatter<engine::ecs::Entity> : fmt::formatter<std::string_view> {
    template <class Ctx>
    auto format(engine::ecs::Entity e, Ctx& ctx) const {
        if (e.is_placeholder()) {
            return fmt::format_to(ctx.out(), "PLACEHOLDER");
        }
        return fmt::format_to(ctx.out(), "{}v{}", e.index, e.generation);
    }
};
