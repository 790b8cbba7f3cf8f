/*
 * Runs a three-crossing race under an eye that alternates between looking away, turning and
 * watching. The whole timetable and the jittered cover blocks are built once from the seed, and
 * index() turns a time into the current phase for the tick, the pawn guidance, the banner and the
 * drawing alike. The tick counts crossings per pawn, adds up movement seen during a watch, and
 * sends a caught pawn back to the line it set out from. The parity of a pawn's crossing count sets
 * its direction, which side the eye stands on and which way the shadows fall, so covered(), hint()
 * and scene() must agree on it.
 */
#include "kovali/gameplay/show/sentinel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::sentinel {
namespace {

using namespace kovali_gameplay::show::palette;

// Planning stops at the first round that ends at or past this time, so the last entries can start
// later than it.
constexpr float kPlanEnd = 150000.0f;
// Distance from the centre to each line. The return spot lies 1.5 beyond it, so a pawn sent back
// already counts as behind the line.
constexpr float kLine = 26.0f;
constexpr float kReturn = 27.5f;
// Compared with >=, so exactly 250 ms is still forgiven. With 50 ms ticks, five moving ticks pass
// and the sixth, at 300, catches.
constexpr std::uint64_t kCaughtAfter = 251;  // ms of movement in view
// Must stay at or above kZapDrawn, or tick() would drop a zap while its beam is still due to be
// drawn.
constexpr std::uint64_t kZapKept = 600;
constexpr std::uint64_t kZapDrawn = 450;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kShadow = 0x2f6bff;
constexpr std::uint32_t kCrossings = 3;

// The negated test sends NaN to 0 along with negatives, and the upper test catches values of 2^32
// or more, which would be undefined to cast.
std::uint32_t trunc_ms(float t) {
    if (!(t > 0.0f))
        return 0;
    if (t >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(t);
}

// Reads without inserting, so it works on const state. An unknown id counts as zero crossings.
std::uint8_t crossings(const std::map<std::uint32_t, std::uint8_t>& who, std::uint32_t id) {
    const auto it = who.find(id);
    return it == who.end() ? 0 : it->second;
}

// Nominal block x and salt, by row.
struct BlockSlot {
    float x;
    float z;
    std::uint64_t salt;
};
// Rows of four, three and four, staggered in x. Jitter moves a block by at most 1.6, so neighbours
// 12 apart keep centres at least 8.8 apart and, at 2.6 half width, a gap of at least 3.6.
constexpr BlockSlot kBlocks[] = {
    {-18.0f, -14.0f, 500}, {-6.0f, -14.0f, 501}, {6.0f, -14.0f, 502}, {18.0f, -14.0f, 503},
    {-12.0f, 0.0f, 510},   {0.0f, 0.0f, 511},    {12.0f, 0.0f, 512},  {-18.0f, 14.0f, 520},
    {-6.0f, 14.0f, 521},   {6.0f, 14.0f, 522},   {18.0f, 14.0f, 523},
};

struct Look {
    std::uint32_t color;
    float emissive;
};

// While turning, the glow flips between 1.25 and 0.75 every 150 ms, worked out from t alone so
// that no blink state is stored.
Look phase_look(std::uint8_t code, std::uint64_t t) {
    if (code == kTurning)
        return {kAmber, (t / 150) % 2 == 0 ? 1.25f : 0.75f};
    if (code == kWatching)
        return {kRed, 1.25f};
    return {kGreen, 0.25f};
}

}  // namespace

// Equal seeds give equal plans and blocks. The plan is a list of (start in ms, phase code) with
// starts that don't decrease, and index() relies on that order.
State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    auto u = [seed](std::uint64_t salt) { return kit::unit(seed, salt); };

