/*
 * Runs a survival game against turrets around a square arena, with a further one in its centre
 * later on. Each beat appends volleys, and a volley is only a recipe: round positions are computed
 * from its start, angle, step and speed for the time asked, so nothing is moved from tick to tick.
 * The sole change to a fired round is its bit in spent, set when it strikes someone. A tick first
 * adds volleys, then tests hits, then drops finished volleys. Hints and scene evaluate the same
 * recipes, so what is drawn and dodged matches what hits.
 */
#include "kovali/gameplay/show/crossfire.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::crossfire {
namespace {

constexpr std::uint32_t kRed = 0xff2d43;
constexpr std::uint32_t kPink = 0xff3d9a;
constexpr std::uint32_t kAmber = 0xffb02e;
constexpr std::uint32_t kGreen = 0x35f2a0;
constexpr std::uint32_t kDark = 0x2a3442;

// Time of the first beat; its first rounds leave one warning time later.
constexpr std::uint64_t kFirstBeat = 1800;
constexpr std::uint64_t kImmune = 1200;
constexpr std::uint64_t kCoreOnline = 56000;
constexpr std::uint64_t kCoreShown = 52000;
constexpr float kHitRadius = 1.0f;
// Rounds end at this square, 2 units beyond the outer turrets, which stand at 29.
constexpr float kEdge = 31.0f;
constexpr std::uint8_t kCore = 8;

struct Turret {
    float x;
    float z;
    std::uint64_t online;
};
// The order matters: the first three are online from the start, so there is always a choice of
// turrets, and the last entry is the core at index kCore.
constexpr std::array<Turret, 9> kTurrets = {{{0.0f, -29.0f, 0},
                                             {29.0f, 0.0f, 0},
                                             {0.0f, 29.0f, 0},
                                             {-29.0f, 0.0f, 12000},
                                             {29.0f, -29.0f, 22000},
                                             {-29.0f, 29.0f, 32000},
                                             {29.0f, 29.0f, 42000},
                                             {-29.0f, -29.0f, 50000},
                                             {0.0f, 0.0f, kCoreOnline}}};

float milli(float x) {
    return std::round(x * 1000.0f) / 1000.0f;
}

float ground(std::array<float, 2> a, std::array<float, 2> b) {
    const float dx = a[0] - b[0];
    const float dz = a[1] - b[1];
    return std::sqrt(dx * dx + dz * dz);
}

// The yaw that faces along (dx, dz).
float facing(float dx, float dz) {
    return std::atan2(dx, dz);
}

// Whether the turret shows a volley's firing lines or rounds at t, and the newest such volley.
const Volley* firing(std::span<const Volley> volleys, std::uint8_t index, std::uint64_t t) {
    // Volleys are appended as they are made, so the last match is the newest. With start 2800,
    // warn 1000 and three rounds 200 apart, the window runs from 1800 to 3700.
    const Volley* newest = nullptr;
    for (const Volley& v : volleys) {
        if (v.turret != index)
            continue;
        const std::uint64_t last =
            saturating_add_u64(saturating_add_u64(v.start, std::uint64_t{v.every} * v.count), 300);
        // The warning is added to t instead of taken from start, which could wrap below zero.
        if (saturating_add_u64(t, v.warn) >= v.start && t <= last)
            newest = &v;
    }
    return newest;
}

}  // namespace

// The core and any higher index give the centre, so no index reads past the table.
std::array<float, 2> turret(std::uint8_t index) {
    if (index > 7)
        return {0.0f, 0.0f};
    return {kTurrets[index].x, kTurrets[index].z};
}

std::uint64_t Volley::fires(std::uint32_t i) const {
    // Widened before multiplying, so the product cannot overflow 32 bits. An every of 0 fires all
    // rounds at once.
    const std::uint64_t offset = std::uint64_t{i} * every;
    return saturating_add_u64(start, offset);
}

float Volley::direction(std::uint32_t i) const {
    return angle + static_cast<float>(i) * step;
}

