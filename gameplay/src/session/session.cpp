/*
 * Holds the parts of a session shared by all games: enrolment, results, respawns and queries. A
 * session runs in one of two ways, fixed in the constructor: if the registry supplies a mode, live
 * holds it and does the work; otherwise the contestants map does. Most methods therefore branch on
 * live first. Live modes use coordinates relative to the session's origin, and the conversions to
 * and from world positions happen here.
 */
#include "kovali/gameplay/session.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay {
namespace {

// A reported position stands 0.85 m above the feet; a point to stand on is 0.05 m higher still.
constexpr float kEye = 0.85f;
constexpr float kClearance = 0.05f;

// Five symbols from 1 to 4. The same seed and player always give the same sequence, so it can be
// worked out again at will.
std::vector<std::uint32_t> memory_sequence(std::uint64_t seed, std::uint32_t id) {
    std::vector<std::uint32_t> s;
    for (std::uint64_t i = 0; i < 5; ++i) {
        s.push_back(static_cast<std::uint32_t>(mix(seed ^ (std::uint64_t{id} << 32) ^ i) & 3) + 1);
    }
    return s;
}

// Not mix of a changed input: the constant enters after the first shift.
std::vector<std::uint32_t> secret_code(std::uint64_t seed, std::uint32_t id) {
    std::vector<std::uint32_t> s;
    for (std::uint64_t i = 0; i < 4; ++i) {
        // The player id sits above bit 24 and the index in the lowest bits, giving each of the
        // four positions its own input.
        const std::uint64_t x = seed ^ (std::uint64_t{id} << 24) ^ i;
        std::uint64_t z = (x ^ (x >> 30) ^ 0xa553) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        s.push_back(static_cast<std::uint32_t>((z ^ (z >> 31)) & 3) + 1);
    }
    return s;
}

}  // namespace

// Distance is measured on the ground and the rim counts as inside. The height band leaves out
// players well above or below the target.
bool near(Vec3 p, const Target& t) {
    if (!p.finite())
        return false;
    if (!(p.y >= 0.3f && p.y <= 3.0f))
        return false;
    const float dx = p.x - t.x;
    const float dz = p.z - t.z;
    return dx * dx + dz * dz <= t.radius * t.radius;
}

// Only the address of the rules table is kept, so the table must outlive the session.
Session::Session(Kind kind, std::string id, Vec3 origin, std::uint64_t seed,
                 const show::games::Registry& registry, const arena::Table& arena_rules)
    : kind(kind), id(std::move(id)), seed(seed), origin(origin), arena_rules_(&arena_rules) {
    if (auto mode = registry.create(kind, seed))
        live.emplace(std::move(mode));
}

bool Session::enrol(std::uint32_t player) {
    if (live)
        return live->enrol(player);
    // Enrolling again succeeds and changes nothing, even when the session is full.
    if (contestants.contains(player))
        return true;
    if (contestants.size() >= kMaxPlayers)
        return false;
    // Pairs players in order of enrolment: the first two form team 0, the next two team 1.
    const auto team = static_cast<std::uint32_t>(contestants.size() >> 1);
    Contestant c;
    c.progress.player_id = player;
    c.progress.team = team;
    c.sequence = memory_sequence(seed, player);
    c.code = secret_code(seed, player);
    legs.try_emplace(team, 0u);
    // try_emplace keeps an existing entry, so the first member of a team starts as its carrier.
    carriers.try_emplace(team, player);
    contestants.emplace(player, std::move(c));
    return true;
}

// The event carries the reason code as given, while the player's hint shows it with spaces for
// underscores.
Event Session::eliminate(Contestant& c, std::string_view reason) {
    c.done = true;
    std::string hint(reason);
    std::replace(hint.begin(), hint.end(), '_', ' ');
    c.progress.hint = std::move(hint);
    return Eliminated{c.progress.player_id, reason};
}

Event Session::finish(Contestant& c, std::int64_t score) {
    c.progress.score = score;
    c.done = true;
    return Finished{c.progress.player_id, score};
}

// Plays out whatever time is left in a single tick at the last known positions. Past the limit the
// step is 0.
std::vector<Event> Session::expire() {
    if (!live)
        return {};
    const std::uint64_t d = saturating_sub(kind.spec().duration_ms, elapsed);
    const std::vector<std::pair<std::uint32_t, Vec3>> current(positions.begin(), positions.end());
    return tick(d, current);
}

