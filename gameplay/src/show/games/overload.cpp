/*
 * Runs a survival game on a four by four grid of sectors that charge, burn and cool down in timed
 * waves, while four corners burn out for good. A plan of pulses is computed in advance from the
 * seed, and the rules, the steering hints, the banner and the drawing all read sector states from
 * it. The one input from play is the list of refuge sectors chosen for lockdown waves: tick
 * settles a due refuge first and rebuilds the plan, then applies damage. Rebuilding is harmless to
 * running pulses because refuges change which sectors burn, not when.
 */
#include "kovali/gameplay/show/overload.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::overload {
namespace {

constexpr std::uint32_t kCyan = 0x19d3ff;
constexpr std::uint32_t kAmber = 0xffb02e;
constexpr std::uint32_t kRed = 0xff2d43;
constexpr std::uint32_t kWhite = 0xeaf6ff;
constexpr std::uint32_t kGreen = 0x35f2a0;

constexpr std::uint8_t kShields = 3;
constexpr std::uint64_t kImmune = 1500;
constexpr std::uint16_t kAll = 0xffff;
// The twelve sectors that are not corners. Refuges and single strikes are drawn from here, so they
// do not land on a corner that may already be lost.
constexpr std::array<std::uint8_t, 12> kInner = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14};
// Listed in order round the rim, so corners that fail one after the other are adjacent.
constexpr std::array<std::uint8_t, 4> kCorners = {0, 3, 15, 12};

// Indexed by wave kind, so the order must match the kinds in schedule. The text before the first
// dot is the short name shown in player hints.
constexpr std::array<std::string_view, 7> kNames = {
    "CHECKERBOARD \xc2\xb7 cross when the red drops",
    "STRIPES \xc2\xb7 cross when the red drops",
    "SPLIT \xc2\xb7 hold the centre line",
    "CORE AND RIM \xc2\xb7 work the inner edge",
    "SWEEP \xc2\xb7 let the row burn, then step behind it",
    "SPIRAL \xc2\xb7 stay off its track",
    "LOCKDOWN \xc2\xb7 reach the green sector",
};

// Column and row of each step, round the rim and then inward. Consecutive steps share an edge,
// which makes the strike look like a moving track.
constexpr std::array<std::array<std::uint8_t, 2>, 16> kSpiral = {{{0, 0},
                                                                  {1, 0},
                                                                  {2, 0},
                                                                  {3, 0},
                                                                  {3, 1},
                                                                  {3, 2},
                                                                  {3, 3},
                                                                  {2, 3},
                                                                  {1, 3},
                                                                  {0, 3},
                                                                  {0, 2},
                                                                  {0, 1},
                                                                  {1, 1},
                                                                  {2, 1},
                                                                  {2, 2},
                                                                  {1, 2}}};

// Whole milliseconds, truncated; negative values give 0.
std::uint64_t ms(float x) {
    return saturate_u64(x);
}

std::string_view short_name(std::uint8_t kind) {
    const std::string_view name = kNames[kind];
    return name.substr(0, name.find(" \xc2\xb7 "));
}

// Sectors are 15 wide, so indices 0 to 3 give -22.5, -7.5, 7.5 and 22.5. It serves rows and
// columns alike.
float centre_of(std::uint64_t index) {
    return 15.0f * static_cast<float>(index) - 22.5f;
}

