/*
 * Runs a floor game on a 10 × 10 grid: a round paints tiles from four colours, calls one, and
 * later drops the tiles that fail the call. State::begin derives the layout and timestamps of a
 * round, and State::tick compares world time with drop_at and back_at to begin the next round or
 * set done. holds is the rule for which tiles stay, shared by tick and scene. banner, hint and
 * scene only read what begin stored, so begin must run first.
 */
#include "kovali/gameplay/show/blackout.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::blackout {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirstLead = 2500;
constexpr std::uint64_t kSwitchAfter = 900;
constexpr std::uint64_t kBack = 2400;  // from the drop to the next floor
constexpr std::uint64_t kTail = 2100;  // a round must end this long before the show does
constexpr std::uint64_t kFallMs = 800;
constexpr std::uint64_t kRevealMs = 400;
// Tiles sit 5 units apart and are drawn 4.84 wide, which leaves a gap of 0.16 between neighbours.
constexpr float kTileHalf = 2.42f;

struct Colour {
    std::string_view name;
    std::uint32_t rgb;
};
// The index is the colour number stored in tiles. Lookups mask with 3, so the table must keep
// exactly four entries.
constexpr Colour kColours[4] = {
    {"CYAN", kCyan}, {"MAGENTA", kPink}, {"AMBER", kAmber}, {"GREEN", kGreen}};

float u(std::uint64_t seed, std::uint64_t salt) {
    return kit::unit(seed, salt);
}

std::uint64_t pick(std::uint64_t seed, std::uint64_t salt, std::uint64_t n) {
    return kit::pick(seed, salt, n);
}

// Paints a patch of k tiles (a 2 × 2 square, an L, a square and one more) at an anchor.
void paint(std::vector<std::uint8_t>& tiles, std::array<std::uint32_t, 2> at, std::size_t k,
           std::uint8_t colour) {
    static constexpr int kShape[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {-1, 0}};
    for (std::size_t n = 0; n < std::min<std::size_t>(k, 5); ++n) {
        const int x = static_cast<int>(at[0]) + kShape[n][0];
        const int z = static_cast<int>(at[1]) + kShape[n][1];
        // The check works on signed ints because the x - 1 offset would wrap in unsigned
        // arithmetic at column 0.
        if (x < 0 || x > 9 || z < 0 || z > 9)
            continue;
        tiles[static_cast<std::size_t>(z * 10 + x)] = colour;
    }
}

// Rounds count from 1; the window from the call to the drop shrinks by 240 ms a round.
std::uint64_t window(std::int64_t from, std::uint32_t round) {
    // Signed arithmetic lets late rounds go below the minimum instead of wrapping. From 4440,
    // round 1 gets 4200 ms and round 11 onward gets 1800.
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(1800, from - 240 * static_cast<std::int64_t>(round)));
}

// The floor runs from -25 up to, but not including, 25 on both axes. The negated comparisons make
// a NaN coordinate count as off the floor.
bool off_floor(Vec3 p) {
    if (!(p.x + 25.0f >= 0.0f) || !(p.z + 25.0f >= 0.0f))
        return true;
    return std::floor((p.x + 25.0f) / 5.0f) >= 10.0f || std::floor((p.z + 25.0f) / 5.0f) >= 10.0f;
}

}  // namespace

std::string_view colour_name(std::uint8_t colour) {
    return kColours[colour & 3].name;
}

std::uint32_t colour_rgb(std::uint8_t colour) {
    return kColours[colour & 3].rgb;
}

// Tiles are numbered along x first, ten to a row. Tile 37 is column 7, row 3, so its centre is
// (12.5, 0, -7.5).
Vec3 tile_center(std::size_t i) {
    return {(static_cast<float>(i % 10) + 0.5f) * 5.0f - 25.0f, 0.0f,
            (static_cast<float>(i / 10) + 0.5f) * 5.0f - 25.0f};
}

