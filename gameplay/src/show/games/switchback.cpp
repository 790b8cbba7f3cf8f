/*
 * Runs a race up five flights of treads that drop some time after their first touch, against up to
 * two pace drones. A drone's position follows from seed and time, while burn holds the first touch
 * of each tread, by pawn or drone. State::tick first drops expired touches, then lets the drones
 * touch, then moves on to the pawns, whose landings and progress live in best. sound() turns burn
 * into a forecast, and hint uses it to choose lanes and jumps. scene draws the treads from the
 * same touches.
 */
#include "kovali/gameplay/show/switchback.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::switchback {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr float kTreadRun = 1.65f;
// Twenty treads of 1.65 m.
constexpr float kFlightRun = 33.0f;
constexpr float kDroneSpeed[2] = {10.0f, 8.5f};
// Five flights of 33 m, each followed by 11 m across a landing. At 10 and 8.5 m/s the drones are
// home after 22 s and about 25.9 s.
constexpr float kDronePath = 220.0f;
constexpr std::uint64_t kCatchFreeze = 500;
// When a climber waiting before a flight would reach each of its first six treads.
constexpr std::array<std::uint64_t, 6> kEntryTimes = {166, 304, 441, 579, 716, 854};

// Even flights climb towards +x and odd ones towards -x. Multiplying x by this sign lets the rest
// of the code treat each flight as running the same way.
float side(std::uint64_t r) {
    return r % 2 == 0 ? 1.0f : -1.0f;
}

// The flight a position belongs to: by height off the flights' ends, else by its z.
std::uint64_t flight_of(Vec3 p) {
    // On a landing the height decides: y = 6 gives flight 1, the one about to begin, and the top
    // landing at y = 30 gives 5, which is no flight. Between the ends, flight 0 covers z from 17.7
    // to 28.7 and each further flight lies 11 m lower in z.
    if (std::fabs(p.x) > 16.7f)
        return saturate_u64(std::round(p.y / 6.0f));
    return std::min<std::uint64_t>(saturate_u64(std::floor(std::max((28.7f - p.z) / 11.0f, 0.0f))),
                                   4);
}

// The distance a pace drone has covered at t, not capped.
float drone_path(std::uint64_t j, std::uint64_t t) {
    return static_cast<float>(t) / 1000.0f * kDroneSpeed[j];
}

// The drone's lanes on flight r: first half and second half.
std::pair<std::uint64_t, std::uint64_t> drone_lanes(std::uint64_t seed, std::uint64_t j,
                                                    std::uint64_t r) {
    const std::uint64_t n = lanes(r);
    const std::uint64_t q = kit::pick(seed, r + 7, n);
    // With three lanes the drones use different ones in each half: for q = 0, drone 0 takes lanes
    // 0 then 1 and drone 1 takes 2 then 0. With two lanes both drones take the same pair.
    if (n == 3)
        return j == 0 ? std::pair{q, (q + 1) % 3} : std::pair{(q + 2) % 3, q};
    return {q, 1 - q};
}

}  // namespace

std::uint64_t travel(std::uint64_t n) {
    // Milliseconds to run n treads at 137.5 ms each, rounded down: 3 treads take 412 ms.
    // kEntryTimes uses the same spacing.
    return 1375 * n / 10;
}

bool keep_touched(std::pair<std::uint16_t, std::uint32_t> entry, std::uint64_t t) {
    // Dividing the key by 60 recovers the flight, and with it the fuse. An entry lives until the
    // tread is back, after which the tread can be touched and dropped again.
    return t < saturating_add_u64(entry.second, fuse(entry.first / 60) + kComeBack);
}

std::uint64_t lanes(std::uint64_t r) {
    return r < 2 ? 3 : 2;
}

float lane_z(std::uint64_t r, std::uint64_t lane) {
    // Centres the lanes on the flight: flight 0 has them at z = 19.8, 22 and 24.2, flight 2 at
    // -1.1 and 1.1.
    const float c = lanes(r) == 3 ? 1.0f : 0.5f;
    return 22.0f - 11.0f * static_cast<float>(r) + (static_cast<float>(lane) - c) * 2.2f;
}

float tread_x(std::uint64_t r, std::uint64_t k) {
    // Centre of the tread: tread 0 is at x = -15.675 on flight 0 and at +15.675 on flight 1.
    return ((static_cast<float>(k) + 0.5f) * kTreadRun - 16.5f) * side(r);
}

