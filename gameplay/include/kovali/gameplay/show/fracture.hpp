// Fracture: a stair of ten rows of paired panels, one of each pair holding; the start platform
// and then the rows fall away behind the climbers on a fixed schedule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::fracture {

inline constexpr std::uint8_t kRows = 10;
inline constexpr std::uint64_t kFinishPlace = 11;  // place 0 the start platform, i + 1 row i

// When place k (0..10) falls away.
std::uint64_t collapse_at(std::uint64_t place);

// The rows flashed at the start, one from each stretch of the stair: 0-2, 3-4, 5-7, 8-9.
std::array<std::uint8_t, 4> start_rows(std::uint64_t seed);

using Break = std::tuple<std::uint8_t, std::uint8_t, std::uint64_t>;  // row, panel, when

struct State {
    std::uint64_t seed;
    std::vector<std::uint8_t> known;  // per row: 0 untried, p + 1 panel p known to hold
    std::vector<Break> broken;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> flash;  // holding panels shown to all
    std::uint64_t flash_from;
    std::uint64_t flash_until;
    // Not saved: the panel of each row that gives way, and each player's progress (place, when).
    std::vector<std::uint8_t> weak;
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> reached;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // The (row, holding panel) pairs of the rows, in their order.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> show(
        std::span<const std::uint8_t> rows) const;
    // Puts a player who came off the stair back on its last safe place, or out once it is gone.
    void drop(World& world, std::uint32_t id);
    bool is_broken(std::uint8_t row, std::uint8_t panel) const;
    // The holding panel of a row (panel 1 for a row without a weak entry).
    std::uint8_t holding(std::uint8_t row) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::fracture

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::fracture::State> {
    using State = kovali_gameplay::show::fracture::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("known", &State::known), field("broken", &State::broken),
        field("flash", &State::flash), field("flash_from", &State::flash_from),
        field("flash_until", &State::flash_until));
};
