/*
 * Builds the full object list of an arena from the session's kind, seed and clock and from the
 * arena state, without changing any of them. layout() makes a temporary Course, whose build()
 * picks the kind's method, appends objects through add() and puts the orbs last. The game rules
 * look objects up by id and filter them by role, so both strings are a contract with them. Several
 * seeded spots and time limits are computed again in the rules, and the two sides must agree or
 * players are judged against something other than what is drawn.
 */
#include <algorithm>
#include <numbers>

#include <fmt/format.h>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "palette.hpp"

namespace kovali_gameplay::arena {
namespace {

using namespace palette;

constexpr Vec3 kOrbHalf{0.55f, 0.55f, 0.55f};

float f(std::uint64_t i) {
    return static_cast<float>(i);
}

bool even(std::uint64_t i) {
    return i % 2 == 0;
}

// Lays out one kind's objects in course order.
class Course {
  public:
    // Keeps references, so session and state must outlive the Course; the clock is copied once and
    // all objects share the same moment.
    Course(const Session& session, const ArenaState& state)
        : s_(session), state_(state), now_(session.elapsed) {}

    std::vector<ArenaObject> build() {
        switch (s_.kind.value()) {
            case Kind::SkylineObby:
            case Kind::RisingTide:
            case Kind::VanishingSteps:
                steps();
                break;
            case Kind::RooftopRush:
                roofs();
                break;
            case Kind::HiddenRelic:
            case Kind::LanternHunt:
                hiding_walls();
                break;
            case Kind::NeonTag:
                // The targets zigzag: x -4, 4, -4 at z -8, -18, -28.
                for (std::uint64_t i = 0; i < 3; ++i) {
                    add(fmt::format("training-{}", i), "sphere",
                        {even(i) ? -4.0f : 4.0f, 0.85f, -10.0f * f(i) - 8.0f}, kOrbHalf,
                        "training");
                }
                break;
            case Kind::CrownChase:
                crown();
                break;
            case Kind::HotPotato:
                hot_potato();
                break;
            case Kind::ButtonMayhem:
                button();
                break;
            case Kind::LaserAlley:
                lasers();
                break;
            case Kind::MeteorShower:
                meteors();
                break;
            case Kind::GlassCrossing:
                glass();
                break;
            case Kind::RedLightRun:
                red_light();
                break;
            case Kind::NeonSweeper:
                sweeper();
                break;
            case Kind::CrystalCourier:
                courier();
                break;
            case Kind::SkyRings:
                for (std::uint64_t i = 0; i < 6; ++i) {
                    add(fmt::format("ring-{}", i), "ring",
                        {even(i) ? -2.0f : 2.0f, even(i) ? 2.8f : 3.2f, -6.0f * f(i) - 6.0f},
                        {1.25f, 1.25f, 0.12f}, "ring");
                }
                break;
            case Kind::KingOfRoof:
                // The stairs rise evenly: their tops are at 1.1 and 2.2 m and the roof's at 3.3 m,
                // since each box is centred at half its height.
                add("king-roof", "box", {0.0f, 1.65f, -20.0f}, {3.0f, 1.65f, 3.0f}, "roof", true,
                    kGold);
                add("roof-stair-0", "box", {-4.5f, 0.55f, -15.5f}, {1.3f, 0.55f, 1.3f}, "platform",
                    true);
                add("roof-stair-1", "box", {-4.5f, 1.1f, -18.5f}, {1.3f, 1.1f, 1.3f}, "platform",
                    true);
                break;
            case Kind::BeaconChase: {
                // The window number is part of the hash, so the beacon moves every 6 s. The lowest
                // bit picks the side, the bits from 8 up a depth from -6 to -33; beacons() repeats
                // this draw.
                const std::uint64_t h = mix64(s_.seed ^ (now_ / 6000) ^ 0xbee);
                add("beacon", "sphere",
                    {(h & 1) == 0 ? -4.0f : 4.0f, 0.85f, -6.0f - f((h >> 8) % 28)}, kOrbHalf,
                    "beacon");
                break;
            }
            case Kind::NeonMaze:
                for (std::uint64_t i = 0; i < 5; ++i) {
                    // Each wall is 8.4 m wide and shifted by 1.2 m, so it spans -5.4 to 3.0 or
                    // -3.0 to 5.4 and the way round it changes sides.
                    add(fmt::format("maze-wall-{}", i), "box",
                        {even(i) ? -1.2f : 1.2f, 1.8f, -7.0f * f(i) - 6.0f}, {4.2f, 1.8f, 0.45f},
                        "wall", true, kSlate);
                }
                add("maze-exit", "sphere", {0.0f, 0.85f, -40.0f}, kOrbHalf, "finish");
                break;
            // A kind without a case gets no objects of its own, but the orbs below are still
            // added.
            default:
                break;
        }
        for (const OrbSpot& spot : orb_spots(s_)) {
            ArenaObject& orb =
                add(spot.id, "sphere", {}, {0.42f, 0.42f, 0.42f}, "lantern", false, kGold);
            orb.center = spot.pos;  // spots are world positions already
            orb.emissive = 2.0f;
        }
        // A member isn't moved on return by itself, hence the explicit move. It empties the list,
        // so build() serves one call per Course.
        return std::move(out_);
    }