    float t = 0.0f;
    bool relaxed = true;
    s.plan.emplace_back(0, kAway);
    // Each round appends a turn, then either a watch and a look away, or just a look away. Salts
    // 5j+1 to 5j+4 belong to round j, so a feint that skips a draw doesn't shift later rounds.
    for (std::uint64_t j = 0; t < kPlanEnd; ++j) {
        const std::uint32_t c = trunc_ms(t);
        // Difficulty ramp: 0 at the start, 1 from 45 s on. It shortens turns and ordinary away
        // spells and lengthens watches, whose range goes from 2000-3000 ms to 2800-4600 ms.
        const float e = std::min(1.0f, static_cast<float>(c) / 45000.0f);
        float away = 1800.0f;
        if (j > 0) {
            if (relaxed) {
                away = 700.0f + 600.0f * u(5 * j + 1);
            } else {
                const float lo = 1000.0f - 200.0f * e;
                const float hi = 2000.0f - 400.0f * e;
                away = lo + u(5 * j + 1) * (hi - lo);
            }
        }
        t += away;
        s.plan.emplace_back(trunc_ms(t), kTurning);
        t += (0.92f + 0.18f * u(5 * j + 2)) * (1300.0f - 540.0f * e);
        // A feint needs two full rounds behind it, no feint just before, and a draw under 0.27. As
        // a feint sets relaxed, the round after it must watch, so two feints can't follow each
        // other.
        if (j < 2 || relaxed || u(5 * j + 3) >= 0.27f) {
            s.plan.emplace_back(trunc_ms(t), kWatching);
            const float lo = 2000.0f + 800.0f * e;
            const float hi = 3000.0f + 1600.0f * e;
            t += lo + u(5 * j + 4) * (hi - lo);
            s.plan.emplace_back(trunc_ms(t), kAway);
            relaxed = false;
        } else {
            s.plan.emplace_back(trunc_ms(t), kAway);  // a feint
            relaxed = true;
        }
    }

    for (const BlockSlot& b : kBlocks)
        s.blocks.push_back({b.x + u(b.salt) * 3.2f - 1.6f, b.z});
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Rows of eight, 3.2 apart and centred on x = 0, starting behind the +z line. Index 0 gives
// (-11.2, 27) in x and z, and index 9 gives (-8, 29).
Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index % 8) - 3.5f) * 3.2f, 0.1f,
            static_cast<float>(index / 8) * 2.0f + 27.0f};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        who[p.id] = 0;
}

// The first entry starting after t marks the end of the current one, so at an exact start time the
// new phase already applies. An empty plan reads as kAway, and the last entry has kNever as its
// next start.
Phase State::index(std::uint64_t t) const {
    const auto after = std::upper_bound(
        plan.begin(), plan.end(), t, [](std::uint64_t at, const auto& e) { return at < e.first; });
    const auto started = static_cast<std::size_t>(after - plan.begin());
    Phase ph{started == 0 ? 0 : started - 1, started, kAway, 0, kNever};
    if (plan.empty())
        return ph;
    ph.code = plan[ph.index].second;
    ph.start = plan[ph.index].first;
    if (ph.index + 1 < plan.size())
        ph.next = plan[ph.index + 1].first;
    return ph;
}

// True inside the shadow a block casts away from the eye: 2.3 to each side and 0.6 to 9.6 deep, on
// the +z side for even crossings and the -z side for odd ones. These bounds match the shade tile
// drawn in scene(), so change both together. At y of 2 or more there is no cover.
bool State::covered(float x, float y, float z, std::uint32_t w) const {
    if (!(y < 2.0f))
        return false;
    return std::any_of(blocks.begin(), blocks.end(), [&](const std::array<float, 2>& b) {
        const float d = w % 2 == 0 ? z - b[1] : b[1] - z;
        return std::fabs(x - b[0]) <= 2.3f && d >= 0.6f && d <= 9.6f;
    });
}

