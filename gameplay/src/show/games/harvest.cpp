/*
 * Runs a collecting round: pawns gain points by touching cells, while timed blasts and pairs of
 * moving beams push them and make them drop points. start lays out the first cells; after that
 * tick works in a fixed order: new cells, new strikes, landing strikes, sweeps, expiry, pickups,
 * then ranking and scores. Blasts and beams both go through hit, which owns the grace period and
 * the spill. One serial counter numbers strikes and cells and also feeds random salts, so the
 * order of creation decides where things appear. scene, hint and banner read the state and change
 * nothing.
 */
#include "kovali/gameplay/show/harvest.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::harvest {
namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

constexpr std::uint64_t kForever = 999999;
constexpr std::uint64_t kGuard = 1200;
constexpr std::uint32_t kSpill = 3;
// Times at which a sweep is announced; its beams start moving 2000 ms later. The loop in tick runs
// over six indices and scales by index / 5, so the length of this table and those two numbers must
// change together.
constexpr std::uint64_t kSweepTimes[] = {14000, 26000, 38000, 49000, 59000, 68000};
constexpr std::uint64_t kSurge = 66000;
constexpr std::uint32_t kPar = 120;

float flat(std::array<float, 2> a, Vec3 b) {
    const float dx = a[0] - b.x;
    const float dz = a[1] - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

std::uint32_t points_of(const std::map<std::uint32_t, std::uint32_t>& points, std::uint32_t id) {
    const auto p = points.find(id);
    return p == points.end() ? 0 : p->second;
}

// Whether a time was reached in the tick that ends at now.
bool reached(std::uint64_t at, std::uint64_t now, std::uint64_t dt) {
    // The window is open at the old end and closed at the new one, so consecutive ticks share no
    // instant and an event fires once. With dt 50, a time of 14000 is reached at now 14000 but not
    // at 14050.
    return at <= now && saturating_sub(now, dt) < at;
}

}  // namespace

// Sides 0 and 1 move toward positive coordinates, 2 and 3 toward negative ones; together with
// along_x this makes 0 +z, 1 +x, 2 -z and 3 -x.
float Sweep::direction() const {
    return side <= 1 ? 1.0f : -1.0f;
}

bool Sweep::along_x() const {
    return side % 2 == 1;
}

float Sweep::front(std::uint64_t t) const {
    // Before go the subtraction saturates to zero, so the line waits 31 units from the centre on
    // its starting side. At speed 5, 2000 ms after go, run is 10 and the line is at -21, or at +21
    // when the direction is negative.
    const float run = static_cast<float>(saturating_sub(t, go)) * speed / 1000.0f;
    return (run - 31.0f) * direction();
}

float Sweep::back(std::uint64_t t) const {
    return front(t) - direction() * width;
}

float Sweep::mid(std::uint64_t t) const {
    return front(t) - direction() * width / 2.0f;
}