float tread_top(std::uint64_t r, std::uint64_t k) {
    // Tread 4 of flight 1 is at 7.5 m. The last tread of a flight is level with the landing after
    // it.
    return 6.0f * static_cast<float>(r) + 0.3f * static_cast<float>(k + 1);
}

std::uint16_t tread_key(Tread t) {
    // Unique while k is below 20 and lane below 3. Flight 2, lane 1, tread 5 gives 145.
    // keep_touched relies on the factor of 60, so the two must change together.
    return static_cast<std::uint16_t>(t.k + 60 * t.r + 20 * t.lane);
}

std::uint64_t fuse(std::uint64_t r) {
    constexpr std::uint64_t kFuse[kFlights] = {1500, 1500, 1400, 1300, 1200};
    return kFuse[std::min<std::uint64_t>(r, 4)];
}

Vec3 tread_point(Tread t) {
    return {tread_x(t.r, t.k), tread_top(t.r, t.k), lane_z(t.r, t.lane)};
}

Vec3 checkpoint(std::uint64_t o) {
    // o is the number of landings reached, 0 meaning the ground at the start. Two landings give
    // (-19.5, 12.1, 0), before flight 2. Larger values are held at 4, the last landing with a
    // flight still to climb.
    if (o == 0)
        return {-19.5f, 0.1f, 22.0f};
    const std::uint64_t c = std::min<std::uint64_t>(o, 4);
    const float f = static_cast<float>(c);
    return {c % 2 == 1 ? 19.5f : -19.5f, 6.0f * f + 0.1f, 22.0f - 11.0f * f};
}

bool on_landing(std::uint64_t i, Vec3 p, float vy) {
    // Landing i lies at the end of flight i: landing 1 is at x = -20, 12 m up. The limits are the
    // half sizes drawn in scene plus 0.3 m, and the last landing is shorter. As the speed limit
    // excludes jumps, only a real stop or walk counts.
    const float top = 6.0f * static_cast<float>(i + 1);
    const float cx = i % 2 == 0 ? 20.0f : -20.0f;
    const float cz = i >= 4 ? -22.0f : 18.2f - 11.0f * static_cast<float>(i);
    const float tz = i >= 4 ? 5.3f : 10.8f;
    return std::fabs(p.x - cx) <= 3.8f && std::fabs(p.z - cz) <= tz &&
           std::fabs(p.y - top) < 0.35f && std::fabs(vy) < 1.0f;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    return {-19.0f - 2.0f * static_cast<float>(i / 4), 0.1f,
            19.6f + 1.6f * static_cast<float>(i % 4)};
}

bool State::gap(Tread t) const {
    if (t.r == 0)
        return false;
    // Each lane of flights 1 to 4 misses two treads in a row: a draw of 2 removes treads 5 and 6.
    const std::uint64_t g1 = kit::pick(seed, 40 + 10 * t.r + t.lane, 5);
    if (t.k == g1 + 3 || t.k == g1 + 4)
        return true;
    if (t.r < 3)
        return false;
    // Flights 3 and 4 lose a second pair further up: with g1 = 2 and a draw of 1, treads 12 and
    // 13.
    const std::uint64_t g2 = g1 + kit::pick(seed, 80 + 10 * t.r + t.lane, 4);
    return t.k == g2 + 9 || t.k == g2 + 10;
}

bool State::real(Tread t) const {
    // The range tests come before gap(), which takes the indexes as given.
    return t.r < kFlights && t.lane < lanes(t.r) && t.k < kTreads && !gap(t);
}

std::optional<std::uint32_t> State::touched(std::uint16_t key) const {
    const auto it = std::find_if(burn.begin(), burn.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    if (it == burn.end())
        return std::nullopt;
    return it->second;
}

bool State::sound(Tread t, std::uint64_t at) const {
    if (!real(t))
        return false;
    const auto b = touched(tread_key(t));
    if (!b)
        return true;
    // The tread is absent from gone up to but not including back. Testing 200 ms later as well
    // rejects one that would drop just after the foot lands: touched at 1000 on flight 0, it is
    // gone at 2500 and counts as sound only before 2300.
    const std::uint64_t gone = saturating_add_u64(*b, fuse(t.r));
    const std::uint64_t back = saturating_add_u64(gone, kComeBack);
    const auto in = [&](std::uint64_t x) { return x >= gone && x < back; };
    return !in(at) && !in(saturating_add_u64(at, 200));
}

void State::touch(Tread t, std::uint64_t at) {
    // Only the first touch starts the fuse; later ones neither extend nor restart it. Missing
    // treads are ignored too, which matters because drones pass over gaps.
    if (!real(t) || touched(tread_key(t)))
        return;
    burn.emplace_back(tread_key(t), static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                        at, std::numeric_limits<std::uint32_t>::max())));
}