Plan plan(std::uint64_t seed, std::uint32_t round) {
    // A round owns a block of 1000 salts and its layout uses offsets up to 343, so layouts of
    // different rounds share no draws.
    const std::uint64_t base = 1000ull * round;
    Plan p{static_cast<std::uint8_t>(pick(seed, base + 1, 4)), {}};
    std::size_t n = 0;
    // others gets the three uncalled colours in rising order: call 2 gives 0, 1, 3.
    for (std::uint8_t c = 0; c < 4; ++c) {
        if (c != p.call)
            p.others[n++] = c;
    }
    return p;
}

// Scatters 12 seeded points and gives each tile the colour of its nearest one, which makes
// irregular regions. Points take colours in turn, so a colour listed twice claims more of them.
// colours must not be empty, because its size is a divisor.
void patches(std::vector<std::uint8_t>& tiles, std::uint64_t seed, std::uint64_t salt,
             std::span<const std::uint8_t> colours) {
    std::array<std::array<float, 2>, 12> points{};
    for (std::uint64_t k = 0; k < 12; ++k)
        points[k] = {10.0f * u(seed, salt + 2 * k), 10.0f * u(seed, salt + 2 * k + 1)};
    for (std::size_t i = 0; i < tiles.size() && i < kTiles; ++i) {
        const float x = static_cast<float>(i % 10) + 0.5f;
        const float z = static_cast<float>(i / 10) + 0.5f;
        std::size_t nearest = 0;
        float best = 0.0f;
        for (std::size_t k = 0; k < 12; ++k) {
            const float dx = points[k][0] - x;
            const float dz = points[k][1] - z;
            const float d = dx * dx + dz * dz;
            if (k == 0 || d < best) {
                nearest = k;
                best = d;
            }
        }
        tiles[i] = colours[nearest % colours.size()];
    }
}