std::uint64_t Sweep::end() const {
    // The back line starts width behind the front and has to leave at the far side, which is width
    // + 62 units of travel. A width of 10 and a speed of 5 give 14400 ms after go.
    return saturating_add_u64(go, saturate_u64((width + 62.0f) / speed * 1000.0f));
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next_strike = 5000;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

float State::u(std::uint64_t salt) const {
    return kit::unit(seed, salt);
}

// Takes the first of eight candidates that is more than 4 units from existing cells and more than
// 5 from bodies. If all eight are crowded the last one is returned anyway, so the caller gets a
// position even on a full floor. Number q uses salts 8q to 8q + 7 for x, 24 to 31 for q = 3, and
// the same range plus 4000 for z.
std::array<float, 2> State::scatter(std::uint32_t q, const Bodies& bodies) const {
    std::array<float, 2> at{};
    for (std::uint64_t i = 0; i < 8; ++i) {
        const std::uint64_t salt = 8 * static_cast<std::uint64_t>(q) + i;
        at = {u(salt) * 54.0f - 27.0f, u(salt + 4000) * 54.0f - 27.0f};
        const bool crowded = std::any_of(cells.begin(), cells.end(),
                                         [&](const Cell& c) {
                                             return flat(c.at, {at[0], 0.0f, at[1]}) <= 4.0f;
                                         }) ||
                             std::any_of(bodies.begin(), bodies.end(),
                                         [&](const auto& b) { return flat(at, b.second) <= 5.0f; });
        if (!crowded)
            break;
    }
    return at;
}

// Pushes the pawn and turns up to three of its points back into cells worth one each. An id hit
// less than 1200 ms ago is left alone, push included, so overlapping blasts and beams cost it
// once. A pawn with 2 points spills two cells; one with 0 is still pushed.
void State::hit(World& world, std::uint32_t id, Vec3 p, Vec3 push) {
    const std::uint64_t now = world.t;
    std::uint64_t& guard = hit_until[id];
    if (now < guard)
        return;
    guard = saturating_add_u64(now, kGuard);
    world.push(id, push);
    world.fx(FxKind::zap, p + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, kRed);
    std::uint32_t& have = points[id];
    const std::uint32_t lost = std::min(have, kSpill);
    have -= lost;
    for (std::uint32_t j = 0; j < lost; ++j) {
        const std::uint32_t m = ++serial;
        const float a = u(7000 + static_cast<std::uint64_t>(m)) * kTwoPi;
        // Successive cells land at radii 3.5, 4.7 and 5.9, outside the 1.7 pickup reach unless the
        // clamp at the edge pulls one back. The 600 ms before t0 stops those from being retaken at
        // once.
        const float r = 3.5f + 1.2f * static_cast<float>(j);
        cells.push_back(Cell{m,
                             {std::clamp(p.x + r * std::cos(a), -28.0f, 28.0f),
                              std::clamp(p.z + r * std::sin(a), -28.0f, 28.0f)},
                             kSpilled,
                             saturating_add_u64(now, 600),
                             saturating_add_u64(now, 8000)});
    }
}

void State::start(World& world) {
    for (std::uint32_t id : world.live())
        world.set_score(id, 40);
    const Bodies bodies = world.bodies();
    // Each scatter call sees the cells pushed before it, so the opening cells are spaced against
    // one another as well as against the pawns.
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t n = ++serial;
        cells.push_back(Cell{n, scatter(n, bodies), kPlain, 0, kForever});
    }
}

