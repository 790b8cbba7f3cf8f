// The server-side runner of one show: it owns the players, the recent effects, the command queues
// and the game, and advances them tick by tick.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/view.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show {

class Live {
  public:
    static constexpr std::size_t kMaxPawns = 16;
    static constexpr std::size_t kMaxFx = 48;
    static constexpr std::uint64_t kFxLifeMs = 4000;
    static constexpr std::uint64_t kMaxDeltaMs = 250;
    static constexpr std::uint64_t kLeftAfterMs = 3000;
    // The largest derived speed per axis, in m/s: far beyond any running or falling player, and
    // small enough that lengths and products of velocities stay finite in saved state.
    static constexpr float kMaxSpeed = 1000.0f;

    // A runner for the kind's game created from the seed; none when the kind has no show game.
    static std::optional<Live> create(Kind kind, std::uint64_t seed,
                                      const games::Registry& registry = games::registry());
    explicit Live(std::unique_ptr<Mode> mode);

    Live(const Live& other);
    Live& operator=(const Live& other);
    Live(Live&&) noexcept = default;
    Live& operator=(Live&&) noexcept = default;

    // Adds a player; true also when already enrolled, false for a 17th.
    bool enrol(std::uint32_t id);
    // The pawn's position in join order; 0 for an unknown id.
    std::size_t slot(std::uint32_t id) const;
    void set_acts(std::span<const std::pair<std::uint32_t, Act>> acts);
    // Advances the show to `now` and returns the events of this tick.
    std::vector<Event> tick(std::uint64_t now, std::uint64_t dt, std::uint64_t seed,
                            std::uint64_t duration,
                            std::span<const std::pair<std::uint32_t, Vec3>> positions);
    ShowView view(std::uint64_t t, bool live, Vec3 origin) const;
    Scene scene(std::uint64_t t, Vec3 origin) const;

    const Mode& mode() const { return *mode_; }
    Mode& mode() { return *mode_; }

    std::vector<Pawn> pawns;
    std::vector<Fx> fx;
    Cmds cmds;
    std::vector<Vec3> sites;            // written by the host
    std::vector<Vec3> route;            // written by the host (a mission run), stage-local
    std::vector<std::uint32_t> riders;  // written by the host
    float ground = 0.0f;                // written by the host
    bool started = false;

  private:
    std::unique_ptr<Mode> mode_;
};

}  // namespace kovali_gameplay::show

template <>
struct fmt::formatter<kovali_gameplay::Act> : fmt::formatter<std::string_view> {
    auto format(const kovali_gameplay::Act& a, format_context& ctx) const {
        return fmt::format_to(ctx.out(),
                              "Act {{ kind: {}, serial: {}, combo: {}, dodging: {}, facing: {}, "
                              "fire: {}, hack: {}, aim: [{}, {}, {}] }}",
                              a.kind, a.serial, a.combo, a.dodging, a.facing, a.fire, a.hack,
                              a.aim.x, a.aim.y, a.aim.z);
    }
};

// A pawn shows every field in declaration order.
template <>
struct fmt::formatter<kovali_gameplay::Pawn> : fmt::formatter<std::string_view> {
    auto format(const kovali_gameplay::Pawn& p, format_context& ctx) const {
        auto out = fmt::format_to(
            ctx.out(),
            "Pawn {{ id: {}, pos: [{}, {}, {}], vel: [{}, {}, {}], present: {}, grounded: {}, "
            "still: {}, absent: {}, frozen_until: {}, goal: ",
            p.id, p.pos.x, p.pos.y, p.pos.z, p.vel.x, p.vel.y, p.vel.z, p.present, p.grounded,
            p.still, p.absent, p.frozen_until);
        if (p.goal) {
            out = fmt::format_to(out, "Some([{}, {}, {}])", p.goal->x, p.goal->y, p.goal->z);
        } else {
            out = fmt::format_to(out, "None");
        }
        return fmt::format_to(
            out,
            ", riding: {}, out: {}, team: {}, score: {}, step: {}, target: {}, "
            "place: {}, hint: {:?}, hp: {}, hp_max: {}, act: {}, seen_attack: {}, "
            "bonus_hp: {} }}",
            p.riding, p.out, p.team, p.score, p.step, p.target, p.place, p.hint, p.hp, p.hp_max,
            p.act, p.seen_attack, p.bonus_hp);
    }
};

// A runner shows as "Live" with its pawns only.
template <>
struct fmt::formatter<kovali_gameplay::show::Live> : fmt::formatter<std::string_view> {
    auto format(const kovali_gameplay::show::Live& live, format_context& ctx) const {
        auto out = fmt::format_to(ctx.out(), "Live {{ pawns: [");
        for (std::size_t i = 0; i < live.pawns.size(); ++i) {
            out = fmt::format_to(out, "{}{}", i ? ", " : "", live.pawns[i]);
        }
        return fmt::format_to(out, "] }}");
    }
};
