/*
 * Runs a race through three parallel lanes of door rows, where some doors break when charged and
 * the rest throw the runner back. The layout and the sweeps are drawn once from the seed, while
 * opened doors, tested doors and clues are shared by all runners. For each body, tick counts
 * passed rows, checks for the finish, resolves a door charge and then the sweeps, and last writes
 * the hint text. Rows are numbered through all lanes, six to a lane, and positions are multiplied
 * by the lane's direction so that one set of comparisons serves both running directions.
 */
#include "kovali/gameplay/show/breach.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::breach {
namespace {

using namespace kovali_gameplay::show::palette;

// A charge still counts for this many milliseconds after the runner was last fast enough, so
// slowing down just before the door does not waste it.
constexpr std::uint64_t kSprintWindow = 180;
constexpr std::uint64_t kBreakBlock = 300;
constexpr std::uint64_t kSolidBlock = 750;
constexpr std::uint64_t kSweepBlock = 500;
// The banner and the growing bar in scene share this lead time; the 1300.0f divisor in scene must
// equal it.
constexpr std::uint64_t kWarning = 1300;
// The full length of a lane's run, from 23 to -23.
constexpr float kSweepRun = 46.0f;

// The running coordinate of row j of a band.
float row_s(std::uint64_t j) {
    // Rows lie 7 apart and symmetric about the middle, from -17.5 for j = 0 to 17.5 for j = 5.
    return 7.0f * static_cast<float>(j) - 17.5f;
}

// How far a sweep's front has run at t (negative before its start).
float front(const Sweep& sweep, std::uint64_t t) {
    const auto start = static_cast<std::uint64_t>(sweep.first);
    // Subtracts the smaller time from the larger in both cases, because the unsigned difference
    // would otherwise wrap. At speed 13, 500 ms after the start gives 6.5.
    const float ms = t >= start ? static_cast<float>(t - start) : -static_cast<float>(start - t);
    return ms * sweep.second / 1000.0f;
}

void set_bit(std::vector<std::uint8_t>& rows, std::uint64_t q, std::uint64_t c) {
    // The list grows on demand, and bits_of reads a missing row as 0, so a short list simply means
    // that nothing is recorded there.
    if (rows.size() <= q)
        rows.resize(q + 1, 0);
    rows[q] = static_cast<std::uint8_t>(rows[q] | (1u << c));
}

std::uint8_t bits_of(const std::vector<std::uint8_t>& rows, std::uint64_t q) {
    return q < rows.size() ? rows[q] : 0;
}

template <class M>
const typename M::mapped_type* find(const M& map, std::uint32_t id) {
    // Returns a pointer into the map, or null for an unknown id, without adding an entry as
    // operator[] would.
    const auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

// The clue of a solid door c: where the nearest breakable door of the row lies.
Clue clue_for(const std::array<std::uint8_t, kRows * kDoors>& doors, std::uint64_t q,
              std::uint64_t c) {
    auto breaks = [&](std::uint64_t col) { return doors[kDoors * q + col] == 0; };
    // The value 99 stands for no breakable door on that side and loses against any real distance.
    std::uint64_t left = 99;
    for (std::uint64_t e = 1; e <= c; ++e) {
        if (breaks(c - e)) {
            left = e;
            break;
        }
    }
    std::uint64_t right = 99;
    for (std::uint64_t e = 1; e + c <= 4; ++e) {
        if (breaks(c + e)) {
            right = e;
            break;
        }
    }
    // Points to the nearer side, or 0 when both are equally far. With doors 0 and 4 breakable,
    // solid door 1 measures 1 to the left and 3 to the right and yields direction -1, distance 1.
    const std::int8_t direction = left > right ? 1 : left < right ? -1 : 0;
    return {static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(c), direction,
            static_cast<std::uint8_t>(std::min(left, right))};
}

}  // namespace

float band_x(std::uint64_t band) {
    return 20.0f * (static_cast<float>(band) - 1.0f);
}

// The middle lane runs towards +z and the outer two towards -z, so the course winds back and
// forth.
float band_dir(std::uint64_t band) {
    return band == 1 ? 1.0f : -1.0f;
}

std::uint64_t band_of(float x) {
    const float b = std::floor((x + 30.0f) / 20.0f);
    // Written as a negated test so that NaN also ends up in lane 0 and is never converted to an
    // integer.
    if (!(b > 0.0f))
        return 0;
    return b >= 2.0f ? 2 : static_cast<std::uint64_t>(b);
}

// Row 0 lies at 17.5 and row 6 at -17.5, since the lanes run in opposite directions.
float row_z(std::uint64_t q) {
    return band_dir(q / 6) * row_s(q % 6);
}

// Doors are 4 wide; in lane 0 their centres are -28, -24, -20, -16 and -12.
float door_x(std::uint64_t band, std::uint64_t c) {
    return band_x(band) - 10.0f + 4.0f * (static_cast<float>(c) + 0.5f);
}

// Starts with all doors solid (1) and clears the wanted number per row to breakable (0). A column
// drawn twice is not counted but drawn again with the next key, so kBreakable must not exceed
// kDoors or the loop would not end.
std::array<std::uint8_t, kRows * kDoors> draw_doors(std::uint64_t seed) {
    std::array<std::uint8_t, kRows * kDoors> doors{};
    doors.fill(1);
    for (std::uint64_t q = 0; q < kRows; ++q) {
        std::uint64_t n = kBreakable[q];
        for (std::uint64_t a = 0; n > 0; ++a) {
            const std::uint64_t c = kit::pick(seed, 7 + 100 * q + a, kDoors);
            if (doors[kDoors * q + c] == 1) {
                doors[kDoors * q + c] = 0;
                --n;
            }
        }
    }
    return doors;
}

// Lists sweeps in order of start time, which tick, hint and scene rely on when they stop at the
// first one that is too late. Speed rises from 13 to 21 and the gap shrinks until 70 s: at 35000
// ms the speed is 17, and a draw of 0.5 puts the next start 5600 ms later.
std::vector<Sweep> draw_sweeps(std::uint64_t seed) {
    std::vector<Sweep> out;
    float t = 5000.0f;
    for (std::uint64_t i = 0; t < 130000.0f; ++i) {
        const float whole = std::floor(t);
        const float h = std::min(1.0f, whole / 70000.0f);
        out.emplace_back(static_cast<std::uint32_t>(whole), 13.0f + 8.0f * h);
        t += 1200.0f * kit::unit(seed, 901 + i) - 600.0f + 7000.0f - 2800.0f * h;
    }
    return out;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.doors = draw_doors(seed);
    s.sweeps = draw_sweeps(seed);
    s.open.assign(kRows, 0);
    s.tested.assign(kRows, 0);
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -5.0f, false, false, false, false, false};
}