// Launches one wave of strikes with their gold. f is the elapsed share of the round and n the pawn
// count. The pause to the next wave shrinks from 4200 to 2200 ms and is cut to 55 percent from
// kSurge on: f = 0.5 gives 3200 ms, or 1760 ms in the surge.
void State::drop(World& world, const Bodies& bodies, float f, std::uint64_t n) {
    const std::uint64_t now = world.t;
    next_strike = saturating_add_u64(
        now, saturate_u64((4200.0f - 2000.0f * f) * (now < kSurge ? 1.0f : 0.55f)));
    ++wave;
    const std::uint64_t warning = saturate_u64(2400.0f - 700.0f * f);
    for (std::uint64_t q = 0; q < n / 5 + 1; ++q) {
        const std::uint32_t y = ++serial;
        const std::uint64_t s = 3 * static_cast<std::uint64_t>(y);
        std::array<float, 2> at{u(s + 9000) * 46.0f - 23.0f, u(s + 9001) * 46.0f - 23.0f};
        // The target rotates. With one strike per wave the aimed waves are the odd ones, and wave
        // / 2 then steps through the bodies: with four of them, waves 1, 3 and 5 pick indices 0, 1
        // and 2.
        const Vec3* aim =
            bodies.empty() ? nullptr : &bodies[(3 * q + wave / 2) % bodies.size()].second;
        // A body reported off the number line is no place to aim at: the state must stay savable.
        if ((q + wave) % 2 == 1 && aim && aim->finite()) {
            // The centre goes 10 units from the body, beyond the largest radius of 9, so the
            // strike lands beside the target. Near an edge the clamp can undo that: a body at x =
            // 20 with the angle along +x gets a centre at 23, just 3 units away.
            const Vec3 b = *aim;
            const float a = u(s + 9002) * kTwoPi;
            at = {std::clamp(b.x + 10.0f * std::cos(a), -23.0f, 23.0f),
                  std::clamp(b.z + 10.0f * std::sin(a), -23.0f, 23.0f)};
        }
        const bool big = wave % 4 == 0 && q == 0;
        const std::uint64_t hit_at = saturating_add_u64(now, big ? warning + 500 : warning);
        strikes.push_back(Strike{y, at, now, hit_at, big ? 9.0f : 6.5f});
        if (!big) {
            // Gold expires at the moment its strike lands. tick removes expired cells before it
            // hands out pickups, so the gold has to be taken during the warning.
            cells.push_back(Cell{++serial, at, kGold, now, hit_at});
            continue;
        }
        for (int j = 0; j < 3; ++j) {
            const float a = static_cast<float>(y) + 2.1f * static_cast<float>(j);
            cells.push_back(Cell{++serial,
                                 {at[0] + 3.5f * std::cos(a), at[1] + 3.5f * std::sin(a)},
                                 kGold,
                                 now,
                                 hit_at});
        }
    }
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t dt = world.dt;
    const float f =
        now == 0 ? 0.0f
                 : std::min(1.0f, static_cast<float>(now) / static_cast<float>(world.duration));
    const std::uint64_t n = std::max<std::uint64_t>(world.pawns.size(), 1);
    // One snapshot serves the whole tick, so a push from a blast does not move the body for the
    // beam and pickup tests that follow.
    const Bodies bodies = world.bodies();

    if (now >= next_cell) {
        // One pawn gets a new cell about every 1100 ms, five pawns about every 458 ms. The timer
        // advances even when the floor is full, so a pickup may wait for its replacement.
        next_cell = saturating_add_u64(
            now, saturate_u64(1100.0f / (static_cast<float>(n - 1) * 0.35f + 1.0f)));
        const auto plain = static_cast<std::uint64_t>(std::count_if(
            cells.begin(), cells.end(), [](const Cell& c) { return c.kind == kPlain; }));
        if (plain < std::min<std::uint64_t>(2 * n, 8) + 6) {
            const std::uint32_t q = ++serial;
            cells.push_back(Cell{q, scatter(q, bodies), kPlain, now, kForever});
        }
    }

    // The longest warning is 2900 ms, 2400 plus 500 for a large strike, so stopping 3500 ms before
    // the end lets the last wave land within the round.
    if (now >= next_strike && saturating_add_u64(now, 3500) < world.duration)
        drop(world, bodies, f, n);

    for (const Strike& s : strikes) {
        if (!reached(s.hit, now, dt))
            continue;
        world.fx(FxKind::blast, {s.at[0], 0.6f, s.at[1]}, 1.3f * s.r, kAmber);
        world.fx(FxKind::shock, {s.at[0], 0.1f, s.at[1]}, 1.4f * s.r, kRed);
        for (const auto& [id, p] : bodies) {
            const float d = flat(s.at, p);
            // The comparisons are negated so that a NaN distance or height counts as a miss.
            if (!(d < s.r) || !(p.y < 4.0f))
                continue;
            Vec3 push{14.0f, 7.0f, 0.0f};
            if (!(d < 0.0001f))
                push = {14.0f * (p.x - s.at[0]) / d, 7.0f, 14.0f * (p.z - s.at[1]) / d};
            hit(world, id, p, push);
        }
    }
    // Removal comes after the landing pass, so a tick longer than 300 ms still applies a strike
    // before dropping it.
    std::erase_if(strikes,
                  [&](const Strike& s) { return !(now < saturating_add_u64(s.hit, 300)); });

    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint64_t at = kSweepTimes[i];
        if (!reached(at, now, dt))
            continue;
        const float a = std::min(static_cast<float>(i) / 5.0f, 1.0f);
        // Both draws use fixed salts, so the sweeps of a round share one starting side and one
        // turning order. c is odd, hence four sweeps in a row come from four different sides: b =
        // 2 and c = 3 give 2, 1, 0, 3. The min covers a draw of exactly 1.
        const std::uint64_t b = std::min<std::uint64_t>(saturate_u64(u(11000) * 4.0f), 3);
        const std::uint64_t c = saturate_u64(u(11001) * 2.0f) == 1 ? 3 : 1;
        Sweep s{i,
                static_cast<std::uint8_t>((c * i + b) % 4),
                at + 2000,
                5.5f + 3.0f * a,
                10.0f - 3.5f * a,
                {}};
        const std::uint32_t w = i / 2 + 3;
        for (std::uint32_t k = 0; k < w; ++k) {
            // Slot k holds one piece near its middle, which keeps neighbours apart. With w = 4 a
            // slot is 13 units wide, and k = 1 with a draw of 0.5 gives 1.5 * 13 - 26 = -6.5.
            const float jitter = u(k + 12000 + 16 * static_cast<std::uint64_t>(i)) * 0.6f + 0.2f;
            s.gold.emplace_back(
                static_cast<std::uint8_t>(k),
                (jitter + static_cast<float>(k)) * 52.0f / static_cast<float>(w) - 26.0f);
        }
        sweeps.push_back(std::move(s));
    }

    struct Hit {
        std::uint32_t id;
        Vec3 p;
        Vec3 push;
    };
    // Contacts are gathered first and applied in the order found. When both lines of a sweep reach
    // one body in the same tick, the guard in hit lets just the first through.
    std::vector<Hit> beams;
    for (const Sweep& s : sweeps) {
        if (!(s.go < now))
            continue;
        const std::uint64_t before = std::max(saturating_sub(now, dt), s.go);
        const Vec3 push = s.along_x() ? Vec3{13.0f * s.direction(), 6.0f, 0.0f}
                                      : Vec3{0.0f, 6.0f, 13.0f * s.direction()};
        for (const auto& line :
             {std::pair{s.front(before), s.front(now)}, std::pair{s.back(before), s.back(now)}}) {
            // Tests the strip the line crossed since the last tick, so a beam cannot step over a
            // body between ticks. At speed 6 and dt 50 the line moves 0.3 and the padded strip is
            // 1.5 wide.
            const float lo = std::min(line.first, line.second) - 0.6f;
            const float hi = std::max(line.first, line.second) + 0.6f;
            if (!(hi >= -30.5f && lo <= 30.5f))
                continue;
            for (const auto& [id, p] : bodies) {
                const float c = s.along_x() ? p.x : p.z;
                if (c >= lo && c <= hi && p.y < 1.2f)
                    beams.push_back({id, p, push});
            }
        }
    }
    for (const Hit& h : beams)
        hit(world, h.id, h.p, h.push);
    std::erase_if(sweeps, [&](const Sweep& s) { return now >= s.end(); });
    std::erase_if(cells, [&](const Cell& c) { return now >= c.until; });

    // Bodies pick up in list order and a taken cell is erased at once, so the earlier body wins a
    // contested cell. The limit of 3 lies above the beams' 1.2, which lets a pawn collect while
    // jumping them.
    for (const auto& [id, p] : bodies) {
        if (!(p.y < 3.0f))
            continue;
        std::uint32_t gained = 0;
        std::erase_if(cells, [&](const Cell& c) {
            if (now < c.t0 || !(flat(c.at, p) <= 1.7f))
                return false;
            gained += c.kind == kGold ? 5 : 1;
            return true;
        });
        for (Sweep& s : sweeps) {
            const float mid = s.mid(now);
            // scene draws sweep gold under the same condition, so a visible piece is one that can
            // be taken; change both together.
            if (now < s.go || !(std::fabs(mid) <= 29.0f))
                continue;
            std::erase_if(s.gold, [&](const auto& g) {
                const Vec3 at = s.along_x() ? Vec3{mid, 0.0f, g.second} : Vec3{g.second, 0.0f, mid};
                if (!(ground_distance(at, p) <= 1.9f))
                    return false;
                gained += 5;
                return true;
            });
        }
        if (gained == 0)
            continue;
        points[id] += gained;
        world.fx(FxKind::spark, p + Vec3{0.0f, 1.2f, 0.0f}, gained > 4 ? 3.0f : 1.6f,
                 gained >= 5 ? kAmber : kCyan);
    }

    std::uint32_t best = 60;
    for (const auto& [id, pts] : points)
        best = std::max(best, pts);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranking;  // points, id
    for (const Pawn& p : world.pawns)
        ranking.emplace_back(points_of(points, p.id), p.id);
    // Equal points rank by lower id, which also decides who becomes lead in a tie.
    std::stable_sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    lead.reset();
    if (world.pawns.size() >= 2 && ranking.front().first > 0)
        lead = ranking.front().second;

    const bool solo = world.pawns.size() < 2;
    const std::uint32_t par = solo ? kPar : best;
    for (const auto& [id, p] : bodies) {
        const std::uint32_t mine = points_of(points, id);
        // Maps 0 to par onto 40 to 450. A solo pawn with 60 of 120 gets 40 + 60 * 410 / 120 = 245.
        // With several pawns par is the top total but at least 60, so a small early lead does not
        // fill the score.
        world.set_score(id, 40 + static_cast<std::int64_t>(std::min(mine, par)) * 410 / par);
        world.progress(id, mine, par);
        if (solo) {
            world.hint(id, fmt::format("Cells {} · par {} · a hit costs {}", mine, kPar, kSpill));
            continue;
        }
        const auto place = std::find_if(ranking.begin(), ranking.end(),
                                        [&](const auto& r) { return r.second == id; }) -
                           ranking.begin() + 1;
        world.hint(id,
                   fmt::format("Cells {} · rank {}/{} · a hit costs {}", mine, place, n, kSpill));
    }
}