  private:
    // Appends one object; the reference holds until the next append.
    ArenaObject& add(std::string id, std::string_view shape, Vec3 offset, Vec3 half,
                     std::string_view role, bool solid = false, std::uint32_t color = kCyan) {
        out_.push_back(obj(s_, std::move(id), shape, offset, half, role, solid, color));
        return out_.back();
    }

    static void vanish(ArenaObject& o) {
        o.solid = false;
        o.active = false;
    }

    // Returns nothing for an unknown player instead of throwing, so a holder who has just left
    // can't break the layout.
    std::optional<Vec3> position(std::uint32_t id) const {
        const auto p = s_.positions.find(id);
        if (p == s_.positions.end())
            return std::nullopt;
        return p->second;
    }

    void steps() {
        const bool vanishing = s_.kind == Kind::VanishingSteps;
        for (std::uint64_t i = 0; i < 10; ++i) {
            // h is the full height, and centre and half height are both h / 2, so each step stands
            // on the ground. On the climbs step 2 is 3.3 m high; the vanishing steps alternate
            // between 0.8 and 1.4 m.
            const float h = vanishing ? (even(i) ? 0.8f : 1.4f) : f(i + 1) * 1.1f;
            const bool checkpoint = i % 3 == 0;
            ArenaObject& o = add(fmt::format("step-{}", i), "box",
                                 {even(i) ? -1.2f : 1.2f, h / 2.0f, -3.2f * f(i) - 3.0f},
                                 {1.35f, h / 2.0f, 1.35f}, checkpoint ? "checkpoint" : "platform",
                                 true, checkpoint ? kGold : kCyan);
            // A step touched at 10000 is gone from 10900 up to 14999 and back at 15000.
            const auto touch = state_.touched.find(i);
            if (touch != state_.touched.end() && saturating_add_u64(touch->second, 900) <= now_ &&
                now_ < saturating_add_u64(touch->second, 5000)) {
                vanish(o);
            }
        }
        if (s_.kind == Kind::RisingTide) {
            // Dry for 3 s, then 1.1 m every 5 s, which is one step's height: at 13000 the water is
            // at 2.2 m, level with the top of step 1. It stops at 13 m, above the last step's 11
            // m.
            const float level = std::min(f(saturating_sub(now_, 3000)) / 5000.0f * 1.1f, 13.0f);
            add("water", "box", {0.0f, level / 2.0f, -18.0f},
                {6.0f, std::max(level / 2.0f, 0.02f), 22.0f}, "water", false, kWater);
        }
    }

    void roofs() {
        for (std::uint64_t i = 0; i < 7; ++i) {
            // y is centre and half height at once, so the tops are at 1.2 and 1.8 m. Roofs are 4 m
            // long and 5.3 m apart, which leaves gaps of 1.3 m.
            const float y = even(i) ? 0.6f : 0.9f;
            add(fmt::format("roof-{}", i), "box", {0.0f, y, -5.3f * f(i) - 3.0f}, {2.0f, y, 2.0f},
                "roof", true);
        }
    }

    void hiding_walls() {
        for (std::uint64_t i = 0; i < 4; ++i) {
            add(fmt::format("hiding-wall-{}", i), "box",
                {even(i) ? -1.8f : 1.8f, 1.5f, -8.0f * f(i) - 7.0f}, {3.1f, 1.5f, 0.4f}, "wall",
                true, kSlate);
        }
        if (s_.kind == Kind::HiddenRelic) {
            // Side and depth share the lowest bit on purpose of cover: h & 3 gives four spots,
            // each 2 m behind one wall and on that wall's side. A value of 1 means x 3.8 and z
            // -17, behind the wall at -15.
            const std::uint64_t h = mix64(s_.seed);
            add("relic", "sphere", {(h & 1) == 0 ? -3.8f : 3.8f, 1.1f, -9.0f - 8.0f * f(h & 3)},
                kOrbHalf, "relic");
        } else {
            for (std::uint64_t i = 0; i < 6; ++i) {
                add(fmt::format("lantern-{}", i), "sphere",
                    {even(i) ? -4.5f : 4.5f, 1.1f, -6.0f * f(i) - 4.0f}, kOrbHalf, "lantern");
            }
        }
    }