float ground(Vec3 a, Vec3 b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Bit k of the mask stands for sector k, numbered 4 * row + column.
bool covers(const Pulse& p, std::uint8_t k) {
    return ((p.mask >> k) & 1u) != 0;
}

// The sectors whose value under `value(row, col)` passes `keep`.
template <class Value, class Keep>
std::uint16_t mask_of(Value value, Keep keep) {
    std::uint16_t m = 0;
    for (std::uint32_t k = 0; k < 16; ++k) {
        if (keep(value(k / 4, k % 4)))
            m = static_cast<std::uint16_t>(m | (1u << k));
    }
    return m;
}

std::uint16_t all_but(std::uint8_t s) {
    return static_cast<std::uint16_t>(kAll & ~(1u << s));
}

// The window of one sector at t, counting the pulses that have started by the look-ahead time.
struct Horizon {
    std::uint64_t t;
    std::int64_t offset;

    // A negative offset delays notice and a positive one brings it forward. A pulse starting at
    // 4000 is noticed from 4600 with -600 and from 3700 with 300. The negative case adds to the
    // other side, as the times are unsigned.
    bool started(std::uint64_t start) const {
        if (offset >= 0)
            return start <= saturating_add_u64(t, static_cast<std::uint64_t>(offset));
        return saturating_add_u64(start, static_cast<std::uint64_t>(-offset)) <= t;
    }
    bool counts(const Pulse& p) const { return t < p.end && started(p.start); }
    // A pulse still charging can only bring the next danger closer; one already live can only push
    // back the time the sector is clear.
    static void add(Window& w, const Pulse& p, std::uint64_t t) {
        if (t < p.live) {
            w.danger = w.danger ? std::min(*w.danger, p.live) : p.live;
        } else {
            w.clear = std::max(w.clear, p.end);
        }
    }
    Window one(std::span<const Pulse> pulses, std::uint8_t k) const {
        // Starts as clear now with no danger ahead. clear never drops below t, so clear == t means
        // the sector is not burning.
        Window w{std::nullopt, t};
        for (const Pulse& p : pulses) {
            if (covers(p, k) && counts(p))
                add(w, p, t);
        }
        return w;
    }
};

// Notice offsets in milliseconds, chosen by pawn id modulo 4, so that pawns do not all react at
// the same moment.
constexpr std::int64_t kLead[4] = {-600, -350, -100, 300};

}  // namespace