// Eight runners side by side, 2.3 apart and centred on the first lane; further ones line up 2
// behind.
Vec3 State::spawn(std::uint64_t i) const {
    return {2.3f * (static_cast<float>(i % 8) - 3.5f) - 20.0f, 0.1f,
            25.0f + 2.0f * static_cast<float>(i / 8)};
}

std::uint8_t State::open_bits(std::uint64_t q) const {
    return bits_of(open, q);
}

std::uint8_t State::tested_bits(std::uint64_t q) const {
    return bits_of(tested, q);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    for (const auto& [id, p] : world.bodies()) {
        const Pawn* pawn = world.pawn(id);
        const float vz = pawn ? pawn->vel.z : 0.0f;
        const bool out = !pawn || pawn->out != 0;

        // Row passing: at most one row per tick, in order.
        std::uint32_t& k = rows[id];
        if (k < kRows && p.y > -0.5f) {
            const std::uint64_t b = k / 6;
            // The runner has to be in the lane of the next expected row and 0.5 beyond it, so rows
            // of other lanes do not count.
            if (std::fabs(p.x - band_x(b)) <= 10.0f && p.z * band_dir(b) > row_s(k % 6) + 0.5f) {
                ++k;
                world.fx(FxKind::spark, {p.x, p.y + 1.0f, p.z}, 1.6f, kGreen);
            }
        }
        const std::uint32_t passed = k;
        lead = static_cast<std::uint8_t>(std::max<std::uint32_t>(lead, passed));

        // Needs all rows passed and the feet near floor level on the last pad, so flying over it
        // is not enough. The continue skips doors, sweeps and further hints.
        if (passed == kRows && p.z < -23.3f && std::fabs(p.x - 20.0f) < 10.0f && p.y >= -0.3f &&
            p.y < 0.6f) {
            world.progress(id, 19, 19);
            world.hint(id, "Through");
            kit::finish_race(world, id);
            continue;
        }
        if (!out)
            world.set_score(id, 40 + 200 * static_cast<std::int64_t>(passed) / 19);
        world.progress(id, passed, 19);

        // Taken from the position and not from the rows passed, so doors and sweeps also work for
        // a runner who has gone back.
        const std::uint64_t band = band_of(p.x);
        const float d = band_dir(band);
        if (vz * d >= 6.0f)
            sprint_at[id] = now;

        const std::uint64_t* blocked = find(blocked_until, id);
        const std::uint64_t* sprint = find(sprint_at, id);
        const bool charging = (!blocked || *blocked <= now) && sprint &&
                              now <= saturating_add_u64(*sprint, kSprintWindow);
        // The first row of this lane that the runner is not yet 0.5 beyond; it stays empty after
        // the last one.
        std::optional<std::uint64_t> next;
        for (std::uint64_t j = 0; j < 6 && !next; ++j) {
            if (p.z * d <= row_s(j) + 0.5f)
                next = 6 * band + j;
        }
        if (charging && next && (row_z(*next) - p.z) * d < 1.3f && p.y >= -0.5f && p.y < 7.0f) {
            const std::uint64_t q = *next;
            // Column from the offset to the lane's left edge: at x = -19 in lane 0, 11 / 4 is
            // 2.75, so column 2. The limits keep a runner at the very edge in a valid column.
            const std::uint64_t c = std::min<std::uint64_t>(
                saturate_u64(std::floor((p.x - band_x(band) + 10.0f) / 4.0f)), 4);
            const float cx = door_x(band, c);
            const float rz = row_z(q);
            if ((open_bits(q) >> c & 1u) == 0) {
                if (doors[kDoors * q + c] == 0) {
                    // Opens the door for everyone. The short block keeps the same charge from
                    // breaking another door right away.
                    set_bit(open, q, c);
                    blocked_until[id] = now + kBreakBlock;
                    world.fx(FxKind::blast, {cx, 2.2f, rz}, 4.0f, kCyan);
                    world.fx(FxKind::spark, {cx, 4.5f, rz}, 3.0f, kWhite);
                } else {
                    blocked_until[id] = now + kSolidBlock;
                    // Forgetting the sprint means that a new run-up is needed once the block ends.
                    sprint_at.erase(id);
                    world.push(id, {0.0f, 6.0f, -15.0f * d});
                    world.freeze(id, kSolidBlock);
                    world.fx(FxKind::zap, {cx, 2.2f, rz}, 3.0f, kRed);
                    world.fx(FxKind::shock, {p.x, p.y + 0.1f, p.z}, 2.5f, kRed);
                    // Only the first hit on a solid door adds a clue, so a door does not get its
                    // arrows twice.
                    if ((tested_bits(q) >> c & 1u) == 0) {
                        set_bit(tested, q, c);
                        clues.push_back(clue_for(doors, q, c));
                    }
                    world.hint(id, fmt::format("Row {}/{} \xc2\xb7 solid \xc2\xb7 count the arrows",
                                               q + 1, kRows));
                    continue;
                }
            }
        }

        for (std::size_t i = 0; i < sweeps.size(); ++i) {
            const Sweep& sweep = sweeps[i];
            if (sweep.first > now)
                break;
            const float run = front(sweep, now);
            // swept stores the index of the last sweep that hit this body plus one, so the default
            // 0 means none and one sweep cannot hit the same body twice in a row.
            if (!(run <= kSweepRun) || swept[id] == i + 1)
                continue;
            // Measured from the lane's exit, because sweeps run against the runners.
            const float along = 23.0f - p.z * d;
            // The stretch covered in this tick is included in the hit range, so a fast sweep
            // cannot jump past a body between two ticks. At speed 20 and 50 ms, that is 1 unit.
            const float crossed = sweep.second * static_cast<float>(world.dt) / 1000.0f;
            // A body at height 1.3 or more is missed, which is what makes jumping work.
            if (std::fabs(p.z) < 23.0f && p.y >= -0.5f && p.y < 1.3f &&
                along >= run - crossed - 0.45f && along <= run + 0.45f) {
                swept[id] = static_cast<std::uint32_t>(i + 1);
                blocked_until[id] = now + kSweepBlock;
                world.push(id, {0.0f, 5.0f, -14.0f * d});
                world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 2.0f, kRed);
            }
        }

        // Looked up again because a door or sweep above may have just set a block, even for a body
        // that had no entry before.
        blocked = find(blocked_until, id);
        if (!blocked || *blocked <= now) {
            // Tested first because passed would otherwise index beyond the last row of kBreakable.
            if (passed >= kRows) {
                world.hint(id, "Last row cleared \xc2\xb7 reach the pad");
            } else if (const int m = std::popcount(static_cast<unsigned>(open_bits(passed) & 31u));
                       m > 0) {
                world.hint(id, fmt::format("Row {}/{} \xc2\xb7 {} open", passed + 1, kRows, m));
            } else {
                world.hint(id, fmt::format("Row {}/{} \xc2\xb7 {} of {} break", passed + 1, kRows,
                                           kBreakable[passed], kDoors));
            }
        }
    }
}