    void crown() {
        // The start spot is drawn until a holder with a known position, or else a dropped crown,
        // overrides it.
        ArenaObject& o = add("crown", "sphere", {0.0f, 0.85f, -16.0f}, kOrbHalf, "crown");
        o.color = kGold;
        // Positions are world positions: no origin is added to them.
        if (const auto held = state_.holder ? position(*state_.holder) : std::nullopt)
            o.center = *held;
        else if (state_.dropped)
            o.center = *state_.dropped;
    }

    void hot_potato() {
        // The disposal point moves on with the carrier's (or the first player's) steps.
        std::uint32_t w = 0;
        // A holder who is no longer a contestant counts as step 0.
        if (state_.holder) {
            const auto c = s_.contestants.find(*state_.holder);
            w = c == s_.contestants.end() ? 0 : c->second.progress.step;
        } else {
            for (const auto& [id, c] : s_.contestants) {
                if (!c.done) {
                    w = c.progress.step;
                    break;
                }
            }
        }
        // Step 0 gives x -4, z -12, step 1 gives 4, -20 and step 2 gives -4, -28; step 3 is back
        // at -12 but on the other side.
        add("disposal", "sphere", {even(w) ? -4.0f : 4.0f, 0.85f, -12.0f - 8.0f * f(w % 3)},
            kOrbHalf, "disposal");
        ArenaObject& charge = add("charge", "sphere", {0.0f, 0.85f, -4.0f}, kOrbHalf, "charge");
        charge.color = kRed;
        if (const auto held = state_.holder ? position(*state_.holder) : std::nullopt)
            charge.center = *held;
    }

    void button() {
        add("button", "cylinder", {0.0f, 0.15f, -3.0f}, {1.5f, 0.15f, 1.5f}, "button", false,
            kGold);
        // A press at 5000 sets warning_ends to 8000: the unsafe lanes are warnings through 7999
        // and hazards from 8000 on, for as long as the value stays set. Without it all lanes are
        // inactive.
        const bool warned = state_.warning_ends.has_value();
        const bool ended = warned && now_ >= *state_.warning_ends;
        for (std::uint64_t i = 0; i < 3; ++i) {
            const bool safe = i == state_.safe_lane;
            ArenaObject& lane =
                add(fmt::format("lane-{}", i), "box", {4.0f * f(i) - 4.0f, 0.04f, -19.0f},
                    {1.8f, 0.04f, 14.0f}, safe ? "safe_pad" : (ended ? "hazard" : "warning"), false,
                    safe ? kGreen : kOrange);
            lane.active = warned;
        }
    }

    void lasers() {
        for (std::uint64_t i = 0; i < 4; ++i) {
            // Each laser has its own offset and a shorter period, from 3000 ms for the first to
            // 2250 ms for the last, but is hot for 1300 ms in each. The last starts at phase 1950,
            // so it is already hot at time 0.
            const std::uint64_t phase = (now_ + 650 * i) % (3000 - 250 * i);
            const bool hot = phase >= 800 && phase < 2100;
            ArenaObject& laser =
                add(fmt::format("laser-{}", i), "beam", {0.0f, 0.65f, -8.0f * f(i) - 8.0f},
                    {6.0f, 0.12f, 0.18f}, hot ? "hazard" : "warning", false, hot ? kRed : kOrange);
            laser.emissive = 2.0f;
            // Each gate lies 1 m behind its laser, so the beam has to be passed first.
            add(fmt::format("gate-{}", i), "sphere", {0.0f, 0.85f, -8.0f * f(i) - 9.0f}, kOrbHalf,
                "checkpoint");
        }
        add("gate-4", "sphere", {0.0f, 0.85f, -40.0f}, kOrbHalf, "finish");
    }

    // A seeded impact point of wave w, as an offset from the origin.
    Vec3 impact(std::uint64_t w, std::uint64_t salt) const {
        // Must stay equal to impact() in the hazard rules, salts included, apart from the origin
        // added there. x runs from -4.0 to 4.0 and z from -5.0 to -32.9 in steps of 0.1.
        const std::uint64_t h = mix64(s_.seed ^ w ^ salt);
        return {f(h % 81) / 10.0f - 4.0f, 0.06f, -5.0f - f((h >> 8) % 280) / 10.0f};
    }