// Builds the whole match from the seed: waves first, then single strikes, then the corners. The
// pulses are therefore not sorted by time, and readers have to scan them all. Marks replace
// default refuges in order; they affect masks and safe sectors but no times, so a rebuild in
// mid-match leaves the timetable as it was.
Plan schedule(std::uint64_t seed, std::span<const std::uint8_t> marks) {
    Plan plan;
    std::vector<Pulse>& out = plan.pulses;
    // The n-th chosen refuge, or nothing when it is not chosen yet or is off the grid.
    auto mark = [&](std::size_t n) -> std::optional<std::uint8_t> {
        if (n < marks.size() && marks[n] < 16)
            return marks[n];
        return std::nullopt;
    };
    std::uint64_t t = 4000;
    std::uint8_t prev = 0;
    std::uint64_t q = 0;
    std::size_t lockdowns = 0;
    for (std::uint64_t i = 0; t <= 71000 && i < 40; ++i) {
        // f is the progress of the match and tightens the timing. At t = 37500 it is 0.5, giving a
        // warning of 1160 ms, a burn of 925 and a gap of 650.
        const float f = std::min(static_cast<float>(t) / 75000.0f, 1.0f);
        const std::uint64_t warn = ms(1500.0f - 680.0f * f);
        const std::uint64_t hold = ms(1000.0f - 150.0f * f);
        const std::uint64_t gap = ms(800.0f - 300.0f * f);
        const std::uint64_t period = gap + hold;
        std::uint8_t kind = 0;
        if (i == 1) {
            kind = 4;
        } else if (i >= 2) {
            // The first two waves are fixed as kinds 0 and 4. Draw numbers are 40 apart per wave,
            // so waves do not share one.
            kind = static_cast<std::uint8_t>(kit::pick(seed, 1000 + 40 * i, 7));
            if (kind == prev)
                kind =
                    static_cast<std::uint8_t>((prev + 1 + kit::pick(seed, 1001 + 40 * i, 6)) % 7);
        }
        const auto o = static_cast<std::uint32_t>(kit::pick(seed, 1002 + 40 * i, 4));
        const auto b = static_cast<std::uint32_t>(kit::unit(seed, 1003 + 40 * i) * 2.0f);
        // The first pulse of a wave gets a longer warning for kinds that need a longer run to
        // safety.
        std::uint64_t first = warn;
        switch (kind) {
            case 2:
                first = std::max<std::uint64_t>(2600, warn);
                break;
            case 3:
            case 4:
                first = std::max<std::uint64_t>(1350, warn);
                break;
            case 6:
                first = std::max(ms(3000.0f - 600.0f * f), warn);
                break;
            default:
                first = std::max<std::uint64_t>(750, warn);
                break;
        }
        // Neither goes live before t nor starts its warning before the previous wave's last pulse
        // is live. The opening wave has t = 4000 and a warning of 1463, so it starts charging at
        // 2537.
        const std::uint64_t go = std::max(q + first, t);
        const std::size_t from = out.size();
        auto add = [&](std::uint64_t live, std::uint64_t lead, std::uint16_t mask) {
            out.push_back(
                Pulse{saturating_sub(live, lead), live, live + hold, mask, kNone, kNone, false});
        };
        // Row and column values turned by the orientation.
        auto across = [o](std::uint32_t row, std::uint32_t col) {
            const std::uint32_t v[4] = {col, 3 - row, 3 - col, row};
            return v[o];
        };
        if (kind <= 3) {
            // Bits 5, 6, 9 and 10, the four middle sectors; this is the pattern of kind 3.
            std::uint16_t pattern = 0x0660;
            if (kind == 0)
                pattern = b == 0 ? 0xa5a5 : 0x5a5a;
            else if (kind == 1)
                pattern = mask_of(across, [b](std::uint32_t v) { return v % 2 == b; });
            else if (kind == 2)
                pattern = mask_of(across, [](std::uint32_t v) { return v < 2; });
            // Three pulses early on, four from a third of the way and five from two thirds.
            const std::uint64_t n = 3 + static_cast<std::uint64_t>(std::floor(3.0f * f));
            // Every second pulse burns the complement, so the sectors spared by one pulse are hit
            // by the next and pawns have to cross over during the gap.
            for (std::uint64_t m = 0; m < n; ++m) {
                add(go + m * period, m == 0 ? first : warn,
                    m % 2 == 0 ? pattern : static_cast<std::uint16_t>(~pattern));
            }
        } else if (kind == 4) {
            static constexpr std::uint32_t kOut[] = {0, 1, 2, 3};
            static constexpr std::uint32_t kBack[] = {0, 1, 2, 3, 2, 1, 0};
            // In the second half the sweep also comes back. The last line is not repeated at the
            // turn.
            const std::span<const std::uint32_t> lines =
                f < 0.5f ? std::span<const std::uint32_t>(kOut)
                         : std::span<const std::uint32_t>(kBack);
            auto line = [o](std::uint32_t row, std::uint32_t col) {
                const std::uint32_t v[4] = {row, col, 3 - row, 3 - col};
                return v[o];
            };
            for (std::size_t j = 0; j < lines.size(); ++j) {
                const std::uint32_t e = lines[j];
                add(go + j * period, j == 0 ? first : warn,
                    mask_of(line, [e](std::uint32_t v) { return v == e; }));
            }
        } else if (kind == 5) {
            const std::uint64_t step = ms(420.0f - 170.0f * f);
            const std::size_t steps = f >= 0.5f ? 31 : 16;
            for (std::size_t s = 0; s < steps; ++s) {
                // From step 16 on the index runs backwards: step 16 uses entry 14 and step 30
                // entry 0, so the inner end is struck only once.
                auto [x, y] = kSpiral[s < 16 ? s : 30 - s];
                if (b == 1)
                    std::swap(x, y);
                // Turns the track by quarter circles according to o, after the optional mirroring
                // above.
                const std::uint32_t cols[4] = {x, 3u - y, 3u - x, y};
                const std::uint32_t rows[4] = {y, x, 3u - y, 3u - x};
                add(go + s * step, first,
                    static_cast<std::uint16_t>(1u << (4 * rows[o] + cols[o])));
            }
        } else {
            static constexpr std::uint8_t kDefault[4] = {5, 6, 10, 9};
            // Until a refuge is chosen the plan holds a default one, so the times are already
            // fixed and the pulse can be found when its warning begins.
            const std::uint8_t s = mark(lockdowns).value_or(kDefault[o]);
            add(go, first, all_but(s));
            out.back().safe = s;
            out.back().mark = static_cast<std::uint8_t>(lockdowns);
            // Late lockdowns come as a pair. The second refuge touches the first by an edge, which
            // keeps the move within reach.
            if (f >= 0.5f) {
                const std::uint8_t s2 = mark(lockdowns + 1).value_or(neighbours(s).front());
                add(go + period, ms(1800.0f - 400.0f * f), all_but(s2));
                out.back().safe = s2;
                out.back().mark = static_cast<std::uint8_t>(lockdowns + 1);
                out.back().follow = true;
            }
            // Adds one or two, so that mark numbers run on without gaps; refuge depends on this to
            // match them with the size of the list.
            lockdowns += out.size() - from;
        }
        Wave w{out[from].start, 0, kind};
        std::uint64_t last_live = 0;
        for (std::size_t j = from; j < out.size(); ++j) {
            w.end = std::max(w.end, out[j].end);
            last_live = std::max(last_live, out[j].live);
        }
        plan.waves.push_back(w);
        // The next wave is spaced from the last moment a pulse goes live, not from the end of its
        // burn.
        q = last_live;
        const float e = static_cast<float>(w.end);
        // An extra rest on top of the gap: 750 ms after a wave ending at 18000, none from 36000
        // on.
        t = w.end + gap + ms(1500.0f - 1500.0f * std::min(e / 36000.0f, 1.0f));
        prev = kind;
    }

    // Single-sector strikes laid over the waves, with intervals shrinking from 3600 ms towards
    // 1700.
    std::uint64_t u = 30000;
    for (std::uint64_t j = 0; j < 18; ++j) {
        // Keeps strikes away from lockdowns, where one could burn the only refuge. A skipped slot
        // still uses up its draw number, so the later ones do not change.
        const bool near_lockdown = std::any_of(
            plan.waves.begin(), plan.waves.end(),
            [u](const Wave& w) { return w.kind == 6 && u + 1200 >= w.start && u < w.end + 600; });
        if (u < 73000 && !near_lockdown) {
            const float fu = std::min(static_cast<float>(u) / 75000.0f, 1.0f);
            const std::uint8_t k = kInner[kit::pick(seed, 600 + j, 12)];
            out.push_back(Pulse{saturating_sub(u, ms(1500.0f - 680.0f * fu)), u,
                                u + ms(1000.0f - 150.0f * fu), static_cast<std::uint16_t>(1u << k),
                                kNone, kNone, false});
        }
        const float grown = std::min(static_cast<float>(saturating_sub(u, 30000)) / 45000.0f, 1.0f);
        u += ms(3600.0f - 1900.0f * grown);
    }

    // Picks which corner goes first; with c = 2 the order is 15, 12, 0, 3.
    const std::uint64_t c = kit::pick(seed, 7, 4);
    const std::uint64_t times[4][2] = {
        {34000, 38000}, {44000, 48000}, {53000, 57000}, {61000, 65000}};
    for (std::uint64_t j = 0; j < 4; ++j) {
        const std::uint8_t k = kCorners[(c + j) % 4];
        // An end of kNever is what marks a sector as lost, both in cell and in the banner. Each
        // corner charges for 4 seconds.
        out.push_back(Pulse{times[j][0], times[j][1], kNever, static_cast<std::uint16_t>(1u << k),
                            kNone, kNone, false});
    }
    return plan;
}