// A lone pawn earns the bonus at 120 points; otherwise each live pawn that matches the top total
// earns it, ties included. A total of zero does not count. Bonuses are paid in a pass of their own
// before the first pawn is finished.
void State::timeout(World& world) {
    std::uint32_t best = 0;
    for (const auto& [id, pts] : points)
        best = std::max(best, pts);
    const bool solo = world.pawns.size() < 2;
    const std::vector<std::uint32_t> live = world.live();
    for (std::uint32_t id : live) {
        const std::uint32_t mine = points_of(points, id);
        if (mine > 0 && (solo ? mine >= kPar : mine == best))
            world.add_score(id, 50);
    }
    for (std::uint32_t id : live)
        world.finish(id);
}

// Prop ids are a family base plus 16 bits of a number, so families 0x10000 apart do not collide.
// Expiry is tested again because t comes from the caller and need not equal the last tick.
void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (const Strike& s : strikes) {
        if (!(s.t0 <= t && t < s.hit))
            continue;
        const std::uint32_t n = s.n & 0xffff;
        const float p = static_cast<float>(t - s.t0) / static_cast<float>(s.hit - s.t0);
        Prop& disc = props.disc(0x10000 + n, s.at[0], s.at[1], 0.0f, s.r);
        disc.set_fill(std::min(p, 1.0f));
        disc.emissive = p + 1.5f;
        const float h = (1.0f - 0.3f * p) * (1.0f - p) * 60.0f + 2.0f;
        Prop& orb = props.orb(0x20000 + n, {s.at[0], h, s.at[1]}, 0.2f * s.r);
        orb.color = kRed;
        orb.emissive = 4.0f;
        Prop& column = props.column(0x30000 + n, s.at[0], s.at[1], 0.0f, 30.0f, 0.25f);
        column.color = kRed;
        column.alpha = 0.15f + 0.3f * p;
    }

    for (const Cell& c : cells) {
        if (!(t < c.until))
            continue;
        const std::uint32_t n = c.n & 0xffff;
        if (c.kind == kGold) {
            Prop& gem = props.gem(0x40000 + n, {c.at[0], 1.0f, c.at[1]});
            gem.emissive = 3.5f;
            Prop& ring = props.ring(0x50000 + n, c.at[0], c.at[1], 0.02f, 1.1f);
            ring.color = kAmber;
            ring.emissive = 2.0f;
        } else if (c.kind == kSpilled) {
            Prop& gem = props.gem(0x40000 + n, {c.at[0], 1.0f, c.at[1]});
            gem.color = kCyan;
            gem.emissive = t < c.t0 && (t / 100) % 2 == 1 ? 0.8f : 2.5f;
            gem.alpha = c.until - t < 2000 ? 0.5f : 1.0f;
        } else {
            float e = 1.0f;
            // Without this case the unsigned subtraction below would wrap for a cell that has not
            // started. After 100 ms e is 0.25 and the gem has sunk from 3 to 2.5.
            if (t < c.t0) {
                e = 0.0f;
            } else if (t - c.t0 < 400) {
                e = static_cast<float>(t - c.t0) / 400.0f;
            }
            Prop& gem = props.gem(0x40000 + n, {c.at[0], 1.0f + 2.0f * (1.0f - e), c.at[1]});
            gem.color = kCyan;
            gem.emissive = 2.2f;
        }
    }

    for (const Sweep& s : sweeps) {
        if (!(t < s.end()))
            continue;
        const std::uint32_t base = 16 * s.n;
        auto id = [&](std::uint32_t m) { return 0x60000 + ((base + m) & 0xffff); };
        const float alpha = t < s.go ? 0.3f : 1.0f;
        auto beam = [&](std::uint32_t m, float line) {
            // Before go the front line rests at 31, inside this limit, so it shows dimly as a
            // warning while the back line is still out of range.
            if (!(std::fabs(line) <= 31.5f))
                return;
            const Vec3 from = s.along_x() ? Vec3{line, 1.0f, -30.0f} : Vec3{-30.0f, 1.0f, line};
            const Vec3 to = s.along_x() ? Vec3{line, 1.0f, 30.0f} : Vec3{30.0f, 1.0f, line};
            props.beam(id(m), from, to, 0.16f).alpha = alpha;
        };
        const float front = s.front(t);
        const float back = s.back(t);
        beam(0, front);
        beam(1, back);
        const float a = std::clamp(front, -30.0f, 30.0f);
        const float b = std::clamp(back, -30.0f, 30.0f);
        if (std::fabs(a - b) > 0.5f) {
            const float middle = (a + b) / 2.0f;
            const float half = std::fabs(a - b) / 2.0f;
            Prop& corridor =
                s.along_x()
                    ? props.add(id(2), shape::tile, {middle, 0.03f, 0.0f}, {half, 0.02f, 30.0f})
                    : props.add(id(2), shape::tile, {0.0f, 0.03f, middle}, {30.0f, 0.02f, half});
            corridor.color = kAmber;
            corridor.emissive = 0.5f;
            corridor.alpha = 0.5f;
        }
        const float mid = s.mid(t);
        if (t < s.go || !(std::fabs(mid) <= 29.0f))
            continue;
        for (const auto& [k, p] : s.gold) {
            const Vec3 at = s.along_x() ? Vec3{mid, 1.0f, p} : Vec3{p, 1.0f, mid};
            props.gem(0x70000 + ((base + k) & 0xffff), at).emissive = 3.5f;
        }
    }

    if (lead) {
        Prop& orb = props.orb(0x80000, {}, 0.2f);
        orb.anchor = *lead;
        orb.color = kAmber;
    }
}

Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    const Vec3 me = pawn.pos;
    bool jump = false;
    for (const Sweep& s : sweeps) {
        if (s.go > now || jump)
            continue;
        const float c = s.along_x() ? me.x : me.z;
        const float v = s.along_x() ? pawn.vel.x : pawn.vel.z;
        const float k = s.speed - s.direction() * v;
        for (const float line : {s.front(now), s.back(now)}) {
            if (!(std::fabs(line) <= 31.0f))
                continue;
            // g is the distance to the line along its travel and k the closing speed. Both
            // positive means the beam catches up with the pawn, both negative that the pawn runs
            // into it from behind; g * k > 0 also rules out a zero divisor. At speed 6, a standing
            // pawn 2 units ahead has 0.33 s and jumps.
            const float g = s.direction() * (c - line);
            if (g * k > 0.0f && g / k < 0.4f) {
                jump = true;
                break;
            }
        }
    }

    for (const Strike& s : strikes) {
        if (!(now < s.hit))
            continue;
        const float d = flat(s.at, me);
        const float left = static_cast<float>(s.hit - now) / 1000.0f;
        // Flees once the time left is less than the run to one unit past the rim at 10 units per
        // second, plus half a second. With r = 6.5 and d = 2.5 that is 5 / 10 + 0.5 = 1 s; until
        // then the gold inside may still be chosen.
        if (!(d < s.r + 1.0f) || !(left < (s.r + 1.0f - d) / 10.0f + 0.5f))
            continue;
        float ux = 1.0f;
        float uz = 0.0f;
        if (!(d < 0.0001f)) {
            ux = (me.x - s.at[0]) / d;
            uz = (me.z - s.at[1]) / d;
        }
        return Guide{Vec3{s.at[0] + (s.r + 3.0f) * ux, 0.0f, s.at[1] + (s.r + 3.0f) * uz}, jump};
    }

    const Cell* best = nullptr;
    float best_value = 0.0f;
    for (const Cell& c : cells) {
        if (!(now < c.until))
            continue;
        const float a = flat(c.at, me);
        float w = 1.0f;
        if (c.kind == kGold) {
            float lead_time = 1.0f;
            // Gold stores no strike number, so its strike is found by the shared landing time.
            // Strikes of one wave that land together have the same radius, so any of them gives
            // the same lead time.
            const auto strike = std::find_if(strikes.begin(), strikes.end(),
                                             [&](const Strike& s) { return s.hit == c.until; });
            if (strike != strikes.end())
                lead_time = (strike->r + 1.0f) / 11.0f;
            // Counts the run in, the run out and half a second to spare. With r = 6.5 and gold 5.5
            // away that is 0.5 + 0.68 + 0.5, so with less than about 1.68 s left the gold is
            // skipped.
            if (a / 11.0f + lead_time + 0.5f > static_cast<float>(c.until - now) / 1000.0f)
                continue;
            w = 5.0f;
        }
        // The 4 keeps the value finite at distance zero and softens nearness: gold 16 units away
        // scores 0.25 and beats a plain cell 2 units away at 0.17.
        float value = w / (a + 4.0f);
        for (const Pawn& rival : all) {
            if (rival.id == pawn.id || rival.out != 0 || !rival.present)
                continue;
            const float d = flat(c.at, rival.pos);
            if (a > d + 1.5f) {
                value *= 0.25f;
                break;
            }
            // When the two distances are within 1.5 units, a draw per pawn and cell decides. Both
            // pawns compare the same two numbers, so one gives way instead of both running for the
            // cell.
            if (a + 1.5f > d && u(static_cast<std::uint64_t>(rival.id) * 7919 + c.n) >
                                    u(static_cast<std::uint64_t>(pawn.id) * 7919 + c.n)) {
                value *= 0.25f;
                break;
            }
        }
        if (!best || value > best_value) {
            best = &c;
            best_value = value;
        }
    }
    if (!best)
        return Guide{std::nullopt, jump};
    return Guide{Vec3{best->at[0], 0.0f, best->at[1]}, jump};
}