// Each body goes through the line check first, then exposure, then score and hint. A finish or a
// catch ends that body's turn early.
void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const Phase ph = index(now);
    // Seen time adds up over one watch: standing still or reaching cover pauses it, and only the
    // end of the watch or a catch resets it.
    if (ph.code != kWatching)
        exposed.clear();
    std::erase_if(zaps,
                  [now](const auto& z) { return saturating_add_u64(z.first, kZapKept) <= now; });

    for (const auto& [id, pos] : world.bodies()) {
        const std::uint8_t v = crossings(who, id);
        if (v > 2)
            continue;
        std::uint32_t w = v;
        // Captures w by reference, so a call after w is raised below measures progress in the new
        // direction.
        auto heading = [&] { return w % 2 == 1 ? pos.z : -pos.z; };
        // A crossing counts only near the deck, so a pawn sailing over the line scores once it is
        // below 0.6.
        if (heading() >= kLine && pos.y < 0.6f) {
            who[id] = static_cast<std::uint8_t>(v + 1);
            best[id] = static_cast<float>(v + 1);
            world.fx(FxKind::spark, {pos.x, 1.0f, pos.z}, 2.5f, kGreen);
            if (v == 2) {
                world.progress(id, kCrossings, kCrossings);
                world.hint(id, "Across");
                kit::finish_race(world, id);
                continue;
            }
            // The pawn now runs the other way, and cover, score and hint in the rest of this tick
            // must use the new direction.
            w = v + 1u;
        }
        const float h = heading();

        const bool safe = std::fabs(pos.z) >= kLine;
        const bool cover = !safe && covered(pos.x, pos.y, pos.z, w);
        if (!safe && !cover && ph.code == kWatching) {
            const Pawn* pawn = world.pawn(id);
            const Vec3 vel = pawn ? pawn->vel : Vec3{};
            // Full 3D speed, so jumping or falling in view counts as movement too. An id without a
            // pawn counts as still.
            if (std::sqrt(vel.x * vel.x + vel.y * vel.y + vel.z * vel.z) > 1.0f) {
                std::uint64_t& seen = exposed[id];
                seen = saturating_add_u64(seen, world.dt);
                if (seen >= kCaughtAfter) {
                    exposed.erase(id);
                    const Vec3 at{pos.x, pos.y + 1.0f, pos.z};
                    zaps.emplace_back(now, at);
                    world.fx(FxKind::zap, at, 2.5f, kRed);
                    // Even crossings start from the +z line and odd ones from the -z line.
                    // Completed crossings are kept, and so is the best progress.
                    world.respawn(id, {std::clamp(pos.x, -27.0f, 27.0f), 0.1f,
                                       w % 2 == 0 ? kReturn : -kReturn});
                    world.hint(id, fmt::format("Crossing {}/{} · seen · back to the line", w + 1,
                                               kCrossings));
                    continue;
                }
            }
        }

        // Progress is whole crossings plus a fraction of the 52 between the lines. The 0.99 cap
        // keeps an unfinished crossing below the next whole number.
        const float f =
            std::min(0.99f, std::clamp((h + kLine) / 52.0f, 0.0f, 1.0f)) + static_cast<float>(w);
        float& b = best[id];
        b = std::max(b, f);
        // Scored from the best progress so far, so being sent back costs no points. Halfway
        // through the second crossing gives 1.5 * 200 / 3 + 40 = 140.
        world.set_score(id, std::clamp<std::int64_t>(saturate_i64(b * 200.0f / 3.0f) + 40, 0, 500));
        world.progress(id, w, kCrossings);

        const char* word = "move";
        if (safe) {
            word = "behind the line";
        } else if (cover) {
            word = "in cover · keep moving";
        } else if (ph.code == kTurning) {
            word = saturating_sub(ph.next, now) < 600 ? "stop now" : "eye turning";
        } else if (ph.code == kWatching) {
            word = "FREEZE";
        }
        world.hint(id, fmt::format("Crossing {}/{} · {}", w + 1, kCrossings, word));
    }
}