// Combines overlapping pulses into one state. Lost beats live, live beats charging, and the order
// of the pulses does not matter. A pulse counts from its start up to but not including its end.
Reading cell(std::span<const Pulse> pulses, std::uint8_t k, std::uint64_t t) {
    Sector state = Sector::safe;
    float progress = 0.0f;
    for (const Pulse& p : pulses) {
        if (!covers(p, k) || t < p.start || t >= p.end)
            continue;
        if (t >= p.live) {
            if (p.end == kNever)
                return {Sector::lost, 0.0f};
            state = Sector::live;
        } else if (state != Sector::live) {
            state = Sector::charging;
            // The furthest charge wins. The division is sound because start <= t < live holds
            // here.
            progress = std::max(
                progress, static_cast<float>(t - p.start) / static_cast<float>(p.live - p.start));
        }
    }
    return {state, state == Sector::charging ? progress : 0.0f};
}

// Nearest point to pos in sector k that keeps margin from its edges. For sector 5 with a margin of
// 2.5, x is held between -12.5 and -2.5.
Vec3 into(Vec3 pos, std::uint8_t k, float margin) {
    const float h = 7.5f - margin;
    const float cx = centre_of(k % 4);
    const float cz = centre_of(k / 4);
    return {std::min(std::max(pos.x, cx - h), cx + h), 0.0f,
            std::min(std::max(pos.z, cz - h), cz + h)};
}

// Sectors sharing an edge with k, in ascending order and without corners: 5 gives 1, 4, 6, 9. From
// 16 up the list is empty, so callers that take an element need a valid k.
std::vector<std::uint8_t> neighbours(std::uint8_t k) {
    std::vector<std::uint8_t> out;
    for (std::uint8_t n : kInner) {
        const int dc = std::abs(static_cast<int>(n % 4) - static_cast<int>(k % 4));
        const int dr = std::abs(static_cast<int>(n / 4) - static_cast<int>(k / 4));
        if (k < 16 && dc + dr == 1)
            out.push_back(n);
    }
    return out;
}