// Cuts the grid into 3 × 3 blocks and picks one of four cells in a block. The first three anchors
// have different block columns and, through the permutation, different block rows, so their
// patches cannot overlap. Later anchors draw any block and may land on an earlier patch.
std::vector<std::array<std::uint32_t, 2>> centres(std::uint64_t seed, std::uint64_t salt,
                                                  std::size_t n) {
    static constexpr std::uint32_t kPerms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                   {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const auto& perm = kPerms[pick(seed, salt, 6)];
    std::vector<std::array<std::uint32_t, 2>> out;
    for (std::uint64_t j = 0; j < n; ++j) {
        std::uint64_t bx = j;
        std::uint64_t bz = 0;
        if (j < 3) {
            bz = perm[j];
        } else {
            bx = pick(seed, j + salt + 10, 3);
            bz = pick(seed, j + salt + 20, 3);
        }
        // Coordinates run from 1 to 8, so a patch with offsets of -1 to 1 stays inside 0 to 9.
        out.push_back({static_cast<std::uint32_t>(3 * bx + 1 + pick(seed, j + salt + 30, 2)),
                       static_cast<std::uint32_t>(3 * bz + 1 + pick(seed, j + salt + 40, 2))});
    }
    return out;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.begin(1, 0, kFirstLead);
    return s;
}

// Rebuilds layout and schedule, with the call due lead ms after now. survived is left untouched
// because it counts across rounds.
void State::begin(std::uint32_t c, std::uint64_t now, std::uint64_t lead) {
    const std::uint64_t base = 1000ull * c;
    const Plan p = plan(seed, c);
    const auto [o0, o1, o2] = p.others;
    // One draw settles the round type, so an inverted call and a switch exclude each other. Round
    // 4 is inverted whatever the draw.
    const float r = u(seed, base + 2);
    const bool is_neg = c == 4 || (c >= 6 && r < 0.38f);
    const bool is_switch = !is_neg && c > 7 && r > 0.7f;

    tiles.assign(kTiles, 0);
    auto lay = [&](std::uint64_t salt, std::size_t count, std::size_t size, auto colour_of) {
        const auto at = centres(seed, salt, count);
        for (std::size_t j = 0; j < at.size(); ++j)
            paint(tiles, at[j], size, colour_of(j));
    };
    auto flat = [](std::uint8_t colour) { return [colour](std::size_t) { return colour; }; };
    if (c <= 2) {
        const std::uint8_t floor[] = {p.call, o0, o1, o2};
        patches(tiles, seed, base + 100, floor);
        // The painted square guarantees the called colour a place even if its three points win no
        // tile.
        lay(base + 200, 1, 4, flat(p.call));
    } else if (c == 3) {
        const std::uint8_t floor[] = {o0, o1, o2};
        patches(tiles, seed, base + 100, floor);
        lay(base + 200, 4, 5, flat(p.call));
    } else if (c == 4) {
        // Listing call four times gives it 7 of the 12 points. This round is inverted, so those
        // tiles drop and the patches of other colours stay.
        const std::uint8_t floor[] = {p.call, o0, p.call, o1, p.call, o2, p.call};
        patches(tiles, seed, base + 100, floor);
        lay(base + 200, 3, 3, [&](std::size_t j) { return p.others[j % 3]; });
    } else if (c == 5) {
        const std::uint8_t floor[] = {o1, o2};
        patches(tiles, seed, base + 100, floor);
        // The o0 patches go down first so that called patches overwrite them. The floor list lacks
        // the called colour, so the reverse order could bury the only tiles that hold.
        lay(base + 300, 4, 3, flat(o0));
        lay(base + 200, 4, 3, flat(p.call));
    } else if (!is_neg) {
        const std::uint8_t floor[] = {o1, o2};
        patches(tiles, seed, base + 100, floor);
        const std::size_t k = (c <= 9 ? 2 : 1) + (is_switch ? 1 : 0);
        lay(base + 300, 3, k, flat(o0));
        lay(base + 200, 3, k, flat(p.call));
    } else {
        // Everything but the patches drops here. Rounds 6 and 7 lay six patches of three tiles,
        // rounds 8 and 9 five pairs, later rounds four single tiles.
        std::fill(tiles.begin(), tiles.end(), p.call);
        const std::size_t m = c <= 7 ? 3 : c <= 9 ? 2 : 1;
        lay(base + 200, 3, m, [&](std::size_t j) { return p.others[j % 3]; });
        lay(base + 300, m, m, [&](std::size_t j) { return p.others[(j + 3) % 3]; });
    }
    // first is written only in switch rounds and can be stale otherwise, so readers must go by
    // switch_at before using it.
    if (is_switch)
        first = o0;

    round = c;
    shown = now;
    call = p.call;
    neg = is_neg;
    call_at = now + lead;
    const std::uint64_t extra = is_switch ? kSwitchAfter : 0;
    // Zero stands for no switch and makes t >= switch_at true from the start, which selects call.
    switch_at = is_switch ? call_at + kSwitchAfter : 0;
    // The extra time keeps the full window after a switch. Round 8 with a lead of 1080 switches
    // 1980 ms after now and drops at 4500.
    drop_at = call_at + extra + window(4440, c);
    back_at = drop_at + kBack;
}

Stage State::stage() const {
    return Stage{30.0f, -8.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 9.0f);
}

bool State::holds(std::size_t i) const {
    if (i >= tiles.size())
        return false;
    return ((tiles[i] & 3) == (call & 3)) != neg;
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    // True only in the tick whose step crosses drop_at, so the sparks fire once per round.
    if (!done && t >= drop_at && saturating_sub(t, world.dt) < drop_at) {
        std::vector<std::size_t> holding;
        for (std::size_t i = 0; i < kTiles; ++i) {
            if (holds(i))
                holding.push_back(i);
        }
        // The stride caps the sparks at five, spread over the holding tiles: 12 tiles give a
        // stride of 3 and 4 sparks.
        const std::size_t every = holding.size() / 5 + 1;
        for (std::size_t n = 0; n < holding.size(); n += every) {
            const Vec3 c = tile_center(holding[n]);
            world.fx(FxKind::spark, {c.x, 0.5f, c.z}, 2.5f, colour_rgb(tiles[holding[n]]));
        }
    }
    if (!done && t >= back_at) {
        // Survivors are credited before begin moves back_at on, so a round counts once.
        for (std::uint32_t id : world.live())
            ++survived[id];
        const std::uint32_t r = round;
        const std::uint64_t lead = static_cast<std::uint64_t>(
            std::max<std::int64_t>(900, 1500 - 60 * static_cast<std::int64_t>(r)));
        // window(4200, r) equals window(4440, r + 1), the window begin gives the next round.
        if (t + lead + window(4200, r) + kTail < world.duration) {
            begin(r + 1, t, lead);
        } else {
            done = true;
            // Resetting shown makes scene replay the reveal glow on the restored floor.
            shown = t;
        }
    }
    for (std::uint32_t id : world.live()) {
        // find avoids inserting players who have no blackout to their name yet.
        const auto it = survived.find(id);
        const std::uint32_t n = it == survived.end() ? 0 : it->second;
        world.progress(id, n, 11);
        world.hint(id, fmt::format("Round {} \xc2\xb7 blackouts survived {}", round, n));
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "FELL");
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

// Picks a target from what the pawn believes the call to be. Delay and mistakes depend only on
// seed, id and round, so they stay the same through a round.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const float a = 2.4f * static_cast<float>(pawn.id);
    const Vec3 rest{6.0f * std::cos(a), 0.0f, 6.0f * std::sin(a)};
    const std::uint64_t id = pawn.id;
    const float v = u(seed, 13 * id + 97ull * round);
    // Reaction delay in ms: pawn 3 takes 411 + 250 = 661, or 1561 when v is above 0.9.
    const std::uint64_t f = (137 * id) % 500 + (v > 0.9f ? 900 : 0) + 250;
    if (done || t < saturating_add_u64(call_at, f) || t >= back_at)
        return {rest, off_floor(pawn.pos)};

    std::uint8_t b = call;
    bool n = neg;
    // A low draw misses the NOT and heads for the called colour. Switch rounds are never inverted,
    // so there a draw below 0.22 reaches the next branch and sticks to first.
    if (v < 0.2f && neg) {
        n = false;
    } else if (v < 0.22f && switch_at != 0) {
        b = first;
        n = false;
    } else if (t < drop_at && saturating_sub(t, f) < switch_at) {
        // Until its delay has passed since the switch, the pawn still follows the old colour.
        b = first;
        n = false;
    }
    std::optional<Vec3> best;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < tiles.size() && i < kTiles; ++i) {
        // Same test as holds, but with the believed colour and inversion.
        if (((tiles[i] & 3) == (b & 3)) == n)
            continue;
        const Vec3 c = tile_center(i);
        const float dx = c.x - pawn.pos.x;
        const float dz = c.z - pawn.pos.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!best || d < best_d) {
            best = c;
            best_d = d;
        }
    }
    if (!best)
        return {rest, false};
    // Within 1.8 of the centre the pawn is already on the tile, so the second value stays false
    // even as the drop nears.
    return {best, best_d >= 1.8f && saturating_add_u64(t, 250) >= drop_at};
}

