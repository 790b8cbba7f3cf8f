/*
 * Runs a race back and forth between two decks across a grid of pillars that sink in waves. sunk()
 * decides from the seed, pillar and time alone whether a pillar is down, so scene can look ahead
 * to warn of drops and guide can test a landing before the jump. State::tick counts crossings in
 * who, keeps the furthest progress in best and then calls guide, which stores a target in goals.
 * hint only returns that stored target, so its advice is as fresh as the last tick. fell puts a
 * pawn back on the deck where its current crossing began.
 */
#include "kovali/gameplay/show/stepping_stones.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::stepping_stones {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kCycle = 8000;
constexpr std::uint64_t kCalm = 1500;
// The decks begin 23 m from the middle, so an arrival needs 0.2 m beyond the edge.
constexpr float kArrive = 23.2f;
constexpr float kOnPillar = 1.5999999f;  // the f32 just below 1.6

// The share of the show's ramp reached in a cycle: 0 in cycle 0, then cyc × 8000 / 32000.
float ramp(std::uint64_t cyc) {
    // Reaches 1 in cycle 4 and keeps growing after that, so a caller that needs a share must cap
    // it or use it only for early cycles.
    return cyc == 0 ? 0.0f : static_cast<float>(cyc) * 8000.0f / 32000.0f;
}

std::uint64_t pattern_of(std::uint64_t seed, std::uint64_t b) {
    // The cap keeps the pattern within the six that wave_holds knows, 0 to 5.
    return std::min<std::uint64_t>(5, saturate_u64(6.0f * kit::unit(seed, b + 1)));
}

// Whether one wave (base b, pattern, sweep f, band g) holds pillar i down s ms into its cycle.
bool wave_holds(std::uint64_t seed, std::uint64_t b, std::uint64_t pattern, std::size_t i,
                std::uint64_t s, float f, float g) {
    // Needs s >= kCalm, since s - kCalm below is unsigned; sunk returns before the call otherwise.
    // The pattern gives each pillar a phase: by column, by row, by diagonal, as a checkerboard, in
    // rings around the middle, or by a seeded draw per pillar.
    const float c = static_cast<float>(i % 5);
    const float r = static_cast<float>(i / 5);
    float phase = 0.0f;
    switch (pattern) {
        case 0:
            phase = 0.25f * c;
            break;
        case 1:
            phase = r / 5.0f;
            break;
        case 2:
            phase = (c + r) / 9.0f;
            break;
        case 3:
            phase = 0.5f * static_cast<float>((i / 5 + i % 5) % 2);
            break;
        case 4:
            phase =
                std::min(1.0f, 0.5f * std::max(std::fabs(r - 2.5f) - 0.5f, std::fabs(c - 2.0f)));
            break;
        default:
            phase = kit::unit(seed, 97 * b + i);
            break;
    }
    const bool forward = kit::unit(seed, b + 2) < 0.5f;
    // d counts sweeps since the calm ended. Scaling the phase by 1 - g means no pillar is down at
    // d = 0. In cycle 0 (f 5200, g 0.34) with a forward wave, column 4 is down from 1500 to 3268
    // ms, column 2 from 3216 to 4984 and column 0 from 4932 to 6700.
    const float d = static_cast<float>(s - kCalm) / f;
    const float at = forward ? phase * (1.0f - g) + d : phase * (1.0f - g) - d;
    const float in = at - std::floor(at);
    // Down during the top g of each turn. A forward wave enters that band at 1 - g and a backward
    // one at 1, hence the two formulas below.
    if (!(in > 1.0f - g))
        return false;
    // The moment this hold began. Holds that would begin at 7000 ms or later are dropped, while an
    // earlier one may last to the end of the cycle, where the next calm raises the pillar.
    const float reached = forward ? static_cast<float>(s) - f * (in - (1.0f - g))
                                  : static_cast<float>(s) - f * (1.0f - in);
    return reached < 7000.0f;
}

float flat(Vec3 a, Vec3 b) {
    return ground_distance(a, b);
}

// The first pillar whose top the point stands over (within 1.6 m on both axes).
std::optional<std::size_t> pillar_under(Vec3 pos) {
    // Pillars have a half width of 1.3 m, so this allows 0.3 m of overhang. Height is not checked
    // here.
    for (std::size_t i = 0; i < kPillars; ++i) {
        const Vec3 p = pillar_at(i);
        if (std::fabs(pos.x - p.x) <= kOnPillar && std::fabs(pos.z - p.z) <= kOnPillar)
            return i;
    }
    return std::nullopt;
}