// Distance from the turret to the arena edge along the round's path, the nearer of the two axis
// crossings. From (29, 0) straight towards negative x it is (-31 - 29) / -1 = 60.
float Volley::reach(std::uint32_t i) const {
    const auto from = crossfire::turret(turret);
    const float theta = direction(i);
    const float c[2] = {std::cos(theta), std::sin(theta)};
    // Longer than any path across the square; the longest, corner to corner, is about 85.
    float r = 90.0f;
    for (int axis = 0; axis < 2; ++axis) {
        // An axis the round hardly moves along is skipped, which avoids dividing by nearly zero.
        if (!(std::abs(c[axis]) > 1e-4f))
            continue;
        const float edge = c[axis] > 0.0f ? kEdge : -kEdge;
        r = std::min(r, std::max((edge - from[axis]) / c[axis], 0.0f));
    }
    return r;
}

bool Volley::live(std::uint32_t i) const {
    // spent has 32 bits, so the index is tested first: shifting by 32 or more would be undefined.
    // Such rounds count as live.
    return i >= 32 || ((spent >> i) & 1u) == 0;
}

float Volley::travelled(std::uint32_t i, std::uint64_t t) const {
    // Zero until the round fires, then speed in units per second: 500 ms at speed 8 gives 4.
    return static_cast<float>(saturating_sub(t, fires(i))) * speed / 1000.0f;
}

bool Volley::in_flight(std::uint32_t i, std::uint64_t t) const {
    // The first test is needed because a round that has yet to fire has travelled 0 and would pass
    // the second.
    return t >= fires(i) && travelled(i, t) <= reach(i);
}

std::array<float, 2> Volley::at(std::uint32_t i, std::uint64_t t) const {
    const auto from = crossfire::turret(turret);
    const float d = travelled(i, t);
    const float theta = direction(i);
    return {from[0] + std::cos(theta) * d, from[1] + std::sin(theta) * d};
}

// A volley is kept while one of its live rounds is still to fire or still inside the arena.
// Without the first check in the condition's bracket being true for waiting rounds, only travel
// would hold it.
bool Volley::over(std::uint64_t t) const {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (live(i) && (t < fires(i) || travelled(i, t) <= reach(i)))
            return false;
    }
    return true;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next = kFirstBeat;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    // Each index moves on by 5/16 of a turn, or 112.5 degrees. As 5 and 16 share no factor,
    // sixteen players get sixteen different places with neighbours in number far apart; index 16
    // is back at the first.
    const float a = static_cast<float>(index) * kTwoPi * 0.0625f * 5.0f;
    return {9.0f * std::cos(a), 0.1f, 9.0f * std::sin(a)};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        lives[p.id] = 3;
}