// Puts the runner just beyond the last row passed and keeps the progress. With 7 rows passed, that
// is row 6 in the middle lane, at z = -17.5 + 0.9 = -16.6. Clearing the block and the freeze lets
// the run go on at once.
void State::fell(World& world, std::uint32_t id) {
    blocked_until.erase(id);
    world.thaw(id);
    const std::uint32_t* r = find(rows, id);
    if (!r || *r == 0) {
        world.respawn(id, {-20.0f, 0.1f, 25.5f});
        return;
    }
    const std::uint64_t q = std::min<std::uint64_t>(*r, kRows) - 1;
    const std::uint64_t b = q / 6;
    world.respawn(id, {band_x(b), 0.1f, row_z(q) + 0.9f * band_dir(b)});
}

std::string State::banner(std::uint64_t t) const {
    for (const Sweep& sweep : sweeps) {
        if (t < sweep.first && sweep.first <= saturating_add_u64(t, kWarning))
            return "Sweep incoming. Jump it.";
    }
    // Has to come before the last line, which uses lead as an index into kBreakable.
    if (lead > kRows - 1)
        return "Course breached. Run for the pad.";
    return fmt::format("Row {}/{}: {} of {} doors break. Arrows count the doors to the nearest.",
                       lead + 1, kRows, kBreakable[lead], kDoors);
}