std::optional<Tread> State::standing(Vec3 p) const {
    for (std::uint64_t r = 0; r < kFlights; ++r) {
        // u is the distance from the foot of the flight in its climbing direction. All flights
        // share the same x range, so height and lane decide which one it is.
        const float u = p.x * side(r) + 16.5f;
        if (!(u >= 0.0f && u < kFlightRun))
            continue;
        const std::uint64_t k =
            std::min<std::uint64_t>(saturate_u64(std::floor(u / kTreadRun)), kTreads - 1);
        if (!(std::fabs(p.y - tread_top(r, k)) < 0.45f))
            continue;
        for (std::uint64_t lane = 0; lane < lanes(r); ++lane) {
            const Tread t{r, lane, k};
            // Lanes are 2.2 m apart, so 1.1 m leaves no space between them; exactly on a border
            // the lower lane wins.
            if (std::fabs(p.z - lane_z(r, lane)) <= 1.1f && !gap(t))
                return t;
        }
    }
    return std::nullopt;
}

Vec3 State::drone(std::uint64_t j, std::uint64_t t) const {
    const float path = std::min(drone_path(j, t), kDronePath);
    // Each 44 m of path is one flight and its landing. At the full 220 m the quotient is 5, so the
    // cap keeps the drone on flight 4 with d = 44, the end of the last landing. Drone 0 at 5 s has
    // path 50: flight 1, 6 m in, at x = 10.5.
    const std::uint64_t r = std::min<std::uint64_t>(saturate_u64(std::floor(path / 44.0f)), 4);
    const float d = path - 44.0f * static_cast<float>(r);
    const float f = std::min(d, kFlightRun);
    const auto [first, second] = drone_lanes(seed, j, r);
    if (d <= kFlightRun) {
        // In centimetres: between 15 and 18 m along the flight the drone glides from its first
        // lane to its second.
        const std::uint64_t m = saturate_u64(100.0f * f);
        float w = 0.0f;
        if (m >= 1800)
            w = 1.0f;
        else if (m > 1500)
            w = static_cast<float>(m - 1500) / 300.0f;
        return {(f - 16.5f) * side(r), 6.0f * static_cast<float>(r) + 6.0f * f / kFlightRun,
                kit::lerp(lane_z(r, first), lane_z(r, second), w)};
    }
    // On the landing it drifts to the first lane of the next flight, so the path has no jump in z
    // when that flight begins. After the last flight it ends at the middle of the finish.
    const float to = r + 1 < kFlights ? lane_z(r + 1, drone_lanes(seed, j, r + 1).first) : -22.0f;
    return {17.7f * side(r), 6.0f * static_cast<float>(r + 1),
            kit::lerp(lane_z(r, second), to, std::clamp((d - kFlightRun) / 11.0f, 0.0f, 1.0f))};
}

std::optional<Tread> State::drone_tread(std::uint64_t j, std::uint64_t t) const {
    // Must split the path exactly as drone() does, or the treads that drop would not be those
    // under the drawn drone.
    const float path = std::min(drone_path(j, t), kDronePath);
    const std::uint64_t r = std::min<std::uint64_t>(saturate_u64(std::floor(path / 44.0f)), 4);
    const float d = path - 44.0f * static_cast<float>(r);
    if (d > kFlightRun)
        return std::nullopt;
    const auto [first, second] = drone_lanes(seed, j, r);
    // The lane changes at 16.5 m, the middle of the glide.
    return Tread{r, d < 16.5f ? first : second,
                 std::min<std::uint64_t>(saturate_u64(std::floor(d / kTreadRun)), kTreads - 1)};
}

std::uint64_t State::drones_home(std::uint64_t t) const {
    std::uint64_t n = 0;
    for (std::uint64_t j = 0; j < std::min<std::uint8_t>(pacers, kMaxPacers); ++j)
        n += drone_path(j, t) >= kDronePath ? 1 : 0;
    return n;
}