std::uint64_t pawn_seed(std::uint64_t seed, std::uint32_t id) {
    // Mixing the id into the higher bits gives each pawn its own sequence of draws from the show's
    // seed.
    return seed ^ (static_cast<std::uint64_t>(id) << 20);
}

std::uint8_t crossings(const std::map<std::uint32_t, std::uint8_t>& who, std::uint32_t id) {
    const auto k = who.find(id);
    // A pawn not yet listed counts as having made no crossing.
    return k == who.end() ? 0 : k->second;
}

// Distance travelled towards the destination of crossing k (odd: towards +z).
float ahead(float z, std::uint8_t k) {
    return k % 2 == 1 ? z : -z;
}

void beacon(Scene& props, float z) {
    Prop& column = props.add(0x20000, shape::column, {0.0f, 11.0f, z}, {1.2f, 11.0f, 1.2f});
    column.color = kGreen;
    column.alpha = 0.35f;
    Prop& ring = props.add(0x20001, shape::ring, {0.0f, 0.05f, z}, {2.8f, 0.05f, 2.8f});
    ring.color = kGreen;
    ring.emissive = 2.0f;
}

}  // namespace

Vec3 pillar_at(std::size_t i) {
    // Rows of five, 7 m apart and centred on the origin: pillar 0 is at (-14, -17.5) and pillar 12
    // at (0, -3.5).
    return {(static_cast<float>(i % 5) - 2.0f) * 7.0f, 0.0f,
            (static_cast<float>(i / 5) - 2.5f) * 7.0f};
}

bool sunk(std::uint64_t seed, std::size_t i, std::uint64_t t) {
    const std::uint64_t cyc = t / kCycle;
    const std::uint64_t s = t % kCycle;
    if (s < kCalm)
        return false;
    float f = 3200.0f;
    float g = 0.3f;
    // Waves get faster and hold longer: f is 5200, 4700, 4200 and 3700 ms in cycles 0 to 3, then
    // 3200. g grows from 0.34 to 0.48 by cycle 4 and returns to 0.3 from cycle 5, when a second
    // wave joins.
    if (cyc == 0) {
        f = 5200.0f;
        g = 0.34f;
    } else if (cyc <= 3) {
        const float h = ramp(cyc);
        f = 5200.0f - 2000.0f * h;
        g = 0.34f + 0.13999999f * h;
    } else if (cyc == 4) {
        g = 0.48f;
    }
    // Seven draw indexes per cycle: the first wave uses b + 1 and b + 2, the second b + 4 to b +
    // 6, so the two waves and neighbouring cycles do not share these draws.
    const std::uint64_t b = 7 * cyc;
    const std::uint64_t first = cyc == 0 ? 0 : pattern_of(seed, b);
    if (wave_holds(seed, b, first, i, s, f, g))
        return true;
    if (cyc < 5)
        return false;
    const std::uint64_t b2 = b + 3;
    const std::uint64_t second =
        (pattern_of(seed, b2) +
         std::min<std::uint64_t>(4, saturate_u64(5.0f * kit::unit(seed, b2 + 3))) + 1) %
        6;
    return wave_holds(seed, b2, second, i, s, f, g);
}

bool holds(std::uint64_t seed, std::size_t i, std::uint64_t t0, std::uint64_t t1) {
    const std::uint64_t q = saturating_sub(t1, t0);
    // 3q div 4 without the overflow of 3q: q less the rounded-up quarter.
    const std::uint64_t three_quarters = q - (q / 4 + (q % 4 != 0 ? 1 : 0));
    // Samples five moments instead of the whole span. That is enough while the gaps between
    // samples are shorter than the shortest hold, 3200 × 0.3 = 960 ms; the longest span used here,
    // 700 ms, has gaps of 175 ms. A caller with a span of several seconds could miss a drop.
    for (std::uint64_t at : {t0, t0 + q / 4, t0 + q / 2, t0 + three_quarters, t1}) {
        if (sunk(seed, i, at))
            return false;
    }
    return true;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index % 8) - 3.5f) * 3.4f, 0.1f,
            25.0f + 2.0f * static_cast<float>(index / 8)};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        who[p.id] = 0;
}