std::optional<std::uint8_t> sector_at(Vec3 pos) {
    const float x = pos.x + 30.0f;
    const float z = pos.z + 30.0f;
    // Written as a negation so that a NaN position also counts as off the grid.
    if (!(x >= 0.0f && x <= 60.0f && z >= 0.0f && z <= 60.0f))
        return std::nullopt;
    // The far edge at exactly 60 would give index 4, so it is held to 3.
    const auto col = std::min<std::uint32_t>(static_cast<std::uint32_t>(x / 15.0f), 3);
    const auto row = std::min<std::uint32_t>(static_cast<std::uint32_t>(z / 15.0f), 3);
    return static_cast<std::uint8_t>(4 * row + col);
}

// Chooses where a pawn should go. It tries the other 15 sectors, drops those that cannot be
// reached in time or lie behind a burning one, and takes the lowest cost. Off the grid it points
// to the centre.
Guide look_ahead(std::span<const Pulse> pulses, std::uint64_t t, const Pawn& pawn, Scan scan) {
    const Vec3 pos = pawn.pos;
    const auto own = sector_at(pos);
    if (!own)
        return Guide{Vec3{0.0f, 0.0f, 0.0f}, false};
    const Horizon horizon{t, kLead[pawn.id % 4]};
    // With per_call each sector is scanned once and kept; t and the pulses do not change during
    // the call, so both modes give the same answer.
    std::array<std::optional<Window>, 16> known;
    auto window = [&](std::uint8_t k) {
        if (scan == Scan::per_query)
            return horizon.one(pulses, k);
        if (!known[k])
            known[k] = horizon.one(pulses, k);
        return *known[k];
    };
    const Window mine = window(*own);
    if (mine.clear == t && !mine.danger)
        return Guide{};
    // Already burning means the danger is now. Otherwise danger must be set, since the case with
    // neither has returned above.
    const std::uint64_t danger_at = mine.clear > t ? t : *mine.danger;
    const std::uint64_t deadline = saturating_add_u64(danger_at, 1000);

    std::optional<Vec3> best;
    float best_cost = 0.0f;
    for (std::uint8_t k = 0; k < 16; ++k) {
        if (k == *own)
            continue;
        // A lost sector never clears.
        const Window w = window(k);
        if (w.clear >= kNever)
            continue;
        const Vec3 target = into(pos, k, 2.5f);
        const float d = ground(pos, target);
        // Travel is taken at 11 units a second, so 5.5 units cost 500 ms. A target that is still
        // burning delays the arrival until it clears.
        const std::uint64_t arrive =
            std::max(saturating_add_u64(t, ms(d / 11.0f * 1000.0f)), w.clear);
        // The target must stay quiet for 300 ms after arrival and must not burn within a second of
        // the danger being left.
        if (w.danger && (*w.danger <= saturating_add_u64(arrive, 300) || *w.danger < deadline))
            continue;
        // Samples the straight path about every 2.5 units; 10 units give 4 parts and 3 inner
        // samples.
        const auto n = std::max<std::uint64_t>(saturate_u64(std::ceil(d / 2.5f)), 1);
        bool blocked = false;
        for (std::uint64_t i = 1; i < n && !blocked; ++i) {
            const float frac = static_cast<float>(i) / static_cast<float>(n);
            const Vec3 sample{pos.x + (target.x - pos.x) * frac, 0.0f,
                              pos.z + (target.z - pos.z) * frac};
            const auto s = sector_at(sample);
            if (!s || *s == *own || *s == k)
                continue;
            const Window ws = window(*s);
            const std::uint64_t at = saturating_add_u64(t, ms(d * frac / 11.0f * 1000.0f));
            // A third sector on the way must be clear when passed and for 250 ms after. If the
            // target itself is still burning, a path through a third sector is ruled out
            // altogether.
            blocked = w.clear > t || at < ws.clear ||
                      (ws.danger && *ws.danger <= saturating_add_u64(at, 250));
        }
        if (blocked)
            continue;
        // Cannot go negative: the check above left at least 300 ms between arrival and danger.
        // Beyond 4 seconds more spare time earns nothing.
        const float spare =
            w.danger ? std::min(static_cast<float>(*w.danger - arrive), 4000.0f) : 4000.0f;
        float dx = 0.0f;
        float dz = 0.0f;
        if (!(d < 0.0001f)) {
            dx = (target.x - pos.x) / d;
            dz = (target.z - pos.z) / d;
        }
        const float along = dx * pawn.vel.x + dz * pawn.vel.z;
        // Distance counts against a target; spare time and present speed towards it count for it.
        // With 10 units, 2000 ms spare and a speed of 6 along the way: 10 - 8 - 4 = -2.
        float cost = d + (spare / -1000.0f) * 4.0f + (along / -12.0f) * 8.0f;
        // Arriving after the danger begins is a last resort, not forbidden.
        if (arrive > danger_at)
            cost += 40.0f;
        if (!best || cost < best_cost) {
            // While the chosen target still burns, the pawn waits inside its own sector, at least
            // 0.8 from the edge.
            best = w.clear > t ? into(pos, *own, 0.8f) : target;
            best_cost = cost;
        }
    }
    return Guide{best, false};
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.plan = schedule(seed, {});
    return s;
}