    void meteors() {
        const std::uint64_t w = now_ / 4000;
        // Hot for the 400 ms in which meteors() judges a wave: at 7100 wave 1 is 3100 ms old and
        // hot.
        const bool hot = now_ % 4000 >= 3000 && now_ % 4000 < 3400;
        const auto meteor = [&](std::string id, Vec3 offset) -> ArenaObject& {
            return add(std::move(id), "cylinder", offset, {2.4f, 0.06f, 2.4f},
                       hot ? "hazard" : "warning", false, hot ? kRed : kOrange);
        };
        // An aim left over from an earlier wave is ignored and the seeded spot is drawn.
        const bool aimed = state_.meteor_aim && state_.aim_wave == w;
        ArenaObject& first = meteor("meteor", aimed ? Vec3{} : impact(w, 0xbaca));
        if (aimed)
            first.center = {state_.meteor_aim->x, 0.06f, state_.meteor_aim->z};
        // first must be finished here, because adding the second meteor can move the list's
        // storage and leave the reference dangling.
        first.label = fmt::format("Impact {}", w + 1);
        // 8000 is the start of wave 2, from which meteors() also tests the second impact.
        if (now_ >= 8000) {
            ArenaObject& second = meteor("meteor-2", impact(w, 0xbabd));
            second.label = fmt::format("Impact {} (second)", w + 1);
        }
    }

    void glass() {
        // Tiles are 3 m long and rows 4.5 m apart, so each jump crosses 1.5 m.
        for (std::uint64_t r = 0; r < 8; ++r) {
            for (std::uint64_t side = 0; side < 2; ++side) {
                ArenaObject& tile = add(fmt::format("glass-{}-{}", r, side), "box",
                                        {side == 0 ? -1.6f : 1.6f, 0.55f, -4.5f * f(r) - 4.0f},
                                        {1.3f, 0.55f, 1.5f}, "glass", true, kGlass);
                // A broken tile stays in the list so that the rules can still find it.
                if (state_.broken.contains(tile.id))
                    vanish(tile);
            }
        }
    }

    void red_light() {
        // Red shows from 4000, but red_light() takes its anchor only from 4250, which gives
        // players 250 ms to stop.
        const bool green = now_ % 6500 < 4000;
        add("signal", "sphere", {0.0f, 3.0f, -40.0f}, {0.6f, 0.6f, 0.6f},
            green ? "green_light" : "red_light", false, green ? kGreen : kRed);
        for (std::uint64_t i = 0; i < 4; ++i) {
            add(fmt::format("gate-{}", i), "sphere", {0.0f, 0.85f, -10.0f * f(i) - 10.0f}, kOrbHalf,
                i == 3 ? "finish" : "checkpoint");
        }
    }

    void sweeper() {
        const float t = f(now_);
        // Starts at 1/1800 rad per ms and speeds up linearly.
        const float yaw = (t + t * t / 72000.0f) / 1800.0f;
        const Vec3 centre{0.0f, 0.65f, -18.0f};
        const Vec3 half{5.3f, 0.12f, 0.12f};
        add("sweeper", "beam", centre, half, "hazard", false, kRed).yaw = yaw;
        // The second beam is a warning for one second. sweeper() derives its angle from the first
        // beam and counts it from 10000, so the quarter turn and that limit must match.
        if (now_ >= 9000) {
            const bool hot = now_ >= 10000;
            add("sweeper-2", "beam", centre, half, hot ? "hazard" : "warning", false,
                hot ? kRed : kOrange)
                .yaw = yaw + std::numbers::pi_v<float> / 2.0f;
        }
        // The radius of 5.4 is the one sweeper() tests as 29.16, its square; outside it no time is
        // earned.
        add("survival-ring", "cylinder", {0.0f, 0.025f, -18.0f}, {5.4f, 0.025f, 5.4f}, "safe_pad");
    }

    void courier() {
        add("crystal", "sphere", {-4.0f, 0.85f, -7.0f}, kOrbHalf, "crystal");
        add("deposit", "sphere", {4.0f, 0.85f, -37.0f}, kOrbHalf, "deposit");
        // The walls span -5 to 3 and -3 to 5, so the open side changes from right to left on the
        // way to the deposit.
        add("courier-wall-0", "box", {-1.0f, 1.5f, -14.0f}, {4.0f, 1.5f, 0.45f}, "wall", true,
            kSlate);
        add("courier-wall-1", "box", {1.0f, 1.5f, -25.0f}, {4.0f, 1.5f, 0.45f}, "wall", true,
            kSlate);
    }

    const Session& s_;
    const ArenaState& state_;
    std::uint64_t now_;
    std::vector<ArenaObject> out_;
};

}  // namespace

std::vector<ArenaObject> layout(const Session& session, const ArenaState& state) {
    return Course(session, state).build();
}

}  // namespace kovali_gameplay::arena