std::optional<Vec3> State::choose(Vec3 pos, std::uint8_t k, float reach, bool forward,
                                  std::uint64_t t0, std::uint64_t t1) const {
    const float d = k % 2 == 1 ? 1.0f : -1.0f;
    // The far deck wins over any pillar as soon as it is in reach. Clamping x keeps the landing
    // point inside the deck's half width of 17 m.
    const Vec3 landing{std::clamp(pos.x, -15.5f, 15.5f), 0.0f, 24.6f * d};
    if (flat(landing, pos) <= reach)
        return landing;
    std::optional<Vec3> best;
    float best_score = 0.0f;
    for (std::size_t i = 0; i < kPillars; ++i) {
        const Vec3 p = pillar_at(i);
        const float distance = flat(p, pos);
        const float progress = (p.z - pos.z) * d;
        // The negated comparisons also reject NaN distances. With forward set, a pillar must gain
        // more than 2 m; without it, sideways and backward pillars are allowed too.
        if (!(distance <= reach) || (forward && !(progress > 2.0f)) || !holds(seed, i, t0, t1))
            continue;
        // Gain counts in full and sideways drift costs 0.35 per metre. From (0, 24.6) heading to
        // -z, the pillar at (0, 17.5) scores 7.1 and the one at (7, 17.5) scores 4.65. On a tie
        // the later pillar wins.
        const float score =
            progress - 0.35f * std::fabs(p.x - pos.x) - (forward ? 0.0f : 0.5f * distance);
        if (!best || score >= best_score) {
            best = p;
            best_score = score;
        }
    }
    return best;
}

void State::guide(const World& world, std::uint32_t id, Vec3 pos, std::uint8_t k, float vy,
                  bool grounded) {
    const std::uint64_t t = world.t;
    const std::uint64_t own = pawn_seed(seed, id);
    if (std::fabs(pos.y) < 0.5f && grounded) {
        // One fixed draw per pawn sets both its patience and its reach: w = 0.5 waits 750 ms and
        // looks 13.5 m ahead, while a larger w waits less and reaches further.
        const float w = kit::unit(own, 5);
        const std::uint64_t since = planning.try_emplace(id, t).first->second;
        std::optional<Vec3> proposal;
        if (t >= saturating_add_u64(since, saturate_u64((1.0f - w) * 900.0f) + 300)) {
            // Redrawn every 900 ms. Below 0.2 the pawn judges pillars by their state right now,
            // otherwise by their state 1.9 to 2.5 s ahead, when it would arrive.
            const bool now = kit::unit(own, t / 900) < 0.2f;
            proposal = now ? choose(pos, k, 11.0f + 5.0f * w, true, t, saturating_add_u64(t, 300))
                           : choose(pos, k, 11.0f + 5.0f * w, true, saturating_add_u64(t, 1900),
                                    saturating_add_u64(t, 2500));
        }
        // This escape does not wait for the planning delay: if the pillar underfoot goes within
        // 700 ms and there is no proposal, any direction will do.
        if (const auto under = pillar_under(pos);
            under && !proposal && !holds(seed, *under, t, saturating_add_u64(t, 700))) {
            proposal = choose(pos, k, 14.0f, false, saturating_add_u64(t, 1900),
                              saturating_add_u64(t, 2300));
        }
        if (proposal) {
            goals[id] = *proposal;
        } else {
            // Clearing the goal matters because hint repeats whatever is stored, and an old target
            // may no longer hold.
            goals.erase(id);
        }
        return;
    }
    const auto goal = goals.find(id);
    if (goal == goals.end())
        return;
    // Taking off ends the planning spell, so the delay starts afresh after the next landing.
    planning.erase(id);
    // Time in seconds until height 0, from y + vy·t - 9.81·t²/2 = 0. From 5 m with no vertical
    // speed it is about 1.01 s. The height is floored at 0 so that the root stays real.
    const float fall = (std::sqrt(std::max(pos.y, 0.0f) * 19.62f + vy * vy) + vy) / 9.81f;
    const std::uint64_t landing =
        saturating_add_u64(t, saturate_u64(std::min(2.2f, std::max(0.0f, fall)) * 1000.0f));
    // A goal on a deck matches no pillar and is therefore never replanned in the air.
    std::optional<std::size_t> aimed;
    for (std::size_t i = 0; i < kPillars && !aimed; ++i) {
        if (flat(pillar_at(i), goal->second) < 0.1f)
            aimed = i;
    }
    // Replan only with enough height and time left to change course. The new reach is limited by
    // the remaining fall, 9.9 m for 1.0 s, and the old goal stays if nothing else qualifies.
    if (aimed && pos.y > 0.5f && fall > 0.25f &&
        !holds(seed, *aimed, landing, saturating_add_u64(landing, 150))) {
        if (const auto replan = choose(pos, k, (fall - 0.1f) * 11.0f, false, landing,
                                       saturating_add_u64(landing, 300))) {
            goal->second = *replan;
        }
    }
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    for (const auto& [id, pos] : world.bodies()) {
        std::uint8_t k = crossings(who, id);
        // Pawns that are done are skipped, so their score and progress stay as they were set on
        // finishing.
        if (k >= kCrossings)
            continue;
        const Pawn* pawn = world.pawn(id);
        const float vy = pawn ? pawn->vel.y : 0.0f;
        const bool grounded = pawn && pawn->grounded;
        if (ahead(pos.z, k) > kArrive && std::fabs(pos.y) < 0.5f && std::fabs(vy) < 1.0f) {
            who[id] = static_cast<std::uint8_t>(k + 1);
            best[id] = static_cast<float>(k + 1);
            // The old goal lies in the direction of the crossing just completed, and the next one
            // runs the other way.
            goals.erase(id);
            world.fx(FxKind::spark, {pos.x, 1.0f, pos.z}, 2.5f, kGreen);
            if (k + 1 == kCrossings) {
                const std::int64_t score = kit::race_score(
                    kit::finished_count(world), saturating_sub(world.duration, t), world.duration);
                world.set_score(id, std::min<std::int64_t>(500, std::max<std::int64_t>(0, score)));
                world.progress(id, kCrossings, kCrossings);
                world.hint(id, "Across");
                world.finish(id);
                continue;
            }
            // The rest of this tick then measures progress, and guides, in the new direction.
            ++k;
        }
        if (pos.y > -0.5f) {
            // Whole crossings plus the share of the 46 m between the decks. The 0.99 cap leaves
            // the step to the next whole number to a real arrival. Half way through the second
            // crossing gives 1.5 and a score of 140.
            const float p =
                std::min(0.99f, std::clamp((ahead(pos.z, k) + 23.0f) / 46.0f, 0.0f, 1.0f)) +
                static_cast<float>(k);
            float& b = best.try_emplace(id, 0.0f).first->second;
            // Keeping the maximum means that stepping back or being put back costs no points.
            b = std::max(b, p);
            world.set_score(id,
                            std::clamp<std::int64_t>(40 + saturate_i64(b * 200.0f / 3.0f), 0, 500));
        }
        world.progress(id, k, kCrossings);
        world.hint(id,
                   fmt::format("Crossing {}/{} \xc2\xb7 {} platform \xc2\xb7 blink means it drops",
                               k + 1, kCrossings, k % 2 == 0 ? "north" : "south"));
        guide(world, id, pos, k, vy, grounded);
    }
}

