/*
 * Plays a climb above rising plasma. plasma gives the height of the surface as a function of time,
 * and Plat::online_at inverts that curve, so platforms switch on a set margin ahead of it. layout
 * derives every platform from three values drawn in make, and gems and aim refer to platforms by
 * index into that array, so its order has to stay fixed. tick removes players below the surface,
 * hands out gems and scores, and records in aim where each player should climb next; hint only
 * reads that record.
 */
#include "kovali/gameplay/show/flood_line.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::flood_line {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr float kPlasmaEnd = 80000.0f;  // fixed, whatever the show's duration
constexpr float kStorey = 3.8f;
constexpr std::uint64_t kBlinkPeriod = 5200;
constexpr std::uint64_t kUsable = 2999;   // last phase at which a blinking platform is stepped on
// Together with kUsable this splits the blink cycle into three: usable up to 2999, still standing
// but flashing red up to 3899, gone from 3900 until the cycle ends at 5200.
constexpr std::uint64_t kPresent = 3900;  // first phase at which it is gone
constexpr std::uint64_t kGemEvery = 3500;
constexpr std::size_t kMaxGems = 3;

struct Corner {
    float x;
    float z;
};
// In circular order, so that adding or subtracting 1 gives the neighbouring corner and flipping
// bit 1 of the index gives the opposite one.
constexpr Corner kCorners[4] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};

// Takes any integer, including negative ones, which occur when layout steps back from corner 0.
const Corner& corner(std::int64_t k) {
    return kCorners[euclid_mod(k, 4)];
}

float flat_distance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

// A blinking platform past the phase at which it may be used (or drawn solid).
bool blinked(const Plat& p, std::size_t i, std::uint64_t t, std::uint64_t from) {
    return p.blink && blink_phase(i, t) >= from;
}

// The platform a gem sits on; none for an index past the layout.
const Plat* gem_plat(const std::array<Plat, kPlats>& plats, const Gem& g) {
    return g.plat < kPlats ? &plats[g.plat] : nullptr;
}

Vec3 top(const Plat& p) {
    return {p.x, p.y, p.z};
}

// The clock at which a spiral platform of the storey comes online.
std::uint64_t storey_online(std::uint64_t storey) {
    const Plat p{storey, 0.0f, kStorey * static_cast<float>(storey), 0.0f, 1.0f, false, false};
    return p.online_at();
}

}  // namespace

// Rises from -3.2 m to 36.5 m in 80 s, slowly at first because of the exponent: half way through
// it stands at about 11.8 m, not 16.7. Storey 10, at 38 m, stays above the final level.
float plasma(std::uint64_t t) {
    if (t == 0)
        return -3.2f;
    if (t >= 80000)
        return 36.5f;
    return 39.7f * std::pow(static_cast<float>(t) / kPlasmaEnd, 1.4f) - 3.2f;
}

// Solves plasma(t) = y - m for t, where the margin m shrinks from 9.5 m to 7.5 m at the top.
// Storey 3 at y = 11.4 has m = 8.9 and comes online at about 20 s, when the plasma is at 2.5 m.
// Pillars and the two lowest storeys are there from the start.
std::uint64_t Plat::online_at() const {
    if (pillar || y < 9.5f)
        return 0;
    const float m = 9.5f - 2.0f * std::clamp(y / 38.0f, 0.0f, 1.0f);
    const float v = (y - m + 3.2f) / 39.7f;
    // Keeps pow away from a negative or NaN base.
    if (!(v > 0.0f))
        return 0;
    // The exponent is 1 / 1.4, the inverse of the one in plasma, and the 3.2 and 39.7 above come
    // from there as well. All of them have to change together.
    return saturate_u64(kPlasmaEnd * std::pow(v, 0.71428573f));
}

bool Plat::online(std::uint64_t t) const {
    return t >= online_at();
}