std::string State::banner(std::uint64_t t) const {
    if (done)
        return "Floor holding \xe2\x80\x94 stand by";
    if (t < call_at)
        return fmt::format("Round {} \xe2\x80\x94 read the floor", round);
    if (t >= drop_at)
        return "LIGHTS OUT \xe2\x80\x94 hold your tile";
    const bool switched = t >= switch_at;
    // The earlier returns leave t below drop_at, so the unsigned subtraction cannot wrap.
    return fmt::format("{}{}{} \xe2\x80\x94 {:.1f} s",
                       switch_at != 0 && switched ? "SWITCH \xe2\x80\x94 " : "",
                       neg && switched ? "NOT " : "", colour_name(switched ? call : first),
                       static_cast<float>(drop_at - t) / 1000.0f);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    // Three ramps drive the tiles: d is the fall after the drop, e the dimming over the last 500
    // ms before it, and g the glow rising after shown.
    const float d = t <= drop_at ? 0.0f
                    : t < saturating_add_u64(drop_at, kFallMs)
                        ? static_cast<float>(t - drop_at) / static_cast<float>(kFallMs)
                        : 1.0f;
    float e = 0.0f;
    if (!done && t < drop_at) {
        const std::uint64_t a = saturating_sub(drop_at, 500);
        if (t > a)
            e = 0.6f * static_cast<float>(t - a) / static_cast<float>(drop_at - a);
    }
    const float g =
        t <= shown ? 0.25f
        : t < saturating_add_u64(shown, kRevealMs)
            ? 0.25f + 0.75f * static_cast<float>(t - shown) / static_cast<float>(kRevealMs)
            : 1.0f;
    const bool after = t >= drop_at && !done;

    for (std::size_t i = 0; i < kTiles; ++i) {
        const Vec3 c = tile_center(i);
        const std::uint32_t rgb = i < tiles.size() ? colour_rgb(tiles[i]) : kCyan;
        const auto id = static_cast<std::uint32_t>(0x10000 + i);
        if (after && !holds(i)) {
            if (d >= 1.0f)
                continue;
            // Squaring d makes the fall accelerate: after 400 ms d is 0.5 and the tile is at -3.7.
            Prop& p = props.add(id, shape::tile, {c.x, -14.0f * d * d - 0.2f, c.z},
                                {kTileHalf, 0.2f, kTileHalf});
            p.color = rgb;
            p.emissive = 0.3f * (1.0f - d);
            p.alpha = 1.0f - d;
            continue;
        }
        Prop& p = props.add(id, shape::tile, {c.x, -0.2f, c.z}, {kTileHalf, 0.2f, kTileHalf});
        p.color = rgb;
        p.solid = true;
        p.emissive = after ? 2.2f : (1.0f - e) * g;
    }

    if (done || t < call_at || t >= drop_at) {
        Prop& orb = props.orb(0x20000, {0.0f, 13.0f, 0.0f}, 1.6f);
        orb.color = after ? kDim : kWhite;
        orb.emissive = after ? 0.3f : 1.0f;
        return;
    }
    const bool switched = t >= switch_at;
    const std::uint32_t shown_rgb = colour_rgb(switched ? call : first);
    // The countdown restarts at a switch, so T runs from 1 at m towards 0 at the drop.
    const std::uint64_t m = switched && switch_at > call_at ? switch_at : call_at;
    const float T =
        t > m ? 1.0f - static_cast<float>(t - m) / static_cast<float>(drop_at - m) : 1.0f;
    Prop& orb = props.orb(0x20000, {0.0f, 13.0f, 0.0f}, (1.0f - T) * 0.8f + 2.2f);
    orb.color = shown_rgb;
    // In the last 30 % of the countdown the orb flickers in steps of 125 ms.
    orb.emissive = (t / 125) % 2 == 1 && T <= 0.3f ? 2.0f : 4.0f;

    std::uint32_t lamp = shown_rgb;
    if (neg && switched) {
        lamp = kRed;
        props.beam(0x20001, {-6.0f, 13.0f, -6.0f}, {6.0f, 13.0f, 6.0f}, 0.4f);
        props.beam(0x20002, {6.0f, 13.0f, -6.0f}, {-6.0f, 13.0f, 6.0f}, 0.4f);
        Prop& ring = props.add(0x20003, shape::ring, {0.0f, 13.0f, 0.0f}, {6.5f, 0.05f, 6.5f});
        ring.color = kRed;
        ring.emissive = 3.0f;
    }
    static constexpr float kCorners[4][2] = {
        {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    // C falls from 0.5 to 0. On each side of the floor, beams from both corners meet in the middle
    // at first, then shrink back to the corners.
    const float C = std::clamp(T / 2.0f, 0.0f, 1.0f);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const float F = 26.2f * kCorners[k][0];
        const float H = 26.2f * kCorners[k][1];
        const float G = -26.2f * kCorners[k][1];
        // Columns sink from 18 to 1 as time runs out; centring them at half height keeps their
        // base at 0.
        const float height = 17.0f * T + 1.0f;
        Prop& column = props.add(0x30000 + k, shape::column, {F, height / 2.0f, H},
                                 {0.8f, std::fabs(height) / 2.0f, 0.8f});
        column.color = lamp;
        column.alpha = 0.65f;
        Prop& one =
            props.beam(0x40000 + k, {F, 0.4f, H}, {(G - F) * C + F, 0.4f, (F - H) * C + H}, 0.22f);
        one.color = lamp;
        one.alpha = 0.9f;
        Prop& two =
            props.beam(0x50000 + k, {G, 0.4f, F}, {(F - G) * C + G, 0.4f, (H - F) * C + F}, 0.22f);
        two.color = lamp;
        two.alpha = 0.9f;
    }
}

}  // namespace kovali_gameplay::show::blackout