void State::fell(World& world, std::uint32_t id) {
    // With one crossing done the pawn is returning from the -z deck, so it restarts there;
    // otherwise it restarts on the +z side. The crossing count is untouched.
    const float z = crossings(who, id) == 1 ? -26.0f : 26.0f;
    goals.erase(id);
    const Pawn* pawn = world.pawn(id);
    // Read before the respawn, so that the effect appears where the pawn fell and its x can be
    // kept.
    const Vec3 last = pawn ? pawn->pos : Vec3{};
    world.fx(FxKind::out, {last.x, -4.0f, last.z}, 1.5f, kRed);
    world.respawn(id, {std::clamp(last.x, -15.0f, 15.0f), 0.1f, z});
}

Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
    const auto goal = goals.find(pawn.id);
    if (goal == goals.end())
        return {};
    return {goal->second, pawn.grounded};
}

std::string State::banner(std::uint64_t t) const {
    std::uint8_t leader = 0;
    for (const auto& [id, k] : who)
        leader = std::max(leader, k);
    leader = std::min(leader, kCrossings);
    if (t % kCycle < kCalm)
        return fmt::format("New wave forming. Leader {}/{}", leader, kCrossings);
    // 40000 ms is five cycles, the point from which sunk adds the second wave.
    if (t < 40000)
        return fmt::format("A blinking stone is about to drop. Leader {}/{}", leader, kCrossings);
    return fmt::format("Two waves crossing. Read both. Leader {}/{}", leader, kCrossings);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    // The deck the viewer is heading for is lit green. Without a viewer it is the one on the -z
    // side.
    const bool south_bound = viewer && crossings(who, *viewer) == 1;
    for (const bool south : {true, false}) {
        const float z = south ? 26.5f : -26.5f;
        Prop& deck =
            props.add(south ? 0x10000 : 0x10001, shape::box, {0.0f, -0.6f, z}, {17.0f, 0.6f, 3.5f});
        deck.solid = true;
        if (south == south_bound) {
            deck.color = kGreen;
            deck.emissive = 1.5f;
            beacon(props, z);
        } else {
            deck.emissive = 0.75f;
        }
    }

    const std::uint64_t cyc = t / kCycle;
    // Warning time before a drop: 1300 ms in cycle 0, 1050 in cycle 2 and 800 from cycle 4 on.
    const std::uint64_t lead = saturate_u64(1300.0f - 500.0f * std::min(1.0f, ramp(cyc)));
    const auto up = [&](std::size_t i, std::uint64_t at) { return !sunk(seed, i, at); };
    const auto later = [&](std::uint64_t ms) { return saturating_add_u64(t, ms); };
    for (std::size_t i = 0; i < kPillars; ++i) {
        const Vec3 c = pillar_at(i);
        const auto id = static_cast<std::uint32_t>(0x30000 + i);
        Prop& pillar = props.add(id, shape::box, {c.x, -6.0f, c.z}, {1.3f, 6.0f, 1.3f});
        if (up(i, t)) {
            pillar.solid = true;
            bool warned = false;
            for (std::uint64_t j = 1; j <= 8 && !warned; ++j)
                warned = !up(i, later(lead * j / 8));
            if (warned) {
                const bool flash = (t / 120) % 2 == 0;
                pillar.color = flash ? kRed : kAmber;
                pillar.emissive = flash ? 3.0f : 1.0f;
                continue;
            }
            pillar.emissive = 2.0f;
            // A steady pillar dims as its drop nears: full brightness 2.0 with none found within 3
            // s, 1.1 if the first one is 1200 ms away.
            for (std::uint64_t m = 1; m <= 10; ++m) {
                if (!up(i, later(300 * m))) {
                    pillar.emissive = 0.5f + 0.15f * static_cast<float>(m);
                    break;
                }
            }
            continue;
        }
        // About to return: m is the number of 100 ms steps left, and the pillar is drawn m metres
        // low, from -13 up to -7, while its ring shrinks.
        if (up(i, later(700))) {
            std::uint64_t m = 7;
            for (std::uint64_t j = 1; j <= 7; ++j) {
                if (up(i, later(100 * j))) {
                    m = j;
                    break;
                }
            }
            const float mf = static_cast<float>(m);
            pillar.center.y = -6.0f - mf;
            pillar.color = kViolet;
            pillar.emissive = 1.5f;
            pillar.alpha = 0.5f;
            // The ring's radius goes from 1.82 m at m = 7 towards the pillar's half width of 1.3
            // m.
            const float rho = 1.3f * (1.4f - 0.4f * (1.0f - mf / 7.0f));
            Prop& mark = props.add(static_cast<std::uint32_t>(0x40000 + i), shape::ring,
                                   {c.x, 0.05f, c.z}, {rho, 0.05f, rho});
            mark.color = kViolet;
            mark.alpha = 0.5f;
            continue;
        }
        pillar.color = kDim;
        pillar.emissive = 0.5f;
        pillar.alpha = 0.3f;
        // Sinking is drawn by asking how recently the pillar was up, so no drop time has to be
        // stored. It goes down 1.75 m per 100 ms and rests at -13, where the rise begins.
        pillar.center.y = up(i, saturating_sub(t, 100))   ? -7.75f
                          : up(i, saturating_sub(t, 200)) ? -9.5f
                          : up(i, saturating_sub(t, 300)) ? -11.25f
                                                          : -13.0f;
    }
}

}  // namespace kovali_gameplay::show::stepping_stones

std::optional<std::string> kovali_gameplay::json::Record<
    kovali_gameplay::show::stepping_stones::State>::check(const State& s) {
    // A count equal to kCrossings is valid, as it marks a pawn that has finished.
    for (const auto& [id, k] : s.who) {
        if (k > kovali_gameplay::show::stepping_stones::kCrossings)
            return fmt::format("{} crossings for pawn {}", k, id);
    }
    return std::nullopt;
}