// Shifts each platform by 700 ms per index so that they do not blink in step. The blinking ones
// have indices 7, 11 and 15, which at t = 0 gives phases 4900, 2500 and 100.
std::uint64_t blink_phase(std::size_t i, std::uint64_t t) {
    // The same remainder as (t + 700 i) mod 5200, without overflow near the end of the clock.
    return (t % kBlinkPeriod + 700 * (i % kBlinkPeriod)) % kBlinkPeriod;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.q0 = static_cast<std::uint8_t>(kit::pick(seed, 1, 4));
    s.clockwise = kit::pick(seed, 2, 2) == 1;
    s.spin = kit::pick(seed, 3, 2) == 1;
    s.next_gem = 5000;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Spreads players over the four sides of the tower, 8.5 m out, alternating 1.2 m to the left and
// right of the middle, with a new row 2.2 m further out after every eight. Index 0 lands at (1.2,
// 8.5) in x and z, index 4 at (-1.2, 8.5).
Vec3 State::spawn(std::uint64_t index) const {
    const Corner& a = kCorners[index % 4];
    const Corner& b = kCorners[(index + 1) % 4];
    const float cx = (a.x + b.x) / 2.0f;
    const float cz = (a.z + b.z) / 2.0f;
    const float r = 8.5f + 2.2f * static_cast<float>(index / 8);
    const float o = (index / 4) % 2 == 0 ? -1.2f : 1.2f;
    return {r * cx - o * cz, 0.1f, o * cx + r * cz};
}

// Entries 0 to 19 are the spiral, two platforms on opposite corners for each of ten storeys.
// Entries 20 to 27 are the outer route, a ledge followed by its pillar, four times. Gems, aim,
// blink phases and prop ids all rely on these positions.
std::array<Plat, kPlats> State::layout() const {
    std::array<Plat, kPlats> out{};
    const std::int64_t d = clockwise ? -1 : 1;
    const std::int64_t s = spin ? -1 : 1;
    const std::int64_t q = q0;
    // Lines the spiral up with the outer route: storey 9 has its first platform on the corner of
    // the last pillar, which reaches storey 8. Without spin, 9 + 2 + 1 = 12, and with it, -9 + 0 +
    // 1 = -8; both are multiples of 4, which leaves q + 3d.
    const std::int64_t base = 3 * d + q + 2 * (1 - static_cast<std::int64_t>(spin)) + 1;
    for (std::int64_t j = 1; j <= 10; ++j) {
        const float half = 2.6f - 1.1f * std::min(1.0f, static_cast<float>(j - 1) / 9.0f);
        // Keeps the inner edge 2.4 m from the tower's axis on x and z while the platforms shrink
        // from a half width of 2.6 to 1.5.
        const float r = half + 3.0f - 0.6f;
        const std::int64_t e = euclid_mod(s * j + base, 4);
        const float y = kStorey * static_cast<float>(j);
        const auto level = static_cast<std::uint64_t>(j);
        const Corner& c = kCorners[e];
        const Corner& o = kCorners[e ^ 2];
        const std::size_t i = static_cast<std::size_t>(2 * (j - 1));
        out[i] = Plat{level, c.x * r, y, c.z * r, half, false, false};
        // Only the second platform of storeys 4, 6 and 8 blinks, so each storey keeps a steady
        // one.
        out[i + 1] = Plat{level, o.x * r, y, o.z * r, half, false, j == 4 || j == 6 || j == 8};
    }
    constexpr float kPillarHalf[4] = {5.0f, 4.2f, 3.4f, 2.7f};
    for (std::int64_t k = 0; k < 4; ++k) {
        const std::int64_t c = euclid_mod(q + k * d, 4);
        const Corner& cc = kCorners[c];
        const Corner& ca = corner(c - d);
        const auto i = static_cast<std::size_t>(20 + 2 * k);
        const auto ledge = static_cast<std::uint64_t>(2 * k + 1);
        // The ledge lies in the middle of a side, between the previous pillar's corner and this
        // one: corners (1, 1) and (-1, 1) give (0, 17). It leads to the pillar one storey higher.
        out[i] = Plat{ledge,
                      (ca.x + cc.x) * 8.5f,
                      kStorey * static_cast<float>(ledge),
                      (ca.z + cc.z) * 8.5f,
                      2.6f - 0.2f * static_cast<float>(k),
                      false,
                      false};
        out[i + 1] = Plat{ledge + 1,    cc.x * 12.0f,   kStorey * static_cast<float>(ledge + 1),
                          cc.z * 12.0f, kPillarHalf[k], true,
                          false};
    }
    return out;
}

// Chooses the next platform for a player who stands on one or on the deck. In mid-air the old aim
// is kept, so it does not flip during a jump.
void State::update_aim(const World& world, const std::array<Plat, kPlats>& plats, std::uint32_t id,
                       Vec3 pos) {
    const Pawn* pawn = world.pawn(id);
    if (!pawn)
        return;
    const float vy = pawn->vel.y;
    std::optional<std::size_t> standing;
    // A vertical speed of 1 m/s or more skips the search, so passing through a platform's height
    // in a jump does not count as standing on it.
    for (std::size_t i = 0; i < kPlats && std::fabs(vy) < 1.0f; ++i) {
        const Plat& p = plats[i];
        if (std::fabs(pos.x - p.x) <= p.half + 0.3f && std::fabs(pos.z - p.z) <= p.half + 0.3f &&
            std::fabs(pos.y - p.y) < 0.35f) {
            standing = i;
            break;
        }
    }
    float y0 = 0.0f;
    float h0 = 0.0f;
    bool ground = false;
    if (standing) {
        y0 = plats[*standing].y;
        h0 = plats[*standing].half;
    } else if (pos.y < 0.4f && std::fabs(vy) < 1.0f) {
        ground = true;
    } else {
        return;  // in the air: the aim stays
    }
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < kPlats; ++i) {
        const Plat& p = plats[i];
        // The band from 1 to 4.6 m above the feet admits the next storey, 3.8 m up, but not the
        // one after it at 7.6 m.
        if (!(y0 + 1.0f < p.y && p.y < y0 + 4.6f) || !p.online(world.t) ||
            blinked(p, i, world.t, kUsable + 1)) {
            continue;
        }
        const float dist = flat_distance(pos.x, pos.z, p.x, p.z);
        // From a platform, the gap between the two edges has to be under 10 m. From the deck
        // distance does not rule anything out, as the player can walk.
        if (!ground && !(dist - p.half - h0 < 10.0f))
            continue;
        if (!best) {
            best = i;
            best_d = dist;
            continue;
        }
        const bool blinks = p.blink;
        const bool best_blinks = plats[*best].blink;
        // A steady platform beats a blinking one at any distance; distance decides only between
        // two of the same sort.
        if ((best_blinks && !blinks) || (blinks == best_blinks && dist < best_d)) {
            best = i;
            best_d = dist;
        }
    }
    if (best) {
        aim[id] = *best;
    } else if (standing) {
        // With nothing to climb to, a player on a platform is told to stay there; on the deck the
        // entry is removed.
        aim[id] = *standing;
    } else {
        aim.erase(id);
    }
}

