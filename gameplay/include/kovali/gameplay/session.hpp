// One round of one minigame as the server runs it: enrolment, the clock, the rules of the twelve
// classic kinds, the dispatch to the arena rules and to the show runner, and the views.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay {

// The SplitMix64 finaliser, 64-bit wrap-around; every seeded choice of the classic rules.
constexpr std::uint64_t mix(std::uint64_t x) {
    std::uint64_t z = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// One player of a classic or arena kind.
struct Contestant {
    std::optional<std::uint64_t> answered;  // the last pulse or beat answered
    // Every pulse or beat answered, one bit each: a beat is missed only when it has no bit, so
    // an answer given while the player reported no position still counts at the next report.
    std::uint32_t answered_mask = 0;
    Progress progress;
    std::vector<std::uint32_t> sequence;  // memory circuit, five symbols 1..4
    std::vector<std::uint32_t> code;      // code breaker, four symbols 1..4
    std::uint64_t held = 0;               // beacon control, ms inside the circle
    std::uint64_t settled = 0;            // scans, pulses or beats already settled
    std::uint64_t control_ms = 0;         // arena holding, control or survival time
    bool done = false;                    // finished or eliminated
};

// Whether a reported position reaches a target: finite, 0.3 <= y <= 3.0, and inside its circle.
bool near(Vec3 position, const Target& target);

class Session {
  public:
    static constexpr std::size_t kMaxPlayers = 16;

    // A round of the kind at the stage origin; a show kind gets a runner when the registry has
    // its game, an arena kind is run by its row of the arena table.
    Session(Kind kind, std::string id, Vec3 origin, std::uint64_t seed,
            const show::games::Registry& registry = show::games::registry(),
            const arena::Table& arena_rules = arena::table());

    bool enrol(std::uint32_t id);
    Event eliminate(Contestant& contestant, std::string_view reason);
    std::vector<Event> expire();
    void set_sites(std::span<const Vec3> points);
    void set_riders(std::vector<std::uint32_t> ids);
    std::vector<std::pair<std::uint32_t, Vec3>> take_respawns();
    std::optional<Vec3> spawn_point(std::uint32_t id) const;
    std::optional<Vec3> spectator_point(std::uint32_t id) const;
    std::uint32_t safe_colour() const;
    bool is_frozen(std::uint32_t id) const;
    std::optional<Stage> stage() const;

    // Advances the clock by dt and runs the rules with this tick's reported positions.
    std::vector<Event> tick(std::uint64_t dt,
                            std::span<const std::pair<std::uint32_t, Vec3>> positions);
    // A player's symbol input: the events it caused, or the reason code of a refusal.
    std::expected<std::vector<Event>, std::string_view> action(
        std::uint32_t id, std::span<const std::uint32_t> symbols);

    Target target(std::uint64_t index, float dx, float dz, float radius, std::string label,
                  std::string kind, std::uint32_t color) const;
    std::vector<Target> targets() const;
    GameView view() const;
    std::uint64_t performance(std::uint32_t id) const;
    std::optional<ArenaView> collision_view() const;

    Kind kind;
    std::string id;
    std::uint64_t seed;
    Vec3 origin;
    std::uint64_t elapsed = 0;
    std::map<std::uint32_t, Contestant> contestants;
    std::map<std::uint32_t, Vec3> positions;
    std::map<std::uint32_t, std::uint32_t> legs;
    std::map<std::uint32_t, std::uint32_t> carriers;
    ArenaState arena;
    std::optional<show::Live> live;

    const arena::Table& arena_rules() const { return *arena_rules_; }

  private:
    const arena::Table* arena_rules_;
    std::vector<Event> tick_classic(std::uint64_t dt);
    void tick_contestant(Contestant& c, Vec3 p, std::uint64_t dt,
                         const std::vector<Target>& targets, std::vector<Event>& events);
    void relay_hand_over();
    std::vector<Event> act_memory(Contestant& c, std::span<const std::uint32_t> symbols);
    std::expected<std::vector<Event>, std::string_view> act_pulse(
        Contestant& c, std::span<const std::uint32_t> symbols);
    std::vector<Event> act_code(Contestant& c, std::span<const std::uint32_t> symbols);
    std::expected<std::vector<Event>, std::string_view> act_courier(
        Contestant& c, std::span<const std::uint32_t> symbols);
    std::expected<std::vector<Event>, std::string_view> act_rhythm(
        Contestant& c, std::span<const std::uint32_t> symbols);
    std::expected<std::vector<Event>, std::string_view> act_relay(
        Contestant& c, std::span<const std::uint32_t> symbols);
    Event finish(Contestant& c, std::int64_t score);
};

}  // namespace kovali_gameplay