// Returns the stored plan, or rebuilds it into scratch when that is empty. The result may refer to
// scratch, so the caller must keep it alive as long as the reference.
const Plan& State::current(Plan& scratch) const {
    if (!plan.pulses.empty())
        return plan;
    scratch = schedule(seed, marks);
    return scratch;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    // Steps of 5/16 of a circle spread neighbouring indices apart; 5 and 16 share no factor, so
    // the first 16 places differ.
    const float a = static_cast<float>(index) * 5.0f * kTwoPi / 16.0f;
    return {10.0f * std::cos(a), 0.1f, 10.0f * std::sin(a)};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        lives[p.id] = kShields;
}

// Settles at most one refuge per call, on the first tick at or after its warning starts, when the
// positions of the pawns are known.
void State::refuge(World& world) {
    const std::uint64_t now = world.t;
    if (plan.pulses.empty())
        plan = schedule(seed, marks);
    const auto due = std::find_if(plan.pulses.begin(), plan.pulses.end(), [&](const Pulse& p) {
        // Marks are settled strictly in order: the next one due has a number equal to the count
        // already chosen.
        return p.mark != kNone && p.mark == marks.size() && p.start <= now;
    });
    if (due == plan.pulses.end())
        return;
    std::uint8_t chosen = 0;
    if (due->follow && !marks.empty()) {
        const auto options = neighbours(marks.back());
        chosen = options[kit::pick(seed, due->live, options.size())];
    } else {
        // How far a pawn gets during the warning at 10 units a second; 2700 ms give 27 units.
        const float reach = static_cast<float>(due->live - due->start) / 1000.0f * 10.0f;
        const auto bodies = world.bodies();
        float best = 0.0f;
        bool any = false;
        for (std::uint8_t k : kInner) {
            float far = 0.0f;
            float near = 40.0f;
            for (const auto& [id, p] : bodies) {
                const float d = ground(p, into(p, k, 1.5f));
                far = std::max(far, d);
                near = std::min(near, d);
            }
            // A sector that someone cannot reach scores below zero and so loses to any that all
            // can reach. Among those, the one furthest from its nearest pawn is favoured, with a
            // random part so that the choice varies.
            const float score = reach < far ? -far : near + 8.0f * kit::unit(seed, k + due->live);
            if (!any || total_order(score, best) >= 0) {
                best = score;
                chosen = k;
                any = true;
            }
        }
    }
    marks.push_back(chosen);
    // Replaces the pulses that due points into, so due must not be used after this.
    plan = schedule(seed, marks);
}