// Adds the volleys of one beat and sets the time of the next. Warning time, round speed, fan width
// and the choice of patterns all follow progress through the game, while the beat number rotates
// patterns and targets.
void State::beat(World& world) {
    const std::uint64_t clock = world.t;
    // Testing the clock first also avoids dividing by a duration of zero.
    const float p = clock >= world.duration
                        ? 1.0f
                        : static_cast<float>(clock) / static_cast<float>(world.duration);
    const float pc = std::min(p, 1.0f);
    ++beats;
    const std::uint32_t c = beats;

    std::vector<std::uint8_t> active;
    for (std::uint8_t i = 0; i < 8; ++i) {
        if (clock >= kTurrets[i].online)
            active.push_back(i);
    }
    const std::size_t m = active.size();

    const std::uint64_t w = saturate_u64(1000.0f - 300.0f * pc);
    // Rounds start a full warning after the beat, so the firing lines come first: at progress 0
    // that is 1000 ms, at the end 700.
    const std::uint64_t s0 = saturating_add_u64(clock, w);
    const float base_speed = 6.0f + 4.0f * pc;
    const float v = milli(base_speed);

    const auto bodies = world.bodies();
    const std::size_t l = bodies.size();
    // One pass for up to five bodies, two for six to ten, three from eleven on.
    const std::size_t passes = 1 + std::min<std::size_t>((l > 0 ? l - 1 : 0) / 5, 2);

    static constexpr std::array<std::uint8_t, 4> kLists[] = {
        {0, 1, 0, 1}, {1, 2, 3, 2}, {2, 3, 4, 5}, {3, 4, 5, 6}};
    const std::size_t list = p < 0.2f ? 0 : p < 0.45f ? 1 : p < 0.72f ? 2 : 3;
    const std::uint8_t pattern = kLists[list][c % 4];
    const std::uint8_t n = p < 0.2f ? 5 : p < 0.6f ? 7 : 9;
    // Half the width of a fan, so that its middle round flies along the aim: five rounds span 0.44
    // and start 0.22 to one side.
    const float h = static_cast<float>(n - 1) * 0.11f * 0.5f;

    // The aim from a turret at a body: its position led by its velocity; none aims at the centre.
    auto aim = [&](std::uint8_t from, const std::pair<std::uint32_t, Vec3>* target) {
        const auto t = turret(from);
        if (target == nullptr)
            return std::atan2(-t[1], -t[0]);
        const Vec3 q = target->second;
        const float dist = ground(t, {q.x, q.z});
        // Leads by half the flight time, at most 2 s. At distance 18 and speed 6 the flight is 3
        // s, so a body moving at 2 is aimed at 3 units ahead.
        const float k = 0.5f * std::min(dist / base_speed, 4.0f);
        const Pawn* pawn = world.pawn(target->first);
        const Vec3 vel = pawn != nullptr ? pawn->vel : Vec3{};
        return std::atan2(q.z + vel.z * k - t[1], q.x + vel.x * k - t[0]);
    };
    auto add = [&](std::uint8_t from, std::uint64_t start, float angle, float step,
                   std::uint16_t every, std::uint8_t count, bool high) {
        // The serial number is raised for every volley and keeps their prop ids apart in scene.
        // The warning is the beat's even for a delayed start, so a delayed volley's lines appear
        // later as well.
        volleys.push_back(Volley{++serial, from, start, static_cast<std::uint16_t>(w), milli(angle),
                                 step, every, count, v, high, 0});
    };
    auto fan = [&](std::uint8_t from, float a, bool high) {
        add(from, s0, a - h, 0.11f, 0, n, high);
    };
    auto sweep = [&](std::uint8_t from, float a, float sigma, bool high, float sign) {
        // Eighteen rounds turn through 17 * 0.05 = 0.85, twice the 0.425 offset, so the sweep is
        // centred on the aim and takes 2380 ms. sigma and sign together decide which way it turns.
        add(from, s0, a + sign * 0.425f * sigma, milli(-sign * 0.05f * sigma), 140, 18, high);
    };
    auto body = [&](std::size_t index) -> const std::pair<std::uint32_t, Vec3>* {
        return l == 0 ? nullptr : &bodies[index % l];
    };

    for (std::size_t j = 0; j < passes; ++j) {
        // Each pass uses salt to salt + 2. With at most three passes these stay below 37 * c + 17,
        // so they meet neither the next beat's numbers nor the + 3 used for the core.
        const std::uint64_t salt = 37ull * c + 7ull * j;
        // Spreads the passes over the bodies and shifts by one each beat: with 12 bodies and three
        // passes the offsets are 0, 4 and 8.
        const auto* target = body(l * j / passes + c);
        const std::size_t i1 = std::min<std::size_t>(
            static_cast<std::size_t>(saturate_u64(static_cast<float>(m) * kit::unit(seed, salt))),
            m - 1);
        const std::size_t step2 =
            std::min<std::size_t>(static_cast<std::size_t>(saturate_u64(static_cast<float>(m - 1) *
                                                                        kit::unit(seed, salt + 1))),
                                  m - 2);
        const std::uint8_t t1 = active[i1];
        // Moves on by 1 to m - 1 places, so the second turret always differs from the first. With
        // m = 3, i1 = 2 and step2 = 1 it is (2 + 1 + 1) % 3 = 1.
        const std::uint8_t t2 = active[(i1 + 1 + step2) % m];
        const float sigma = kit::unit(seed, salt + 2) < 0.5f ? 1.0f : -1.0f;
        switch (pattern) {
            case 0:
                add(t1, s0, aim(t1, target), 0.0f, 200, 3, false);
                break;
            case 1:
                fan(t1, aim(t1, target), false);
                break;
            case 2:
                sweep(t1, aim(t1, target), sigma, false, -1.0f);
                break;
            case 3:
                fan(t1, aim(t1, target), false);
                fan(t2, aim(t2, target), false);
                break;
            case 4:
                fan(t1, aim(t1, target), true);
                sweep(t2, aim(t2, target), sigma, false, -1.0f);
                break;
            case 5: {
                const auto from = turret(t1);
                // A wide wall of rounds centred on the middle of the arena, not on a body: 13
                // steps of 0.14 span 1.82, twice 0.91. A high fan follows 400 ms later.
                add(t1, s0, std::atan2(-from[1], -from[0]) - 0.91f, 0.14f, 0, 14, false);
                add(t2, saturating_add_u64(s0, 400), aim(t2, target) - 0.22f, 0.11f, 0, 5, true);
                break;
            }
            default:
                sweep(t1, aim(t1, target), sigma, true, 1.0f);
                fan(t2, aim(t2, target), false);
                break;
        }
    }

    // Every second beat after a fifth of the game, one more burst comes from a turret taken in
    // turn, aimed at the body after the first pass's target.
    if (p >= 0.2f && c % 2 == 0) {
        const std::uint8_t from = active[(c / 2) % m];
        add(from, saturating_add_u64(s0, 600), aim(from, body(c + 1)), 0.0f, 200, 3, false);
    }

    if (clock >= kCoreOnline && c % 3 == 0) {
        const float a = kit::unit(seed, 37ull * c + 3) * kTwoPi;
        const float ring_speed = milli(0.8f * base_speed);
        // The first ring starts 200 ms later than other volleys, and the longer warning makes its
        // lines appear right at the beat.
        const auto warn = static_cast<std::uint16_t>(w + 200);
        for (const auto& [angle, delay] :
             {std::pair{a, 200ull}, std::pair{a + kPi / 16.0f, 1300ull}}) {
            volleys.push_back(Volley{++serial, kCore, saturating_add_u64(s0, delay), warn,
                                     milli(angle), 0.393f, 0, 16, ring_speed, false, 0});
        }
    }

    next = saturating_add_u64(clock, saturate_u64(2300.0f - 1300.0f * pc));
}

