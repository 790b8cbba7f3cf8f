// A small show game used only by the tests, the fuzz target and the benchmarks to prove the show
// contract: a 6 × 6 floor whose tiles are torn out on a seeded schedule, a beacon that circles the
// deck, per-player markers, and a banner. It keeps saved and unsaved fields, a map keyed by ids,
// pairs and an optional, so restoring it exercises every part of the record reader.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::testing {

struct Probe {
    static constexpr std::uint64_t kCells = 36;
    static constexpr float kCell = 5.0f;

    std::uint64_t seed;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> gone;  // torn cell, tearing time
    std::map<std::uint32_t, std::uint8_t> lives;                // pawn id -> lives lost
    std::optional<std::uint32_t> leader;
    std::uint32_t count;
    std::uint64_t next;
    show::Grid grid;
    std::vector<std::uint8_t> pad;  // ballast for large states
    std::uint64_t draws;            // not saved: a restored game has it at 0

    static Probe make(std::uint64_t seed) {
        Probe p{};
        p.seed = seed;
        p.next = 1000;
        p.grid = {6, kCell, 0.0f};
        p.draws = 7;
        return p;
    }

    Stage stage() const { return Stage{15.0f, -10.0f, false, false, false, false, false}; }

    Vec3 spawn(std::uint64_t index) const { return show::ring_spawn(index, 5.0f); }

    static Vec3 cell_center(std::uint64_t k) {
        return {(static_cast<float>(k % 6) + 0.5f) * kCell - 15.0f, 0.0f,
                (static_cast<float>(k / 6) + 0.5f) * kCell - 15.0f};
    }

    bool torn(std::uint64_t k) const {
        for (const auto& [cell, at] : gone) {
            if (cell == k)
                return true;
        }
        return false;
    }

    void tick(World& w) {
        while (w.t >= next) {
            ++count;
            ++draws;
            next += 700;
            const auto k = show::kit::pick(seed, count, kCells);
            if (!torn(k)) {
                gone.emplace_back(static_cast<std::uint16_t>(k), w.t);
                w.fx(FxKind::blast, cell_center(k), 3.0f, 0xffb02e);
            }
        }
        for (const auto& [id, pos] : w.bodies()) {
            const auto cell = grid.standing(pos);
            if (cell && torn(*cell) && w.frozen(id) == false) {
                if (++lives[id] >= 3)
                    w.eliminate(id, "TORN");
                w.push(id, {0.0f, 6.0f, 0.0f});
                w.fx(FxKind::shock, pos, 2.0f, 0xff2d43);
            }
        }
        show::kit::score_survivors(w);
        leader.reset();
        std::int64_t best = -1;
        for (const Pawn& p : w.pawns) {
            if (p.out == 0 && p.score > best) {
                best = p.score;
                leader = p.id;
            }
        }
        show::kit::last_standing(w);
    }

    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
        for (std::uint64_t k = 0; k < kCells; ++k) {
            const Vec3 c = cell_center(k);
            const auto it =
                std::find_if(gone.begin(), gone.end(), [k](const auto& g) { return g.first == k; });
            if (it == gone.end()) {
                props.tile(0x10000 + static_cast<std::uint32_t>(k), c, 2.47f, 2.47f).emissive =
                    0.25f + 0.1f * static_cast<float>(k % 3);
                continue;
            }
            if (it->second > UINT64_MAX - 700 || t >= it->second + 700)
                continue;
            const float f = t > it->second ? static_cast<float>(t - it->second) / 700.0f : 0.0f;
            Prop& p = props.add(0x10000 + static_cast<std::uint32_t>(k), shape::tile,
                                {c.x, -14.0f * f * f - 0.2f, c.z}, {2.47f, 0.2f, 2.47f});
            p.color = 0xff2d43;
            p.alpha = 1.0f - f;
        }
        const float a = static_cast<float>(t % 12000) / 12000.0f * 6.2831855f +
                        show::kit::unit(seed, 99) * 6.2831855f;
        props.orb(0x20000, {10.0f * std::cos(a), 2.0f, 10.0f * std::sin(a)}, 0.8f)
            .set_fill(static_cast<float>(t % 1000) / 1000.0f);
        props.beam(0x20001, {0.0f, 0.5f, 0.0f}, {10.0f * std::cos(a), 2.0f, 10.0f * std::sin(a)},
                   0.1f);
        props.ring(0x20002, 0.0f, 0.0f, 0.0f, 4.0f + static_cast<float>(count % 5));
        props.column(0x20003, -12.0f, 12.0f, 0.0f, 6.0f, 0.5f);
        if (leader)
            props.flag(0x20004, {0.0f, 3.0f, 0.0f}).anchor = leader;
        if (viewer)
            props.gem(0x20005, {0.0f, 1.0f, 0.0f}).anchor = viewer;
    }

    show::Guide hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
        const auto cell = grid.standing(pawn.pos);
        if (!cell || !torn(*cell))
            return {};
        return {Vec3{0.0f, 0.0f, 0.0f}, true};
    }

    std::string banner(std::uint64_t t) const {
        return fmt::format("{} torn · {:.1f} s", gone.size(), static_cast<float>(t) / 1000.0f);
    }
};

}  // namespace kovali_gameplay::testing

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::testing::Probe> {
    using Probe = kovali_gameplay::testing::Probe;
    static constexpr std::string_view name = "Probe";
    static constexpr auto fields = std::make_tuple(
        field("seed", &Probe::seed), field("gone", &Probe::gone), field("lives", &Probe::lives),
        field("leader", &Probe::leader), field("count", &Probe::count), field("next", &Probe::next),
        field("grid", &Probe::grid), field("pad", &Probe::pad, defaulted));

    // Cells index the floor table: a state naming a cell off the floor is refused.
    static std::optional<std::string> check(const Probe& p) {
        if (p.grid.n != 6)
            return "grid of the wrong size";
        for (const auto& [cell, at] : p.gone) {
            if (cell >= Probe::kCells)
                return fmt::format("cell {} is off the floor", cell);
        }
        return std::nullopt;
    }
};

namespace kovali_gameplay::testing {

// The registry the tests use: the built-in one with the probe in the first show row.
inline const show::games::Registry& probe_registry() {
    static const show::games::Registry registry =
        show::games::registry().with(Kind::MeteorStorm, show::games::entry<Probe>());
    return registry;
}

}  // namespace kovali_gameplay::testing