std::string State::banner(std::uint64_t t) const {
    const auto waiting =
        std::find_if(sweeps.begin(), sweeps.end(), [&](const Sweep& s) { return t < s.go; });
    if (waiting != sweeps.end()) {
        // Rounds up to whole seconds: 1001 ms shows 2 and 1 ms shows 1, so the countdown does not
        // show 0 while the sweep waits.
        return fmt::format(
            "LASER CORRIDOR IN {} · gold rides between the beams · jump in, jump out",
            (waiting->go - t + 999) / 1000);
    }
    if (t >= kSurge)
        return "SURGE · strikes everywhere · gold in every disc";
    if (!sweeps.empty())
        return "LASER CORRIDOR · jump the beams for the gold between them";
    if (std::any_of(strikes.begin(), strikes.end(), [&](const Strike& s) { return t < s.hit; }))
        return "Gold in the disc · in and out before it fills";
    return "Collect cells · gold is worth five · a hit spills three";
}

}  // namespace kovali_gameplay::show::harvest

// direction and along_x would treat a side above 3 as a real one, so it is reported here. tick
// builds sides modulo 4 and stays in range.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::harvest::State>::check(const State& s) {
    for (const auto& sweep : s.sweeps) {
        if (sweep.side > 3)
            return fmt::format("sweep {} comes from side {}, not one of four", sweep.n, sweep.side);
    }
    return std::nullopt;
}