void State::spawn_gem(std::uint64_t t, float h, const std::array<Plat, kPlats>& plats) {
    // Moved on before the search, so a try that finds no place also waits the full 3.5 s.
    next_gem = saturating_add_u64(t, kGemEvery);
    std::uint64_t top_level = 0;
    for (const Plat& p : plats) {
        if (!p.pillar && p.online(t))
            top_level = std::max(top_level, p.level);
    }
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < kPlats; ++i) {
        const Plat& p = plats[i];
        const bool taken =
            std::any_of(gems.begin(), gems.end(), [i](const Gem& g) { return g.plat == i; });
        // Gems lie below the highest storey online and between 1.8 and 5 m above the plasma, so
        // fetching one means staying near the danger.
        if (p.online(t) && !blinked(p, i, t, kPresent) && p.level < top_level && h + 1.8f < p.y &&
            p.y < h + 5.0f && !taken) {
            candidates.push_back(i);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
        return total_less(plats[a].y, plats[b].y);
    });
    // Picks among the three lowest candidates, or fewer if there are not that many. The stable
    // sort keeps layout order between equal heights, so the same seed gives the same gem.
    const std::size_t n = std::min(candidates.size(), kMaxGems);
    if (n == 0)
        return;
    ++count;
    gems.push_back(
        Gem{count, static_cast<std::uint8_t>(candidates[kit::pick(seed, 100 + count, n)])});
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    const float h = plasma(t);
    std::int64_t b = 300;
    if (t == 0) {
        b = 60;
    } else if (t < world.duration) {
        b = 60 + saturate_i64(240.0f * static_cast<float>(t) / static_cast<float>(world.duration));
    }
    const auto plats = layout();
    // True once per 300 ms step of the clock, and in the first tick. With dt = 50 it holds at t =
    // 300 but not at 350.
    const bool text_due = t < world.dt || t / 300 != saturating_sub(t, world.dt) / 300;

    for (const auto& [id, pos] : world.bodies()) {
        // Tested before the gems, so a player who goes under in this tick collects nothing more.
        if (pos.y < h) {
            world.fx(FxKind::zap, {pos.x, h + 0.5f, pos.z}, 2.5f, kPink);
            world.eliminate(id, "PLASMA");
            continue;
        }
        const std::size_t before = gems.size();
        std::erase_if(gems, [&](const Gem& g) {
            const Plat* p = gem_plat(plats, g);
            return p && flat_distance(pos.x, pos.z, p->x, p->z) < 1.8f &&
                   std::fabs(pos.y - p->y) < 2.2f;
        });
        if (const std::size_t taken = before - gems.size(); taken > 0) {
            collected[id] += static_cast<std::uint32_t>(taken);
            world.fx(FxKind::spark, {pos.x, pos.y + 1.2f, pos.z}, 2.0f, kAmber);
        }
        const auto got = collected.find(id);
        const std::uint32_t g = got == collected.end() ? 0 : got->second;
        // Survival rises from 60 to 300 and each of the first five gems adds 20, so 400 is the
        // most a running round shows.
        if (const Pawn* p = world.pawn(id); p && p->out == 0)
            world.set_score(
                id, std::clamp<std::int64_t>(b + 20 * std::min<std::uint32_t>(g, 5), 0, 500));
        update_aim(world, plats, id, pos);
        if (text_due) {
            world.hint(id, fmt::format("{:.0f} m above the line \xc2\xb7 gems {}",
                                       std::max(0.0f, pos.y - h), g));
        }
    }

    // Gems are lost when the plasma comes within 0.3 m of their platform or when it blinks out.
    // This runs before the refill, so a freed place can be used in the same tick.
    std::erase_if(gems, [&](const Gem& g) {
        const Plat* p = gem_plat(plats, g);
        return !p || !(p->y > h + 0.3f) || blinked(*p, g.plat, t, kPresent);
    });
    if (t >= next_gem && gems.size() < kMaxGems)
        spawn_gem(t, h, plats);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    for (std::uint32_t id : world.live()) {
        const auto got = collected.find(id);
        const std::uint32_t g = got == collected.end() ? 0 : got->second;
        // Survivors get 400 plus 20 for each of up to five gems, so the score cannot exceed 500.
        world.set_score(id, 400 + 20 * std::min<std::int64_t>(g, 5));
        world.finish(id);
    }
}