// Tests each body that is not immune against the live rounds in flight. A body takes at most one
// hit per call, and a round that strikes is spent at once, so it cannot strike a second body.
void State::hits(World& world) {
    const std::uint64_t clock = world.t;
    for (const auto& [id, q] : world.bodies()) {
        if (const auto it = immune.find(id); it != immune.end() && it->second > clock)
            continue;
        bool hit = false;
        for (Volley& v : volleys) {
            for (std::uint32_t i = 0; i < v.count && !hit; ++i) {
                if (!v.live(i) || !v.in_flight(i, clock))
                    continue;
                const auto r = v.at(i, clock);
                if (!(ground(r, {q.x, q.z}) < kHitRadius))
                    continue;
                // Low rounds are cleared by being at 1.9 or higher. High ones strike only between
                // 1.1 and 4.2, so they pass over a body that stays down.
                if (v.high ? !(q.y > 1.1f && q.y < 4.2f) : !(q.y < 1.9f))
                    continue;
                hit = true;
                if (i < 32)
                    v.spent |= 1u << i;
                const auto found = lives.find(id);
                const std::uint8_t had = found != lives.end() ? found->second : 3;
                const std::uint8_t left = had > 0 ? static_cast<std::uint8_t>(had - 1) : 0;
                lives[id] = left;
                immune[id] = saturating_add_u64(clock, kImmune);
                world.fx(FxKind::zap, {q.x, q.y + 1.0f, q.z}, 2.2f, kPink);
                if (left == 0) {
                    world.eliminate(id, "OUT_OF_LIVES");
                } else {
                    const float theta = v.direction(i);
                    // Throws the body along the round's own flight direction, with some lift.
                    world.push(id, {9.0f * std::cos(theta), 5.0f, 9.0f * std::sin(theta)});
                }
            }
            if (hit)
                break;
        }
    }
}