// The refuge is settled before anything reads the plan, so damage in this tick already spares the
// chosen sector.
void State::tick(World& world) {
    const std::uint64_t now = world.t;
    refuge(world);

    const std::uint64_t since = saturating_sub(now, world.dt);
    for (const Pulse& p : plan.pulses) {
        // The half-open span since the last tick lets each pulse flash once.
        if (!(p.live > since && p.live <= now))
            continue;
        // Masks of more than 8 sectors flash on alternate sectors only, which limits the number of
        // effects.
        const bool wide = std::popcount(p.mask) > 8;
        for (std::uint8_t k = 0; k < 16; ++k) {
            if (covers(p, k) && (!wide || (k / 4 + k % 4) % 2 == 0))
                world.fx(FxKind::zap, {centre_of(k % 4), 1.5f, centre_of(k / 4)}, 7.0f, kRed);
        }
    }

    std::string_view label = "stand by";
    for (const Wave& w : plan.waves) {
        if (w.start <= now && now < w.end) {
            label = short_name(w.kind);
            break;
        }
    }

    for (const auto& [id, pos] : world.bodies()) {
        auto [entry, fresh] = lives.try_emplace(id, kShields);
        const auto here = sector_at(pos);
        // Height 6 is the top of the red curtain that scene draws; a pawn above it is not hit.
        bool hit = here && pos.y < 6.0f && !plan.pulses.empty();
        if (hit) {
            const Sector s = cell(plan.pulses, *here, now).state;
            hit = s == Sector::live || s == Sector::lost;
        }
        if (hit) {
            const auto im = immune.find(id);
            // Without this pause a pawn would lose a shield on each tick spent in a burning
            // sector.
            hit = im == immune.end() || now >= im->second;
        }
        if (hit) {
            const std::uint8_t before = entry->second;
            entry->second = before > 0 ? static_cast<std::uint8_t>(before - 1) : 0;
            immune[id] = saturating_add_u64(now, kImmune);
            world.fx(FxKind::zap, {pos.x, pos.y + 1.0f, pos.z}, 2.5f, kWhite);
            // That was the last shield. The entry stays at 0, which scene uses to leave out the
            // marker.
            if (before <= 1) {
                world.eliminate(id, "OVERLOAD");
                continue;
            }
            Vec3 target{0.0f, 0.0f, 0.0f};
            float nearest = 0.0f;
            bool found = false;
            for (std::uint8_t k = 0; k < 16; ++k) {
                const Sector s = cell(plan.pulses, k, now).state;
                // Charging sectors are accepted as landing places because they do not hurt yet.
                if (s != Sector::safe && s != Sector::charging)
                    continue;
                const Vec3 point = into(pos, k, 2.0f);
                const float d = ground(pos, point);
                if (!found || d < nearest) {
                    target = point;
                    nearest = d;
                    found = true;
                }
            }
            const float d = ground(pos, target);
            Vec3 v{0.0f, 7.0f, 0.0f};
            // Too close for a direction: the pawn is only thrown upwards, which avoids a division
            // by almost zero.
            if (!(d < 0.0001f)) {
                v.x = (target.x - pos.x) / d * 14.0f;
                v.z = (target.z - pos.z) / d * 14.0f;
            }
            world.push(id, v);
        }
        world.hint(id, fmt::format("Shields {}/{} \xc2\xb7 {}", entry->second, kShields, label));
        world.progress(id, entry->second, kShields);
    }
    // After the loop, so both see this tick's eliminations.
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    Plan scratch;
    return look_ahead(current(scratch).pulses, t, pawn, Scan::per_call);
}