// Steers towards the platform tick stored in aim, but checks again that it is online and usable,
// since it may have blinked out since. Without a usable aim the answer is the platform underfoot,
// or nothing.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const auto plats = layout();
    const Vec3 q = pawn.pos;
    const Plat* standing = nullptr;
    for (const Plat& p : plats) {
        const float up = q.y - p.y;
        if (std::fabs(q.x - p.x) <= p.half && std::fabs(q.z - p.z) <= p.half && -0.5f <= up &&
            up < 2.5f) {
            standing = &p;
            break;
        }
    }
    const auto aimed = aim.find(pawn.id);
    if (aimed != aim.end() && aimed->second < kPlats) {
        const std::size_t i = aimed->second;
        const Plat& target = plats[i];
        if (target.online(t) && !blinked(target, i, t, kUsable + 1)) {
            // Over a platform but not yet grounded, the player is guided down onto it first,
            // before the next jump.
            if (standing && !pawn.grounded)
                return {top(*standing), false};
            const bool jump =
                q.y + 0.5f < target.y && flat_distance(q.x, q.z, target.x, target.z) < 18.0f;
            return {top(target), jump};
        }
    }
    if (standing)
        return {top(*standing), false};
    return {};
}

std::string State::banner(std::uint64_t t) const {
    if (t > 0 && t < 80000) {
        // Starts at 3 because storeys 1 and 2 are online from the beginning. Each announcement
        // lasts 3 s.
        for (std::uint64_t storey = 3; storey <= 10; ++storey) {
            const std::uint64_t start = storey_online(storey);
            if (start <= t && t < start + 3000) {
                if (storey == 10)
                    return "CROWN ONLINE \xc2\xb7 the last dry ground";
                return fmt::format("Level {} online \xc2\xb7 climb", storey);
            }
        }
    }
    const float h = plasma(t);
    if (h < 0.0f)
        return "Plasma rising \xc2\xb7 get off the deck";
    return fmt::format("Plasma at {:.0f} m \xc2\xb7 stay above the line", h);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const float h = plasma(t);
    // Centre and half height are chosen so that the box reaches from -4 up to h. As h does not go
    // below -3.2, the half height stays positive.
    Prop& sheet = props.add(0x10000, shape::glow_box, {0.0f, (h - 4.0f) / 2.0f, 0.0f},
                            {30.0f, (h + 4.0f) / 2.0f, 30.0f});
    sheet.color = kPink;
    sheet.emissive = 2.0f;
    sheet.alpha = 0.75f;
    Prop& ring = props.ring(0x10001, 0.0f, 0.0f, h, 5.7f);
    ring.color = kWhite;
    ring.emissive = 2.5f;
    props.wall(0x20002, 0.0f, 0.0f, 0.0f, 3.0f, 3.0f, 45.0f);
    Prop& crown = props.orb(0x20001, {0.0f, 46.2f, 0.0f}, 0.9f);
    crown.color = kGreen;
    crown.emissive = 3.0f;

    const auto plats = layout();
    for (std::size_t i = 0; i < kPlats; ++i) {
        const Plat& p = plats[i];
        const auto k = static_cast<std::uint32_t>(i);
        if (p.pillar) {
            // The support fills the space from the deck to the underside of the 0.6 m slab: for a
            // pillar 7.6 m high, hy is 3.5 and the box ends at 7.
            const float hy = (p.y - 0.6f) / 2.0f;
            Prop& support =
                props.add(0x30000 + k, shape::wall, {p.x, hy, p.z}, {p.half, hy, p.half});
            support.color = kDim;
            support.solid = true;
            Prop& slab = props.platform(0x40000 + k, top(p), p.half, p.half, 0.6f);
            slab.emissive = 1.2f;
            continue;
        }
        if (p.y < h - 1.5f)
            continue;  // sunk
        Prop& slab = props.platform(0x40000 + k, top(p), p.half, p.half, 0.6f);
        const std::uint64_t at = p.online_at();
        // Not online yet: a faint outline without collision, which flickers for the last 1.5 s to
        // announce itself.
        if (t < at) {
            slab.solid = false;
            slab.color = kWhite;
            slab.emissive = 0.4f;
            slab.alpha = 0.1f;
            if (saturating_add_u64(t, 1500) >= at && (t / 150) % 2 == 0)
                slab.alpha = 0.4f;
        } else if (!p.blink) {
            slab.emissive = 1.2f;
            if (p.level == 10) {
                slab.color = kGreen;
                slab.emissive = 2.0f;
                Prop& beam = props.add(0x50000 + k, shape::column, {p.x, p.y + 4.5f, p.z},
                                       {0.5f, 4.5f, 0.5f});
                beam.color = kGreen;
                beam.alpha = 0.35f;
            }
        } else if (const std::uint64_t phase = blink_phase(i, t); phase < 3000) {
            slab.color = kViolet;
            slab.emissive = 1.2f;
        } else if (phase < kPresent) {
            slab.color = kRed;
            slab.emissive = (t / 120) % 2 == 0 ? 2.5f : 0.3f;
        } else {
            slab.solid = false;
            slab.color = kViolet;
            slab.alpha = 0.12f;
        }
    }
    for (const Gem& g : gems) {
        const Plat* on = gem_plat(plats, g);
        if (!on)
            continue;  // the reader refuses such a gem; one built in code is not drawn
        const Plat& p = *on;
        const std::uint32_t k = g.n % 65536;
        props.gem(0x60000 + k, {p.x, p.y + 1.3f, p.z});
        Prop& light = props.add(0x70000 + k, shape::column, {p.x, p.y + 1.3f + 3.5f, p.z},
                                {0.3f, 3.5f, 0.3f});
        light.color = kAmber;
        light.alpha = 0.25f;
    }
}

}  // namespace kovali_gameplay::show::flood_line

// Rejects a state with a gem whose platform index lies outside the layout, naming the first such
// gem; no value means the state is accepted. Indices in aim are not checked here, which is why
// hint compares them with kPlats itself.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::flood_line::State>::check(const State& s) {
    for (const auto& g : s.gems) {
        if (g.plat >= kovali_gameplay::show::flood_line::kPlats)
            return fmt::format("gem {} on platform {}", g.n, g.plat);
    }
    return std::nullopt;
}