// New volleys wait out their warning, so the order of beat and hits cannot cause an immediate hit.
// Finished volleys are erased only after the hit loops.
void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    const std::uint64_t prev = saturating_sub(clock, world.dt);
    for (std::uint8_t i = 3; i <= kCore; ++i) {
        const std::uint64_t o = kTurrets[i].online;
        // True only in the tick that crosses the online time, so the shock plays once. The loop
        // starts at 3 because earlier turrets have no such moment.
        if (clock >= o && prev < o) {
            const auto at = turret(i);
            world.fx(FxKind::shock, {at[0], 0.1f, at[1]}, 6.0f, kRed);
        }
    }
    if (clock >= next)
        beat(world);
    hits(world);
    std::erase_if(volleys, [clock](const Volley& v) { return v.over(clock); });
    kit::score_survivors(world);
    const char* suffix = clock < 32000 ? "" : " \xc2\xb7 amber rounds fly high: stay down";
    for (std::uint32_t id : world.live()) {
        const auto it = lives.find(id);
        const std::uint8_t n = it != lives.end() ? it->second : 3;
        world.hint(id, fmt::format("Lives {}/3{}", n, suffix));
        world.progress(id, n, 3);
    }
    kit::last_standing(world);
}

void State::timeout(World& world) {
    for (std::uint32_t id : world.live()) {
        const auto it = lives.find(id);
        // Each lost life costs 40: three left score 500, two 460, one 420.
        const std::int64_t score =
            it != lives.end() && it->second < 3 ? 500 - 40 * (3 - it->second) : 500;
        world.set_score(id, score);
        world.finish(id);
    }
}