// Puts a fallen pawn behind the line its current crossing started from, keeping its crossings. A
// missing pawn or one already out is left alone.
void State::fell(World& world, std::uint32_t id) {
    const float z0 = crossings(who, id) == 1 ? -kReturn : kReturn;
    const Pawn* pawn = world.pawn(id);
    if (!pawn || pawn->out != 0)
        return;
    const float x = std::clamp(pawn->pos.x, -27.0f, 27.0f);
    if (std::isfinite(x))
        world.respawn(id, {x, 0.1f, z0});
}

// Picks a walking target for one pawn by hopping from block shadow to block shadow, then decides
// whether the current phase allows the move. An empty Guide means there is no target. It changes
// nothing in the state.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const std::uint8_t v = crossings(who, pawn.id);
    if (v > 2)
        return {};
    const float x = pawn.pos.x;
    const float y = pawn.pos.y;
    const float z = pawn.pos.z;
    const float e = v % 2 == 1 ? 1.0f : -1.0f;

    const std::array<float, 2>* chosen = nullptr;
    float best_key = 0.0f;
    float chosen_a = 0.0f;
    for (const auto& b : blocks) {
        // Distance to the block along the direction of travel. A block stays a candidate until the
        // pawn is 1 past it.
        const float a = (b[1] - z) * e;
        if (!(a > -1.0f))
            continue;
        // Forward distance weighs three times as much as sideways distance, so a block in the next
        // row usually wins over a better aligned one further on.
        const float key = std::fabs(b[0] - x) + 3.0f * a;
        if (!chosen || key < best_key) {
            chosen = &b;
            best_key = key;
            chosen_a = a;
        }
    }
    float gx = x;
    float gz = 28.5f * e;
    if (chosen) {
        const float bx = (*chosen)[0];
        const float bz = (*chosen)[1];
        const float a = chosen_a;
        const float s = x >= bx ? 1.0f : -1.0f;
        const float dx = std::fabs(x - bx);
        // Lined up and still short of the block: walk to 1.6 before it, which is well inside its
        // shadow.
        if (dx < 3.1f && a > 2.2f) {
            gx = std::clamp(x, bx - 1.7f, bx + 1.7f);
            gz = bz - 1.6f * e;
        } else if (dx < 3.1f) {
            // Right up against the block: sidestep to 4.1 from its centre, past the 2.6 half
            // width. The last branch then leads on beyond it.
            gx = bx + 4.1f * s;
            gz = z;
        } else if (a > 10.5f && dx < 8.0f) {
            // Still far off: head for the far tip of the shadow, 8.8 deep out of 9.6, the nearest
            // cover to reach.
            gx = bx + 1.5f * s;
            gz = bz - 8.8f * e;
        } else {
            gx = x;
            gz = bz + 2.6f * e;
        }
    }
    const Guide goal{Vec3{gx, 0.0f, gz}, false};

    const Phase ph = index(t);
    if (ph.code == kAway)
        return goal;

    const bool safe_now = std::fabs(z) >= kLine || covered(x, y, z, v);
    float nx = x;
    float nz = z;
    const float ddx = gx - x;
    const float ddz = gz - z;
    const float d = std::sqrt(ddx * ddx + ddz * ddz);
    if (d >= 0.0001f) {
        nx = x + ddx / d * 1.2f;
        nz = z + ddz / d * 1.2f;
    }
    // Tests a point 1.2 further along the path as well, so a pawn in cover isn't told to walk out
    // of it under the eye.
    const bool safe_next = std::fabs(nz) >= kLine || covered(nx, y, nz, v);
    const bool safe = safe_now && safe_next;

    // Drawn from pawn id, seed and plan entry, so the answer holds for the whole phase. About 6 in
    // 100 draws are late if unit() is even over 0 to 1.
    const float w = kit::unit((static_cast<std::uint64_t>(pawn.id) << 24) ^ seed, ph.index);
    const bool late = w < 0.06f;
    if (ph.code == kTurning) {
        // Pawns keep going until 380 ms of the turn are left, or to its very end when late. After
        // that only a covered path goes on.
        const std::uint64_t limit = late ? 0 : 380;
        if (saturating_sub(ph.next, t) > limit)
            return goal;
        return safe ? goal : Guide{};
    }
    if (safe)
        return goal;
    if (!late)
        return {};
    // A late pawn keeps walking up to 500 ms into the watch, longer than kCaughtAfter, so it can
    // really be caught.
    return t < saturating_add_u64(ph.start, 500) ? goal : Guide{};
}