std::string State::banner(std::uint64_t t) const {
    Plan scratch;
    const Plan& p = current(scratch);
    std::string text;
    for (const Wave& w : p.waves) {
        if (w.start <= t && t < w.end) {
            text = kNames[w.kind];
            break;
        }
    }
    if (text.empty()) {
        text = t < 2500 ? "OVERLOAD \xc2\xb7 amber is charging, red is live"
                        : "Stand by \xc2\xb7 read the next charge";
    }
    std::uint32_t lost = 0;
    for (const Pulse& f : p.pulses) {
        if (f.end != kNever)
            continue;
        if (f.start <= t && t < f.live)
            return text +
                   fmt::format(" \xc2\xb7 CORNER SECTOR FAILS IN {}", (f.live - t + 999) / 1000);
        if (f.live <= t)
            ++lost;
    }
    if (lost > 0)
        text += fmt::format(" \xc2\xb7 {} sectors lost", lost);
    return text;
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    Plan scratch;
    const Plan& p = current(scratch);
    for (std::uint8_t k = 0; k < 16; ++k) {
        const float cx = centre_of(k % 4);
        const float cz = centre_of(k / 4);
        const auto [state, progress] = cell(p.pulses, k, t);
        Prop& tile = props.add(0x10000u + k, shape::tile, {cx, 0.03f, cz}, {7.3f, 0.03f, 7.3f});
        switch (state) {
            case Sector::safe:
                tile.color = kCyan;
                tile.emissive = 0.2f;
                break;
            case Sector::charging:
                tile.color = kAmber;
                tile.emissive = progress + 0.5f;
                break;
            case Sector::live:
                tile.color = kRed;
                tile.emissive = 2.5f;
                break;
            case Sector::lost:
                tile.color = kRed;
                tile.emissive = 1.2f;
                break;
        }
        if (state == Sector::charging) {
            // The inner tile grows from the centre and fills the sector just as it goes live.
            const float s = std::max(progress, 0.05f) * 7.3f;
            Prop& charge = props.add(0x20000u + k, shape::tile, {cx, 0.08f, cz}, {s, 0.03f, s});
            charge.emissive = 1.5f + 1.5f * progress;
            charge.color = progress > 0.7f && (t / 90) % 2 == 0 ? kRed : kAmber;
        }
        if (state == Sector::live || state == Sector::lost) {
            Prop& curtain = props.add(0x30000u + k, shape::bar, {cx, 3.0f, cz}, {7.3f, 3.0f, 7.3f});
            curtain.color = kRed;
            curtain.emissive = 1.5f;
            curtain.alpha = state == Sector::live ? 0.22f : 0.3f;
        }
        if (state == Sector::live) {
            // New spark positions every 100 ms. The per-sector numbers stay below 64, so one step
            // does not reuse those of the next.
            const std::uint64_t b = 64 * (t / 100);
            for (std::uint32_t j = 0; j < 3; ++j) {
                const float ox = 13.0f * kit::unit(seed, b + 4 * k + j) - 6.5f;
                const float oz = 13.0f * kit::unit(seed, b + 4 * k + 9000 + j) - 6.5f;
                Prop& spark = props.add(0x40000u + 4u * k + j, shape::beam,
                                        {cx + ox, 0.0f, cz + oz}, {0.09f, 0.09f, 0.09f});
                spark.to = {cx + ox + 0.8f, 6.0f, cz + oz - 0.6f};
                spark.color = kWhite;
                spark.emissive = 3.0f;
            }
        }
        if (state == Sector::lost) {
            const float corners[4][2] = {
                {-7.2f, -7.2f}, {7.2f, -7.2f}, {7.2f, 7.2f}, {-7.2f, 7.2f}};
            for (std::uint32_t j = 0; j < 4; ++j) {
                const float x = cx + corners[j][0];
                const float z = cz + corners[j][1];
                Prop& post =
                    props.add(0x40000u + 4u * k + j, shape::beam, {x, 0.0f, z}, {0.1f, 0.1f, 0.1f});
                post.to = {x, 6.0f, z};
                post.color = kRed;
                post.emissive = 3.0f;
                post.alpha = 0.5f;
            }
        }
    }
    for (std::size_t j = 0; j < p.pulses.size(); ++j) {
        const Pulse& pulse = p.pulses[j];
        if (pulse.safe >= 16 || t < pulse.start || t >= pulse.end)
            continue;
        // Hides a refuge that is not safe yet. In a pair, the second one is covered by the first
        // pulse and appears only after that has ended.
        if (cell(p.pulses, pulse.safe, t).state != Sector::safe)
            continue;
        const float x = centre_of(pulse.safe % 4);
        const float z = centre_of(pulse.safe / 4);
        const auto low = static_cast<std::uint32_t>(j % 65536);
        Prop& column = props.add(0x50000u + low, shape::column, {x, 10.0f, z}, {1.6f, 10.0f, 1.6f});
        column.color = kGreen;
        column.alpha = 0.5f;
        Prop& ring = props.add(0x60000u + low, shape::ring, {x, 0.1f, z}, {6.5f, 0.05f, 6.5f});
        ring.color = kGreen;
        ring.emissive = 2.5f;
    }
    for (const auto& [id, shields] : lives) {
        if (shields == 0)
            continue;
        // The modulo keeps the id inside this prop block, whatever the pawn id.
        Prop& marker = props.add(0x70000u + id % 65536, shape::orb, {}, {0.16f, 0.16f, 0.16f});
        marker.anchor = id;
        marker.emissive = 2.5f;
        marker.color = shields == 1 ? kRed : (shields == 2 ? kAmber : kGreen);
    }
}

}  // namespace kovali_gameplay::show::overload

// Rejects a state whose marks are off the grid. refuge picks from the neighbours of the last mark,
// and from 16 up that list is empty.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::overload::State>::check(const State& s) {
    for (std::uint8_t m : s.marks) {
        if (m > 15)
            return fmt::format("mark {}", m);
    }
    return std::nullopt;
}