// Compares standing still with eight directions by predicting the rounds over the next 750 ms, and
// returns a goal only if moving wins.
Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    struct Round {
        const Volley* volley;
        std::uint32_t i;
    };
    const std::array<float, 2> me{pawn.pos.x, pawn.pos.z};
    std::vector<Round> rounds;
    for (const Volley& v : volleys) {
        // High rounds are ignored, as they miss a pawn on the ground.
        if (v.high)
            continue;
        for (std::uint32_t i = 0; i < v.count; ++i) {
            const std::uint64_t f = v.fires(i);
            // Includes rounds about to fire, since the furthest sample lies 750 ms ahead. Until
            // they fire, at() gives their turret's position.
            if (!v.live(i) || f > saturating_add_u64(clock, 900))
                continue;
            if (clock >= f && v.travelled(i, clock) > v.reach(i))
                continue;
            if (ground(v.at(i, clock), me) <= 13.0f)
                rounds.push_back({&v, i});
        }
    }
    static constexpr std::uint64_t kSamples[] = {150, 300, 450, 600, 750};
    float best = 0.0f;
    int best_option = 0;
    std::array<float, 2> best_dir{0.0f, 0.0f};
    for (int option = 0; option <= 8; ++option) {
        std::array<float, 2> dir{0.0f, 0.0f};
        if (option > 0) {
            const float a = static_cast<float>(option) * kPi / 4.0f;
            dir = {std::cos(a), std::sin(a)};
        }
        float clearance = 5.0f;
        std::array<float, 2> last{};
        for (const std::uint64_t ms : kSamples) {
            const float tau = static_cast<float>(ms) / 1000.0f;
            const std::array<float, 2> here{
                std::clamp(me[0] + 12.0f * tau * dir[0], -26.0f, 26.0f),
                std::clamp(me[1] + 12.0f * tau * dir[1], -26.0f, 26.0f)};
            last = here;
            const std::uint64_t when = saturating_add_u64(clock, ms);
            for (const Round& r : rounds) {
                if (!r.volley->in_flight(r.i, when))
                    continue;
                // Distance beyond the hit radius at the worst sample; a negative value means a
                // hit.
                clearance = std::min(clearance, ground(r.volley->at(r.i, when), here) - 1.0f);
            }
        }
        // Clearance above 3 earns nothing more, and being away from radius 14 costs a little. In
        // the empty centre, standing scores 3 - 0.56 + 0.3 = 2.74 and moving out to radius 9
        // scores 2.8, so the pawn leaves.
        float score = std::min(clearance, 3.0f) -
                      0.04f * std::abs(std::sqrt(last[0] * last[0] + last[1] * last[1]) - 14.0f);
        // A small bonus for staying, so a pawn does not move for a negligible gain.
        if (option == 0)
            score += 0.3f;
        if (option == 0 || score > best) {
            best = score;
            best_option = option;
            best_dir = dir;
        }
    }
    Guide guide;
    if (best_option != 0) {
        guide.goal = Vec3{std::clamp(pawn.pos.x + 6.0f * best_dir[0], -26.0f, 26.0f), 0.0f,
                          std::clamp(pawn.pos.z + 6.0f * best_dir[1], -26.0f, 26.0f)};
    }
    return guide;
}