std::string State::banner(std::uint64_t t) const {
    switch (index(t).code) {
        case kTurning:
            return "The eye is turning.";
        case kWatching:
            return "Eye on the deck. Freeze, or stay in a shadow.";
        default:
            return "Eye away. Move.";
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    // Side of the eye and of the viewer's goal line. Without a known viewer it is the first
    // crossing's side. The count is capped at 2 so a finished viewer, at 3, keeps the last
    // crossing's view instead of flipping.
    float o = -1.0f;
    if (viewer) {
        if (const auto it = who.find(*viewer); it != who.end())
            o = std::min<std::uint8_t>(it->second, 2) % 2 == 1 ? 1.0f : -1.0f;
    }
    const Phase ph = index(t);
    const Look look = phase_look(ph.code, t);

    // Each family of props has its own id base, so ids stay distinct within a scene and the same
    // from one call to the next.
    for (std::uint32_t i = 0; i < 25; ++i) {
        const float r = static_cast<float>(i / 5);
        const float c = static_cast<float>(i % 5);
        Prop& p = props.add(0x10000 + i, shape::tile,
                            {12.0f * c - 24.0f, -0.17f, 10.4f * r - 20.8f}, {5.85f, 0.2f, 5.05f});
        p.color = look.color;
        p.emissive = look.emissive;
    }
    const float edge[4][4] = {{-30.0f, -30.0f, 30.0f, -30.0f},
                              {30.0f, -30.0f, 30.0f, 30.0f},
                              {30.0f, 30.0f, -30.0f, 30.0f},
                              {-30.0f, 30.0f, -30.0f, -30.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        Prop& p = props.beam(0x20000 + i, {edge[i][0], 0.2f, edge[i][1]},
                             {edge[i][2], 0.2f, edge[i][3]}, 0.16f);
        p.color = look.color;
        p.alpha = 0.55f;
    }
    for (const float side : {1.0f, -1.0f}) {
        const std::uint32_t id = side > 0.0f ? 0x30000 : 0x30001;
        Prop& line =
            props.beam(id, {-30.0f, 0.12f, kLine * side}, {30.0f, 0.12f, kLine * side}, 0.1f);
        line.alpha = 0.55f;
        line.color = o == side ? kGreen : kWhite;
        if (o == side) {
            for (std::uint32_t k = 0; k < 2; ++k) {
                Prop& post =
                    props.add(0x40000 + k, shape::column,
                              {k == 0 ? -20.0f : 20.0f, 8.0f, 28.0f * side}, {0.6f, 8.0f, 0.6f});
                post.color = kGreen;
                post.alpha = 0.35f;
            }
        }
    }
    for (std::uint32_t k = 0; k < blocks.size(); ++k) {
        const float bx = blocks[k][0];
        const float bz = blocks[k][1];
        Prop& block = props.add(0x50000 + k, shape::wall, {bx, 1.6f, bz}, {2.6f, 1.6f, 0.6f});
        block.solid = true;
        // Centred 5.1 behind the block with a half depth of 4.5, which spans the 0.6 to 9.6 that
        // covered() tests.
        Prop& shade =
            props.add(0x60000 + k, shape::tile, {bx, -0.13f, bz - 5.1f * o}, {2.3f, 0.2f, 4.5f});
        shade.color = ph.code == kWatching ? kCyan : kShadow;
        shade.emissive = ph.code == kWatching ? 1.5f : 0.75f;
    }

    // 0 is facing away and 1 is facing the deck.
    float turn = 0.0f;
    float p = 0.0f;
    if (ph.code == kTurning) {
        if (t >= ph.next) {
            p = 1.0f;
        } else if (t > ph.start) {
            p = std::clamp(
                static_cast<float>(t - ph.start) / static_cast<float>(ph.next - ph.start), 0.0f,
                1.0f);
        }
        turn = p;
    } else if (ph.code == kWatching) {
        turn = 1.0f;
    } else if (ph.started >= 2) {
        // Swings back over 450 ms after a turn or watch. The opening away phase has started == 1
        // and nothing to swing back from, so the eye begins turned away.
        turn = 1.0f - std::min(1.0f, static_cast<float>(saturating_sub(t, ph.start)) / 450.0f);
    }
    const float a = (1.0f - turn) * kPi;
    const float eye_z = 36.0f * o;
    // Moves the pupil over the top of the ball: behind it at turn 0, raised midway, and on the
    // deck side slightly below centre at turn 1.
    const Vec3 pupil{0.0f, 13.0f + 3.1f * (0.95f * std::sin(a) - 0.28f * turn),
                     eye_z - 3.1f * o * std::cos(a)};

    Prop& rim = props.add(0x70000, shape::hoop, {0.0f, 13.0f, eye_z}, {5.2f, 5.2f, 5.2f});
    rim.color = look.color;
    rim.emissive = ph.code == kWatching ? 4.0f : 2.0f;
    Prop& ball = props.orb(0x70001, {0.0f, 13.0f, eye_z}, 3.4f);
    ball.color = kDim;
    ball.emissive = 0.5f;
    Prop& iris = props.orb(0x70002, pupil, 1.5f);
    iris.color = look.color;
    iris.emissive = ph.code == kWatching ? 5.0f : 2.5f;

    if (ph.code == kWatching) {
        for (std::uint32_t k = 0; k < 5; ++k) {
            const float gx = -24.0f + 12.0f * static_cast<float>(k);
            props.beam(0x80000 + k, pupil, {gx, 0.2f, -kLine * o}, 0.7f).alpha = 0.2f;
        }
    }
    if (ph.code == kTurning) {
        // A warning bar on the goal line that grows from the middle to full width as the turn
        // completes.
        props.beam(0x80009, {-30.0f * p, 0.4f, kLine * o}, {30.0f * p, 0.4f, kLine * o}, 0.14f)
            .color = kAmber;
    }
    // Ids of this family stay below the next one's however many zaps a state carries.
    const std::size_t drawn = std::min<std::size_t>(zaps.size(), 0x10000);
    for (std::size_t k = 0; k < drawn; ++k) {
        const auto& [at, where] = zaps[k];
        if (at <= t && t < saturating_add_u64(at, kZapDrawn))
            props.beam(0x90000 + static_cast<std::uint32_t>(k), pupil, where, 0.28f).emissive =
                5.0f;
    }
}

}  // namespace kovali_gameplay::show::sentinel

// Accepts only plans that index() can use: known phase codes and starts in order, since its binary
// search fails on an unsorted list. Equal starts and an empty plan pass. Otherwise the message
// names the first bad entry.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::sentinel::State>::check(const State& s) {
    for (std::size_t k = 0; k < s.plan.size(); ++k) {
        if (s.plan[k].second > kovali_gameplay::show::sentinel::kWatching)
            return fmt::format("plan entry {} has phase {}", k, s.plan[k].second);
        if (k > 0 && s.plan[k].first < s.plan[k - 1].first)
            return fmt::format("plan entry {} starts before the one ahead of it", k);
    }
    return std::nullopt;
}