// Suggests a target and a jump for one runner, using the same shared knowledge that scene
// displays: open doors first, then clues, then untested doors.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 p = pawn.pos;
    if (const std::uint64_t* blocked = find(blocked_until, pawn.id); blocked && *blocked > t)
        return {};
    if (!pawn.grounded && p.y < 0.4f && std::fabs(pawn.vel.y) < 3.0f)
        return {};

    const std::uint64_t band = band_of(p.x);
    const float d = band_dir(band);
    bool jump = false;
    if (std::fabs(p.z) < 23.0f) {
        for (const Sweep& sweep : sweeps) {
            if (sweep.first > t)
                break;
            const float run = front(sweep, t);
            if (!(run <= kSweepRun))
                continue;
            // Seconds until runner and sweep meet, assuming the runner moves at 6. With a gap of
            // 5.7 and a sweep speed of 13, that is 5.7 / 19 = 0.3, which falls inside the jump
            // window.
            const float meet = (23.0f - p.z * d - run) / (sweep.second + 6.0f);
            if (meet >= 0.05f && meet < 0.4f) {
                jump = pawn.grounded;
                break;
            }
        }
    }

    const std::uint32_t* passed = find(rows, pawn.id);
    const std::uint64_t q = passed ? *passed : 0;
    if (q >= kRows)
        return {Vec3{std::clamp(p.x, 11.0f, 29.0f), 0.0f, -26.0f}, pawn.grounded};

    const std::uint64_t m = q / 6;
    auto nearest = [&](auto usable) {
        std::optional<std::uint64_t> best;
        for (std::uint64_t c = 0; c < kDoors; ++c) {
            if (usable(c) &&
                (!best || std::fabs(door_x(m, c) - p.x) < std::fabs(door_x(m, *best) - p.x))) {
                best = c;
            }
        }
        return best;
    };
    std::optional<std::uint64_t> aim =
        nearest([&](std::uint64_t c) { return (open_bits(q) >> c & 1u) != 0; });
    if (!aim) {
        // Searches from the newest clue and uses the first one for this row. Direction 0 counts as
        // right, and a distance of 99 falls outside the row, which leaves the choice to the
        // untested doors.
        for (auto clue = clues.rbegin(); clue != clues.rend(); ++clue) {
            const auto& [row, col, direction, distance] = *clue;
            if (row != q)
                continue;
            const std::int64_t c = static_cast<std::int64_t>(col) +
                                   static_cast<std::int64_t>(distance) * (direction < 0 ? -1 : 1);
            if (c >= 0 && c < static_cast<std::int64_t>(kDoors))
                aim = static_cast<std::uint64_t>(c);
            break;
        }
    }
    if (!aim)
        aim = nearest([&](std::uint64_t c) { return (tested_bits(q) >> c & 1u) == 0; });
    const float w = door_x(m, aim.value_or(0));
    const float rz = row_z(q);

    if (band == m) {
        // Lined up with the door, so the target lies beyond the row and the runner charges through
        // it.
        if (std::fabs(p.x - w) <= 0.9f)
            return {Vec3{w, 0.0f, rz + d}, pawn.grounded};
        const float before = (rz - p.z) * d;
        float z = 0.0f;
        // Not lined up yet, so the runner shifts sideways where there is room: a little before the
        // row if already close, otherwise just behind the previous row or, for a lane's first row,
        // on the entry platform.
        if (before < 1.8f) {
            z = rz - d * std::max(before, 0.8f);
        } else if (q % 6 != 0) {
            z = row_z(q - 1) + 0.9f * d;
        } else {
            z = d * -std::clamp(-p.z * d, 23.8f, 29.0f);
        }
        // In the air the target keeps the current x, so sideways movement starts after landing.
        return {Vec3{pawn.grounded ? w : p.x, 0.0f, z}, jump};
    }
    // The next row is in another lane: run to the end of this one, then cross over on the platform
    // there.
    if (p.z * d > 23.6f)
        return {Vec3{w, 0.0f, 26.0f * d}, false};
    return {Vec3{p.x, 0.0f, 26.0f * d}, pawn.grounded};
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    auto add = [&](std::uint32_t id, std::uint8_t shape, Vec3 c, Vec3 half,
                   std::uint32_t color) -> Prop& {
        Prop& p = props.add(id, shape, c, half);
        p.color = color;
        return p;
    };
    auto solid = [&](std::uint32_t id, std::uint8_t shape, Vec3 c, Vec3 half,
                     std::uint32_t color) -> Prop& {
        Prop& p = add(id, shape, c, half, color);
        p.solid = true;
        return p;
    };
    solid(0x10000, shape::box, {-20.0f, -0.5f, 26.5f}, {10.0f, 0.5f, 3.5f}, kWhite).emissive =
        0.75f;
    solid(0x10001, shape::box, {-10.0f, -0.5f, -26.5f}, {20.0f, 0.5f, 3.5f}, kCyan);
    Prop& turn_a =
        add(0x2000a, shape::streak, {-10.0f, 0.06f, -26.5f}, {1.6f, 0.05f, 1.6f}, kWhite);
    turn_a.yaw = kPi / 2.0f;
    turn_a.emissive = 2.0f;
    Prop& wall_a = solid(0x20014, shape::bar, {-10.0f, 3.0f, 3.5f}, {0.15f, 4.0f, 26.5f}, kViolet);
    wall_a.emissive = 0.5f;
    wall_a.alpha = 0.3f;
    solid(0x10002, shape::box, {10.0f, -0.5f, 26.5f}, {20.0f, 0.5f, 3.5f}, kCyan);
    Prop& turn_b = add(0x2000b, shape::streak, {10.0f, 0.06f, 26.5f}, {1.6f, 0.05f, 1.6f}, kWhite);
    turn_b.yaw = kPi / 2.0f;
    turn_b.emissive = 2.0f;
    Prop& wall_b = solid(0x20015, shape::bar, {10.0f, 3.0f, -3.5f}, {0.15f, 4.0f, 26.5f}, kViolet);
    wall_b.emissive = 0.5f;
    wall_b.alpha = 0.3f;
    solid(0x10003, shape::box, {20.0f, -0.5f, -26.5f}, {10.0f, 0.5f, 3.5f}, kGreen).emissive = 1.5f;
    add(0x20000, shape::column, {20.0f, 12.0f, -26.5f}, {1.3f, 12.0f, 1.3f}, kGreen).alpha = 0.35f;
    add(0x20001, shape::ring, {20.0f, 0.05f, -26.5f}, {2.8f, 0.05f, 2.8f}, kGreen).emissive = 2.0f;

    for (std::uint32_t q = 0; q < kRows; ++q) {
        const std::uint64_t b = q / 6;
        const float e = band_x(b);
        const float z = row_z(q);
        const std::uint8_t open_row = open_bits(q);
        const std::uint8_t tested_row = tested_bits(q);
        const int opened = std::popcount(static_cast<unsigned>(open_row & 31u));
        const bool leader = q == lead;
        // Green for a row with an open door takes precedence over white for the leading row.
        const std::uint32_t color = opened > 0 ? kGreen : leader ? kWhite : kCyan;
        const float glow = leader ? 1.25f : 0.75f;
        solid(0x30000 + q, shape::box, {e, -0.5f, z}, {10.0f, 0.5f, 1.5f}, color).emissive = glow;
        Prop& lintel =
            add(0x40000 + q, shape::beam, {e - 10.0f, 7.1f, z}, {0.12f, 0.12f, 0.12f}, color);
        lintel.to = {e + 10.0f, 7.1f, z};
        lintel.emissive = leader ? 3.0f : 1.5f;
        lintel.alpha = 0.55f;
        const std::uint32_t n = kBreakable[q];
        for (std::uint32_t l = 0; l < n; ++l) {
            const float x =
                e + 1.4f * (static_cast<float>(l) - (static_cast<float>(n) - 1.0f) / 2.0f);
            // One light per breakable door, and as many go dark as have been opened. This shows
            // how many remain, not which ones.
            const bool dark = static_cast<int>(l) < opened;
            Prop& light = add(0x50000 + 8 * q + l, shape::orb, {x, 8.0f, z}, {0.28f, 0.28f, 0.28f},
                              dark ? kDim : kGreen);
            light.emissive = dark ? 0.5f : 3.0f;
        }
        for (std::uint32_t c = 0; c < kDoors; ++c) {
            if (c > 0) {
                const float x = e - 10.0f + 4.0f * static_cast<float>(c);
                Prop& post = add(0x60000 + 8 * q + c, shape::beam, {x, 0.0f, z},
                                 {0.07f, 0.07f, 0.07f}, color);
                post.to = {x, 7.0f, z};
                post.emissive = 3.0f;
                post.alpha = 0.4f;
            }
            // An open door is left out entirely, so there is neither a picture nor a solid prop in
            // the gap.
            if ((open_row >> c & 1u) != 0)
                continue;
            const bool found = (tested_row >> c & 1u) != 0;
            Prop& door = solid(0x70000 + 8 * q + c, shape::bar, {door_x(b, c), 3.5f, z},
                               {2.0f, 3.5f, 0.2f}, found ? kRed : kCyan);
            door.emissive = found ? 0.5f : glow;
            door.alpha = found ? 0.9f : 0.5f;
        }
    }

    for (std::uint32_t n = 0; n < clues.size(); ++n) {
        const auto& [q, c, direction, distance] = clues[n];
        const std::uint64_t b = q / 6;
        const float r = door_x(b, c);
        // Places the arrows 0.85 in front of the row on the side from which runners approach.
        const float s = row_z(q) + (b == 1 ? -0.85f : 0.85f);
        const std::uint32_t sets = direction == 0 ? 2 : 1;
        for (std::uint32_t set = 0; set < sets; ++set) {
            const float sign = direction < 0 || (direction == 0 && set == 0) ? -1.0f : 1.0f;
            // At most four arrows per side keeps a clue within its eight prop ids, even with a
            // distance of 99.
            for (std::uint32_t l = 0; l < std::min<std::uint32_t>(distance, 4); ++l) {
                Prop& arrow = add(0x80000 + 8 * n + 4 * set + l, shape::streak,
                                  {r + sign * (0.75f * static_cast<float>(l) + 0.45f), 0.06f, s},
                                  {0.45f, 0.05f, 0.45f}, kAmber);
                arrow.yaw = sign * kPi / 2.0f;
                arrow.emissive = 2.5f;
            }
        }
    }

    for (std::uint32_t n = 0; n < sweeps.size(); ++n) {
        const Sweep& sweep = sweeps[n];
        if (sweep.first > saturating_add_u64(t, kWarning))
            break;
        const bool due = t < sweep.first;
        const float run = front(sweep, t);
        if (!due && !(run <= kSweepRun))
            continue;
        // A sweep that has not started waits at the lane's exit and grows there as a warning, from
        // 0.2 to 0.45 in size; 650 ms before the start it is 0.325.
        const float l = due ? 23.0f : 23.0f - run;
        float size = 0.18f;
        float alpha = 1.0f;
        if (due) {
            // Handled separately because the subtraction below would wrap for a start earlier than
            // the warning time.
            size = sweep.first < kWarning
                       ? 0.45f
                       : 0.2f + 0.25f * static_cast<float>(t - (sweep.first - kWarning)) / 1300.0f;
            alpha = size;
        }
        const Vec3 ends[3][2] = {{{-30.0f, 0.8f, -l}, {-10.0f, 0.8f, -l}},
                                 {{-10.0f, 0.8f, l}, {10.0f, 0.8f, l}},
                                 {{10.0f, 0.8f, -l}, {30.0f, 0.8f, -l}}};
        for (std::uint32_t i = 0; i < 3; ++i) {
            Prop& bar = add(0x90000 + 4 * n + i, shape::beam, ends[i][0], {size, size, size}, kRed);
            bar.to = ends[i][1];
            bar.emissive = 3.0f;
            bar.alpha = alpha;
        }
    }
}

}  // namespace kovali_gameplay::show::breach

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::breach::State>::check(const State& state) {
    for (const auto& [start, speed] : state.sweeps) {
        // A negative speed would keep the front below kSweepRun forever, and at -6 hint would
        // divide by zero.
        if (!std::isfinite(speed) || speed < 0.0f)
            return fmt::format("sweep at {} ms has speed {}, not a finite speed", start, speed);
    }
    return std::nullopt;
}