Choice<EntryKey> State::entry_lane(std::uint64_t r, std::uint64_t t, std::uint32_t id,
                                   std::uint64_t first, std::uint64_t last,
                                   std::optional<Choice<EntryKey>> best) const {
    for (std::uint64_t lane = first; lane < last; ++lane) {
        // Counts how many of the first six treads will still hold when the pawn reaches each of
        // them, stopping at the first that will not.
        std::uint64_t run = 0;
        while (run < kEntryTimes.size() &&
               sound({r, lane, run}, saturating_add_u64(t, kEntryTimes[run])))
            ++run;
        // The second part spreads pawns over equally good lanes: for id 4 the values are 1, 2 and
        // 0, so lane 1 wins.
        const EntryKey key{run, (id + 7u * static_cast<std::uint32_t>(lane)) % 3u};
        if (!best || key >= best->key)
            best = Choice<EntryKey>{key, lane};
    }
    return best.value_or(Choice<EntryKey>{{0, 0}, first});
}

std::uint64_t State::ahead(std::uint64_t r, std::uint64_t lane, std::uint64_t k,
                           std::uint64_t t) const {
    std::uint64_t count = 0;
    // Each tread is judged at the time a runner would get there, up to six ahead or to the end of
    // the flight.
    for (std::uint64_t m = 1; m <= 6 && k + m < kTreads; ++m) {
        if (!sound({r, lane, k + m}, saturating_add_u64(t, travel(m))))
            break;
        ++count;
    }
    return count;
}

Choice<RunKey> State::run_lane(std::uint64_t r, std::uint64_t k, std::uint64_t current,
                               std::uint64_t t, std::uint64_t first, std::uint64_t last,
                               std::optional<Choice<RunKey>> best) const {
    for (std::uint64_t lane = first; lane < last; ++lane) {
        // Counts above 4 are treated alike, so a pawn keeps its lane unless another one is clearly
        // better in the next few treads.
        const RunKey key{std::min<std::uint64_t>(ahead(r, lane, k, t), 4), lane == current};
        if (!best || key >= best->key)
            best = Choice<RunKey>{key, lane};
    }
    return best.value_or(Choice<RunKey>{{0, false}, first});
}

std::optional<Tread> State::escape_tile(std::uint64_t r, std::uint64_t k, std::uint64_t t,
                                        std::uint64_t from) const {
    // Nearest tread first, and within a tread the lowest lane, so the first hit is the shortest
    // way on.
    for (std::uint64_t d = from; d < kTreads; ++d) {
        const std::uint64_t at = saturating_add_u64(t, travel(saturating_sub(d, k)));
        for (std::uint64_t lane = 0; lane < lanes(r); ++lane) {
            if (sound({r, lane, d}, at) &&
                sound({r, lane, std::min<std::uint64_t>(d + 1, kTreads - 1)}, t))
                return Tread{r, lane, d};
        }
    }
    return std::nullopt;
}