void Session::set_sites(std::span<const Vec3> points) {
    if (!live)
        return;
    std::vector<Vec3> sites;
    for (const Vec3& p : points) {
        const Vec3 s{p.x - origin.x, 0.0f, p.z - origin.z};
        // Drops points practically on the origin. A NaN coordinate also fails this comparison and
        // is dropped.
        if (std::fabs(s.x) + std::fabs(s.z) > 1.0f)
            sites.push_back(s);
    }
    // Nearest first; points equally far away keep the order they came in.
    std::stable_sort(sites.begin(), sites.end(), [](const Vec3& a, const Vec3& b) {
        return std::strong_order(a.x * a.x + a.z * a.z, b.x * b.x + b.z * b.z) < 0;
    });
    live->sites = std::move(sites);
}

void Session::set_riders(std::vector<std::uint32_t> ids) {
    if (live)
        live->riders = std::move(ids);
}

std::vector<std::pair<std::uint32_t, Vec3>> Session::take_respawns() {
    std::vector<std::pair<std::uint32_t, Vec3>> out;
    if (live) {
        // The exchange empties the queue while reading it, so each respawn is handed out once.
        for (const auto& [player, p] : std::exchange(live->cmds.respawn, {})) {
            out.emplace_back(
                player, Vec3{p.x + origin.x, p.y + origin.y + kEye + kClearance, p.z + origin.z});
        }
        return out;
    }
    // Arena respawns need no shift. Entries for players who have finished, or have no known
    // position, are discarded.
    for (auto& entry : std::exchange(arena.respawns, {})) {
        const auto c = contestants.find(entry.first);
        if (c != contestants.end() && !c->second.done && positions.contains(entry.first))
            out.push_back(entry);
    }
    return out;
}

std::optional<Vec3> Session::spawn_point(std::uint32_t player) const {
    if (!live)
        return std::nullopt;
    const Vec3 p = live->mode().d_spawn(live->slot(player));
    return Vec3{origin.x + p.x, origin.y + p.y + kEye + kClearance, origin.z + p.z};
}

// Seats spectators around the stage, 7 m beyond its extent and 5 m up. City stages have no such
// place, and a player without a pawn gets the default spot.
std::optional<Vec3> Session::spectator_point(std::uint32_t player) const {
    if (!live)
        return std::nullopt;
    const Stage st = live->mode().d_stage();
    if (st.city)
        return std::nullopt;
    const float e = st.extent + 7.0f;
    float dx = -9.0f;
    float dz = e;
    for (std::size_t i = 0; i < live->pawns.size(); ++i) {
        if (live->pawns[i].id != player)
            continue;
        // Pawns take the four sides in turn, and each group of four moves 6 m along its side:
        // offsets -9, -3, 3, 9. Pawn 5 sits on the +x side at z = -3.
        const float a = (static_cast<float>(i >> 2) - 1.5f) * 6.0f;
        switch (i & 3) {
            case 0:
                dx = a, dz = e;
                break;
            case 1:
                dx = e, dz = a;
                break;
            case 2:
                dx = a, dz = -e;
                break;
            default:
                dx = -e, dz = a;
                break;
        }
        break;
    }
    return Vec3{origin.x + dx, origin.y + 5.0f + kEye + kClearance, origin.z + dz};
}

// A value from 0 to 3, drawn anew every 8 s from seed and phase. The phase stops at 4, so from 32
// s on the colour stays the same.
std::uint32_t Session::safe_colour() const {
    const std::uint64_t phase = std::min<std::uint64_t>(elapsed / 8000, 4);
    std::uint64_t z = (seed ^ (seed >> 30) ^ phase) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) & 3);
}

bool Session::is_frozen(std::uint32_t player) const {
    if (!live)
        return false;
    for (const Pawn& p : live->pawns) {
        // The freeze ends exactly at frozen_until, and a pawn that is out never counts as frozen.
        if (p.id == player)
            return p.out == 0 && p.frozen_until > elapsed;
    }
    return false;
}

std::optional<Stage> Session::stage() const {
    if (!live)
        return std::nullopt;
    return live->mode().d_stage();
}

}  // namespace kovali_gameplay
