#pragma once
// The show or mission stage the client draws: the rebuilt game with the view it came from, the
// stage key and clock, the effects already fired, the drawn part entities and the solid boxes
// that movement and the camera meet.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include <engine/ecs/entity.hpp>

#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali {

// One axis-aligned solid box of the stage, in world coordinates.
struct SolidBox {
    glm::vec3 center{0.0F};
    glm::vec3 half_size{0.0F};
};

// Which effect a view entry is: its time and its position in eighths of a metre across the
// ground, so that the same effect in a later view has the same key.
struct FxKey {
    std::uint64_t t = 0;
    std::int32_t x = 0;
    std::int32_t z = 0;
    friend bool operator==(const FxKey&, const FxKey&) = default;
};

struct FxKeyHash {
    std::size_t operator()(const FxKey& key) const noexcept;
};

// One drawn part: the prop id and which of its parts (0 to 2).
struct PartKey {
    std::uint32_t id = 0;
    std::uint8_t slot = 0;
    friend bool operator==(const PartKey&, const PartKey&) = default;
};

struct PartKeyHash {
    std::size_t operator()(const PartKey& key) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t{key.id} << 8) | key.slot);
    }
};

// Resource: the games and missions a stage is rebuilt with. The library's own by default; tests
// put their own games in.
struct StageRules {
    kovali_gameplay::show::games::Registry games = kovali_gameplay::show::games::registry();
    kovali_gameplay::mission::Registry missions = kovali_gameplay::mission::registry();
};

// Resource, inserted empty at start-up.
struct ShowStage {
    // The rebuilt game of the current stage with its view; none without a stage or when the
    // server's state does not read.
    std::optional<kovali_gameplay::show::Replica> replica;
    // Which round or mission run the replica belongs to; kept when the stage ends.
    std::string key;
    // Effects that must not fire again.
    std::unordered_set<FxKey, FxKeyHash> seen_fx;
    // The drawn part entities.
    std::unordered_map<PartKey, engine::ecs::Entity, PartKeyHash> parts;
    // Rewritten every frame by the stage drawing.
    std::vector<SolidBox> solids;
    // Milliseconds of the game's own time.
    double clock = 0.0;
    // The last stage key whose state could not be read, so the warning is written once per key.
    std::string warned;

    // The distance along `direction`, in multiples of its length and at most `max_distance`, at
    // which the ray first enters a solid box; a box holding the origin (surface included) does
    // not count. Only reads `solids`; allocates nothing.
    [[nodiscard]] std::optional<float> ray(glm::vec3 origin, glm::vec3 direction,
                                           float max_distance) const;
};

namespace show_visuals {

// A float as a 32-bit integer, truncated toward zero and saturating; not-a-number gives 0.
std::int32_t saturate_i32(float value);

FxKey fx_key(const kovali_gameplay::Fx& fx);

}  // namespace show_visuals

}  // namespace kovali