void State::start(World& world) {
    const std::size_t n = world.pawns.size();
    // Drones fill up small fields: two with fewer than 3 pawns, one with 3 to 5, none from 6.
    pacers = n < 3 ? 2 : n <= 5 ? 1 : 0;
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    // Has to come before any touch: touch() ignores a tread that still has an entry, so an expired
    // one would keep a returned tread from dropping again.
    std::erase_if(burn, [&](const auto& entry) { return !keep_touched(entry, now); });
    for (std::uint64_t j = 0; j < std::min<std::uint8_t>(pacers, kMaxPacers); ++j) {
        if (const auto t = drone_tread(j, now))
            touch(*t, now);
    }
    const std::uint64_t home = drones_home(now);

    for (const auto& [id, p] : world.bodies()) {
        const Pawn* pawn = world.pawn(id);
        const float vy = pawn ? pawn->vel.y : 0.0f;
        Best climb = best.contains(id) ? best.at(id) : Best{};
        // These refer to the local copy, which is written back to best further down; a finisher
        // leaves the loop before that.
        std::uint32_t& o = climb.landings;
        float& progress = climb.progress;

        if (const auto t = standing(p)) {
            const auto b = touched(tread_key(*t));
            // Only a fresh touch makes a spark, so standing still does not repeat it every tick.
            if (!(b && saturating_sub(now, *b) < fuse(t->r) + kComeBack)) {
                touch(*t, now);
                world.fx(FxKind::spark, {p.x, p.y + 0.2f, p.z}, 0.8f, kAmber);
            }
        }
        // Starts at the count already reached, so it never goes down. A climber who skips a
        // landing is credited with the higher one.
        for (std::uint64_t i = o; i < kFlights; ++i) {
            if (on_landing(i, p, vy)) {
                world.fx(FxKind::spark, {p.x, p.y + 1.0f, p.z}, 2.0f, kGreen);
                o = static_cast<std::uint32_t>(i + 1);
            }
        }
        if (o >= kFlights) {
            const auto finished = static_cast<std::uint64_t>(std::count_if(
                world.pawns.begin(), world.pawns.end(), [](const Pawn& q) { return q.out == 1; }));
            // Drones already home count like finished pawns, so each one that beat the climber
            // affects its score.
            const std::int64_t score = kit::race_score(
                finished + home, saturating_sub(world.duration, now), world.duration);
            world.set_score(id, std::clamp<std::int64_t>(score, 0, 500));
            world.progress(id, 5, 5);
            world.finish(id);
            continue;
        }
        // Progress is taken only on the ground, so a high jump earns nothing. On a landing the
        // fraction stays 0 and the height picks the flight.
        if (pawn && pawn->grounded) {
            std::uint64_t flight = 0;
            float fraction = 0.0f;
            if (std::fabs(p.x) > 16.7f) {
                flight = std::min<std::uint64_t>(flight_of(p), 5);
            } else {
                flight = flight_of(p);
                fraction = std::clamp((p.x * side(flight) + 16.5f) / kFlightRun, 0.0f, 1.0f);
            }
            // Half way up flight 2 gives 2.5 / 5 = 0.5. Flights below the last landing reached are
            // ignored.
            if (flight < kFlights && flight >= o)
                progress = std::max(progress, (fraction + static_cast<float>(flight)) / 5.0f);
        }
        // More than 2 m below the last landing reached: with two landings that is under 10 m. The
        // climber goes back to that landing and is frozen for half a second, but only while still
        // in play.
        if (p.y < 6.0f * static_cast<float>(o) - 2.0f) {
            const Vec3 back = checkpoint(o);
            if (pawn && pawn->out == 0 && back.finite()) {
                world.respawn(id, back);
                world.freeze(id, kCatchFreeze);
            }
        }
        best[id] = climb;
        if (progress > 0.005f)
            world.set_score(id,
                            std::clamp<std::int64_t>(40 + saturate_i64(260.0f * progress), 0, 500));
        world.progress(id, o, 5);

        const std::uint32_t flight = o + 1;
        if (pacers == 0) {
            world.hint(id, fmt::format("Flight {}/{} \xc2\xb7 treads drop behind the leader",
                                       flight, kFlights));
            continue;
        }
        std::uint64_t leading = 0;
        for (std::uint64_t j = 0; j < std::min<std::uint8_t>(pacers, kMaxPacers); ++j) {
            // Compares shares of the whole course; the 0.01 margin keeps a near tie from being
            // shown as a lead.
            if (std::min(drone_path(j, now), kDronePath) / kDronePath > progress + 0.01f)
                ++leading;
        }
        if (leading > 0) {
            world.hint(id, fmt::format("Flight {}/{} \xc2\xb7 {} pace drone{} ahead", flight,
                                       kFlights, leading, leading == 1 ? "" : "s"));
        } else {
            world.hint(id, fmt::format("Flight {}/{} \xc2\xb7 ahead of the pace drones", flight,
                                       kFlights));
        }
    }
}

void State::fell(World& world, std::uint32_t id) {
    const auto it = best.find(id);
    // Landings already reached are kept, and a pawn with no record starts again on the ground.
    world.respawn(id, checkpoint(it == best.end() ? 0 : it->second.landings));
}