std::string State::banner(std::uint64_t clock) const {
    if (clock >= 52000 && clock <= 59999)
        return "CORE TURRET ONLINE \xc2\xb7 clear the centre";
    // The 3 s before each outer turret comes online. These times and those below repeat kTurrets
    // and have to change with it.
    static constexpr std::uint64_t kComing[][2] = {
        {9000, 11999}, {19000, 21999}, {29000, 31999}, {39000, 41999}, {47000, 49999}};
    for (const auto& [from, to] : kComing) {
        if (clock >= from && clock <= to)
            return "Turret coming online \xc2\xb7 watch the firing lines";
    }
    std::uint32_t turrets = 3;
    for (const std::uint64_t o : {12000u, 22000u, 32000u, 42000u, 50000u}) {
        if (clock >= o)
            ++turrets;
    }
    if (clock < 32000)
        return fmt::format("{} turrets \xc2\xb7 weave between the rounds", turrets);
    return fmt::format("{} turrets \xc2\xb7 pink low, amber high", turrets);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::uint8_t i = 0; i < 8; ++i) {
        const auto [x, z, o] = kTurrets[i];
        const bool up = t >= o;
        const Volley* volley = firing(volleys, i, t);
        float yaw = facing(-x, -z);
        if (volley != nullptr) {
            // Middle direction of the whole volley, so the head faces the centre of a fan or
            // sweep.
            const float theta =
                volley->angle + static_cast<float>(volley->count - 1) * volley->step * 0.5f;
            yaw = facing(std::cos(theta), std::sin(theta));
        }
        Prop& base = props.add(0x50000u + i, shape::wall, {x, 0.45f, z}, {0.9f, 0.45f, 0.9f});
        base.color = up ? kRed : kDark;
        Prop& head =
            props.add(0x10000u + i, shape::drone, {x, up ? 1.7f : 1.2f, z}, {1.1f, 1.1f, 1.1f});
        head.yaw = yaw;
        head.color = up ? kRed : kDark;
        head.emissive = !up ? 0.25f : volley != nullptr ? 3.0f : 1.5f;
        // The first test keeps o - 3000 from wrapping for turrets online from the start. The ring
        // grows from 1.2 to 3.7.
        if (o >= 3000 && t >= o - 3000 && t < o) {
            const float r = 1.2f + 2.5f * static_cast<float>(t - (o - 3000)) / 3000.0f;
            Prop& warn = props.add(0x60000u + i, shape::ring, {x, 0.05f, z}, {r, 0.05f, r});
            warn.color = kRed;
            warn.emissive = 2.0f;
        }
    }

    if (t > kCoreShown) {
        const float q = std::min(1.0f, static_cast<float>(t - kCoreShown) / 4000.0f);
        // The core sinks from 26 to 5.5 in 4 s and arrives just as it comes online.
        const float yc = 26.0f - 20.5f * q;
        Prop& head = props.add(0x10008, shape::drone, {0.0f, yc, 0.0f}, {1.6f, 1.6f, 1.6f});
        head.color = kRed;
        head.emissive = firing(volleys, kCore, t) != nullptr ? 3.0f : 1.5f;
        head.yaw = static_cast<float>(t) / 700.0f;
        Prop& column = props.add(0x10014, shape::column, {0.0f, yc / 2.0f, 0.0f},
                                 {0.5f, std::abs(yc) / 2.0f, 0.5f});
        column.color = kRed;
        column.alpha = 0.3f;
        Prop& disc = props.add(0x10015, shape::disc, {0.0f, 0.04f, 0.0f}, {4.0f, 0.02f, 4.0f});
        disc.color = kRed;
        disc.alpha = t < kCoreOnline ? 1.0f : 0.5f;
        disc.set_fill(q);
    }

    for (const Volley& v : volleys) {
        const auto from = turret(v.turret);
        const std::uint32_t colour = v.high ? kAmber : kPink;
        const float y = v.high ? 3.5f : 1.1f;
        for (std::uint32_t i = 0; i < v.count; ++i) {
            if (!v.live(i))
                continue;
            // Gives each volley 32 consecutive ids and wraps at 65536, so rounds stay below the
            // lines' range at 0x30000. Numbers repeat after 2048 volleys.
            const auto k = static_cast<std::uint32_t>((std::uint64_t{v.id} * 32 + i) % 65536);
            const std::uint64_t f = v.fires(i);
            if (v.in_flight(i, t)) {
                const auto at = v.at(i, t);
                Prop& round =
                    props.add(0x20000u + k, shape::orb, {at[0], y, at[1]}, {0.6f, 0.6f, 0.6f});
                round.color = colour;
                round.emissive = 3.0f;
            } else if (t < f && saturating_add_u64(t, v.warn) >= f) {
                const float theta = v.direction(i);
                const float r = v.reach(i);
                // 0 as the line appears, growing to 1 as the round fires.
                const float w = static_cast<float>(v.warn - (f - t)) / static_cast<float>(v.warn);
                Prop& line =
                    props.add(0x30000u + k, shape::beam, {from[0], y, from[1]}, {0.1f, 0.1f, 0.1f});
                line.to = {from[0] + std::cos(theta) * r, y, from[1] + std::sin(theta) * r};
                line.color = colour;
                line.emissive = 1.0f + w;
                line.alpha = 0.2f * (1.0f + w);
            }
        }
    }

    std::uint32_t e = 0;
    for (const auto& [id, n] : lives) {
        // Raised before the skip, so the other markers keep their ids when a player runs out of
        // lives.
        const std::uint32_t number = e++;
        if (n == 0)
            continue;
        Prop& marker =
            props.add(0x40000u + number, shape::orb, {0.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.2f});
        marker.anchor = id;
        marker.emissive = 2.0f;
        marker.color = n == 1 ? kRed : n == 2 ? kAmber : kGreen;
    }
}

}  // namespace kovali_gameplay::show::crossfire

void kovali_gameplay::json::Record<kovali_gameplay::show::crossfire::Volley>::adjust(Volley& v) {
    // count sets how far the loops over a volley run, so a larger value is lowered to kMaxRounds.
    v.count = std::min(v.count, kovali_gameplay::show::crossfire::kMaxRounds);
}