std::string State::banner(std::uint64_t t) const {
    if (pacers == 0)
        return "Race to the top \xc2\xb7 a tread drops 1.5 s after its first touch \xc2\xb7 violet "
               "steps are solid";
    const std::uint64_t home = drones_home(t);
    if (home > 0)
        return fmt::format("{} pace drone{} home \xc2\xb7 reach the top", home,
                           home == 1 ? "" : "s");
    return "Beat the pace drones to the top \xc2\xb7 their treads drop too \xc2\xb7 violet steps "
           "are solid";
}

Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 p = pawn.pos;
    const std::uint64_t r = flight_of(p);
    // On the top landing flight_of gives 5, and there is nothing left to steer towards.
    if (r >= kFlights)
        return {};
    const float s = side(r);
    const float u = p.x * s + 16.5f;
    const std::uint64_t n = lanes(r);
    const auto tread = [&](std::uint64_t lane, std::uint64_t k, bool jump = false) {
        return Guide{tread_point({r, lane, k}), jump};
    };

    if (u < 0.0f) {
        // Before the flight: the lane whose first treads hold longest, ties to a seeded choice.
        const std::uint64_t chosen = entry_lane(r, t, pawn.id, 0, n).lane;
        // Wait unless the first three treads of the chosen lane will hold on arrival.
        for (std::uint64_t k = 0; k < 3; ++k) {
            if (!sound({r, chosen, k}, saturating_add_u64(t, kEntryTimes[k])))
                return {};
        }
        const float z = lane_z(r, chosen);
        // First line up with the lane in front of the flight, then run at its second tread, whose
        // centre and top are the point below.
        if (std::fabs(p.z - z) > 0.7f)
            return {Vec3{-18.1f * s, p.y, z}, false};
        return {Vec3{-14.025f * s, 6.0f * static_cast<float>(r) + 0.6f, z}, false};
    }

    // More than 1.2 m under the slope of flight 0 means the pawn is beneath it. It first walks
    // sideways to z = 17.2, clear of the 4.3 m band, and then back to x = -19, where the branch
    // above takes over.
    if (r == 0 && p.y < 6.0f * u / kFlightRun - 1.2f) {
        if (std::fabs(p.z - 22.0f) < 4.3f)
            return {Vec3{p.x, 0.0f, 17.2f}, false};
        return {Vec3{-19.0f, 0.0f, p.z}, false};
    }

    const std::uint64_t raw = saturate_u64(std::floor(u / kTreadRun));
    const std::uint64_t k = std::min<std::uint64_t>(raw, kTreads - 1);
    // From the last two treads, walk straight on to the landing. This also keeps k at 17 or less
    // below, so 19 - k cannot wrap and k + 2 is still a tread.
    if (raw >= 18)
        return {Vec3{18.5f * s, p.y, p.z}, false};

    std::uint64_t current = 0;
    for (std::uint64_t lane = 1; lane < n; ++lane) {
        if (std::fabs(p.z - lane_z(r, lane)) < std::fabs(p.z - lane_z(r, current)))
            current = lane;
    }
    const std::uint64_t run = run_lane(r, k, current, t, 0, n).lane;
    // Run on if the next three treads hold, or as many as are left: at k = 17 two are enough.
    if (ahead(r, run, k, t) >= std::min<std::uint64_t>(19 - k, 3))
        return tread(run, k + 2);

    if (pawn.grounded) {
        // Otherwise jump to the nearest tread that holds on arrival together with the one after
        // it. If the search runs past the end of the flight, the landing itself is the target.
        for (std::uint64_t d = k + 3; d <= k + 11; ++d) {
            if (d >= kTreads)
                return {Vec3{18.5f * s, 6.0f * static_cast<float>(r + 1), p.z}, true};
            const std::uint64_t at = saturating_add_u64(t, travel(d - k));
            for (std::uint64_t lane = 0; lane < n; ++lane) {
                if (sound({r, lane, d}, at) &&
                    sound({r, lane, std::min<std::uint64_t>(d + 1, kTreads - 1)}, at))
                    return tread(lane, d, true);
            }
        }
        return tread(run, k + 2);
    }
    // Already in the air: no new jump, only a tread to steer towards while coming down.
    if (const auto landing = escape_tile(r, k, t, k + 1))
        return {tread_point(*landing), false};
    return {Vec3{18.5f * s, p.y, p.z}, false};
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::uint64_t r = 0; r < kFlights; ++r) {
        const auto rf = static_cast<float>(r);
        for (std::uint64_t lane = 0; lane < lanes(r); ++lane) {
            for (std::uint64_t k = 0; k < kTreads; ++k) {
                const Tread tr{r, lane, k};
                if (gap(tr))
                    continue;
                const std::uint16_t key = tread_key(tr);
                const Vec3 top = tread_point(tr);
                const std::uint64_t f = fuse(r);
                std::optional<std::uint64_t> e;
                // Touches later than the drawn time are ignored, which also keeps the subtraction
                // from wrapping.
                if (const auto b = touched(key); b && *b <= t)
                    e = t - *b;
                // By time since the touch: solid and flashing red before the fuse ends, not drawn
                // for the next 4200 ms, then faint and not yet solid until kComeBack has passed,
                // then normal again.
                if (e && *e >= f && *e < f + 4200)
                    continue;  // dropped
                Prop& step = props.add(0x10000 + key, shape::tile, {top.x, top.y - 0.2f, top.z},
                                       {0.785f, 0.2f, 1.05f});
                if (e && *e < f) {
                    step.solid = true;
                    step.color = kRed;
                    step.emissive = (t / 100) % 2 == 0 ? 2.5f : 0.8f;
                } else if (e && *e < f + kComeBack) {
                    step.alpha = 0.25f;
                } else {
                    step.solid = true;
                    step.emissive = 0.5f + 0.12f * rf;
                }
            }
        }
        // Two fixed steps beside each flight, with tops 2 m and 4 m above its foot. They have no
        // entry in burn and so never drop.
        for (std::uint32_t n = 0; n < 2; ++n) {
            const float x = (n == 0 ? -5.5f : 5.5f) * side(r);
            Prop& violet = props.add(0x20000 + 2 * static_cast<std::uint32_t>(r) + n, shape::box,
                                     {x, 6.0f * rf + (n == 0 ? 1.75f : 3.75f), 27.5f - 11.0f * rf},
                                     {1.25f, 0.25f, 1.2f});
            violet.solid = true;
            violet.color = kViolet;
            violet.emissive = 1.3f;
        }
        const auto id = static_cast<std::uint32_t>(r);
        if (r < 4) {
            // Centre plus half height gives 6(r + 1), the height on_landing tests for; the two
            // must stay in step.
            Prop& landing = props.add(0x30000 + id, shape::box,
                                      {20.0f * side(r), 6.0f * rf + 5.7f, 18.2f - 11.0f * rf},
                                      {3.5f, 0.3f, 10.5f});
            landing.solid = true;
        } else {
            Prop& finish =
                props.add(0x30000 + id, shape::box, {20.0f, 29.7f, -22.0f}, {3.5f, 0.3f, 5.0f});
            finish.solid = true;
            finish.color = kGreen;
        }
        Prop& arrow = props.add(0x40000 + id, shape::streak,
                                {-17.9f * side(r), 6.0f * rf + 0.1f, 22.0f - 11.0f * rf},
                                {1.5f, 0.05f, 1.5f});
        arrow.yaw = side(r) * kPi / 2.0f;
        arrow.color = kGreen;
        arrow.emissive = 1.5f;
    }
    Prop& light = props.add(0x50000, shape::column, {20.0f, 38.0f, -22.0f}, {1.2f, 8.0f, 1.2f});
    light.color = kGreen;
    light.alpha = 0.35f;
    Prop& ring = props.add(0x50001, shape::ring, {20.0f, 30.05f, -22.0f}, {2.8f, 0.05f, 2.8f});
    ring.color = kGreen;
    ring.emissive = 2.0f;

    for (std::uint32_t j = 0; j < std::min<std::uint8_t>(pacers, kMaxPacers); ++j) {
        // Drawn from the same path that drone_tread follows, so the treads catch fire beneath the
        // visible drone.
        const Vec3 at = drone(j, t);
        const std::uint32_t color = j == 0 ? kPink : kAmber;
        Prop& body =
            props.add(0x60000 + j, shape::drone, at + Vec3{0.0f, 1.2f, 0.0f}, {0.7f, 0.7f, 0.7f});
        body.color = color;
        body.emissive = 3.0f;
        Prop& beam = props.beam(0x70000 + j, at + Vec3{0.0f, 0.9f, 0.0f},
                                at + Vec3{0.0f, 0.1f, 0.0f}, 0.08f);
        beam.color = color;
        beam.alpha = 0.45f;
    }
}

}  // namespace kovali_gameplay::show::switchback

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::switchback::State>::check(const State& state) {
    // pacers also serves as the bound for the index into the two drone speeds, so a loaded state
    // with a larger number is rejected.
    if (state.pacers > kovali_gameplay::show::switchback::kMaxPacers)
        return fmt::format("pacers {} is more than the two pace drones", state.pacers);
    return std::nullopt;
}
