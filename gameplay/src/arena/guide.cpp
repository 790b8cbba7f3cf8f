// The guidance entry of one player: where to head next through the kind's course, whether to
// jump now, the player's role and the carried item. The comparisons are strict, so a player
// exactly on a centre line or a threshold takes the other branch.
#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kinds.hpp"
#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/arena/view.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::arena {
namespace {

using kinds::standing;

// Height counts here, unlike in the horizontal tests of the course rules, so a goal straight
// overhead is not at distance zero.
float dist(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

std::optional<Vec3> position_of(const Session& s, std::uint32_t id) {
    const auto p = s.positions.find(id);
    return p == s.positions.end() ? std::nullopt : std::optional(p->second);
}

// Works out the advice for one player from a single state of the session. It keeps references to
// the session and the guidance, so both must outlive it; agent() uses it as a temporary.
class Guide {
  public:
    // A player with no known position is treated as standing on the start spot. The id must belong
    // to a contestant, because the step is looked up without a fallback.
    Guide(const Session& s, std::uint32_t id, const Guidance& g)
        : s_(s), g_(g), id_(id), p_(position_of(s, id).value_or(start_spot(s, id))) {
        // Without a record the default Player stays in place. The record is copied, so nothing
        // here changes the session.
        const auto rec = s.arena.players.find(id);
        if (rec != s.arena.players.end())
            player_ = rec->second;
        step_ = s.contestants.at(id).progress.step;
    }

    ArenaAgent build() {
        ArenaAgent a;
        a.player_id = id_;
        a.role = "runner";
        const Kind kind = s_.kind;
        const bool holds = g_.holder == id_;
        if ((kind == Kind::CrownChase || kind == Kind::HotPotato) && holds) {
            a.role = "carrier";
            a.carrying = true;
        } else if (kind == Kind::CrystalCourier && player_.carrying) {
            a.role = "carrier";
            a.carrying = true;
        } else if (kind == Kind::NeonTag && holds) {
            a.role = "it";
        }
        // A respawning player is sent to the checkpoint, or to the start spot when none was
        // reached, and gets no jump advice.
        if (player_.respawning) {
            a.goal = player_.checkpoint.value_or(start_spot(s_, id_));
            return a;
        }
        // Must run after the role is set, since the crown and potato goals depend on a.carrying.
        goal(a);
        return a;
    }

  private:
    const ArenaObject& at(std::string_view name) const { return find(g_.objects, name); }
    const ArenaObject& at(std::string_view stem, std::uint32_t n) const {
        return find(g_.objects, fmt::format("{}-{}", stem, n));
    }
    float ox() const { return s_.origin.x; }
    float oz() const { return s_.origin.z; }
    // Keeps a finished player pointed at the last piece: with step 10, upto(9) gives 9, so no
    // piece beyond the end is looked up.
    std::uint32_t upto(std::uint32_t most) const { return std::min(step_, most); }

    // The goal is close: a jump up onto it is advised.
    void stand_on(ArenaAgent& a, const ArenaObject& o) const {
        a.goal = standing(o);
        a.jump = dist(p_, *a.goal) < 5.0f;
    }

    void goal(ArenaAgent& a) const {
        switch (s_.kind.value()) {
            case Kind::SkylineObby:
            case Kind::RisingTide:
            case Kind::VanishingSteps:
                stand_on(a, at("step", upto(9)));
                break;
            case Kind::RooftopRush:
                stand_on(a, at("roof", upto(6)));
                break;
            case Kind::HiddenRelic:
                a.goal = nav_walls(s_, p_, at("relic").center, g_.objects);
                break;
            case Kind::LanternHunt:
                a.goal = nav_walls(s_, p_, nearest_lantern(), g_.objects);
                break;
            case Kind::NeonTag:
                a.goal = tag();
                break;
            case Kind::CrownChase:
                // The role set in build() is replaced by "holder" here. The goal lies across the
                // centre line: a holder at ox + 2 runs to ox - 4.
                if (a.carrying) {
                    a.role = "holder";
                    a.goal = Vec3{ox() + (p_.x > ox() ? -4.0f : 4.0f), 0.85f, oz() - 20.0f};
                } else {
                    a.goal = at("crown").center;
                }
                break;
            case Kind::HotPotato:
                // The carrier heads for another player only while at least two are in play.
                // Everyone else, and a carrier left alone, goes to the disposal point.
                a.goal = a.carrying && g_.live.size() >= 2 ? first_other() : at("disposal").center;
                break;
            case Kind::ButtonMayhem:
                // While a warning is running the safe lane takes priority over the button. Lane
                // centres are 4 m apart, so lane 2 gives x = ox + 4.
                if (s_.arena.warning_ends) {
                    const float lane = static_cast<float>(s_.arena.safe_lane);
                    a.goal = Vec3{ox() - 4.0f + 4.0f * lane, 0.85f, oz() - 19.0f};
                } else {
                    const Vec3 b = at("button").center;
                    a.goal = Vec3{b.x, 0.85f, b.z};
                }
                break;
            case Kind::LaserAlley:
                a.goal = at("gate", upto(4)).center;
                // Only the distance along z counts, so the advice also holds just after the gate's
                // plane until the step advances.
                a.jump = std::fabs(p_.z - a.goal->z) < 4.0f;
                break;
            case Kind::MeteorShower: {
                // The far corner from the first meteor.
                const Vec3 m = at("meteor").center;
                // A meteor at ox + 2, oz - 10 gives the goal ox - 4.8, oz - 35.
                a.goal = Vec3{ox() + (m.x > ox() ? -4.8f : 4.8f), 0.85f,
                              oz() + (m.z < oz() - 18.0f ? -5.0f : -35.0f)};
                break;
            }
            case Kind::GlassCrossing:
                stand_on(a, glass_tile());
                break;
            case Kind::RedLightRun:
                // In each 6500 cycle the first 4000 allow running, and for the rest the goal is
                // the player's own position, meaning stand still. Elapsed 9000 is 2500 into its
                // cycle, so run; 11000 is 4500 in, so stop.
                a.goal = s_.elapsed % 6500 < 4000 ? at("gate", upto(3)).center : p_;
                break;
            case Kind::NeonSweeper: {
                a.goal = Vec3{ox() + 3.0f, 0.85f, oz() - 18.0f};
                const float yaw = at("sweeper").yaw;
                // The signed distance from the line through the sweeper's centre at oz - 18, with
                // (sin yaw, cos yaw) as its normal. At yaw 0 it is simply the z offset, and a jump
                // is advised within 2.2 m on either side.
                const float d =
                    (p_.x - ox()) * std::sin(yaw) + (p_.z - oz() + 18.0f) * std::cos(yaw);
                a.jump = std::fabs(d) < 2.2f;
                break;
            }
            case Kind::CrystalCourier: {
                const std::vector<Vec3> path = courier_path(s_);
                // The cursor wraps round, so the route repeats after its last point. The path must
                // not be empty, or the remainder would divide by zero.
                a.goal = path[player_.cursor % path.size()];
                break;
            }
            case Kind::SkyRings: {
                const ArenaObject& r = at("ring", upto(5));
                const Vec3 c = r.center;
                // kinds::rings() sets the cursor to 1 at the approach spot and back to 0 after a
                // pass or a miss, which switches this goal between the two points.
                if (player_.cursor == 0) {
                    a.goal = Vec3{c.x, 0.85f, c.z + 1.2f};  // the approach point
                } else {
                    a.goal = Vec3{c.x, c.y, c.z - 1.0f};  // just through the ring
                    a.jump = p_.z > c.z;
                }
                break;
            }
            case Kind::KingOfRoof:
                // The height tells how far the climb has got: at y = 2.0 the goal is roof-stair-1,
                // and from 2.8 up it is the king roof. Jumping is advised until 3.8.
                if (p_.y < 1.6f)
                    a.goal = standing(at("roof-stair-0"));
                else if (p_.y < 2.8f)
                    a.goal = standing(at("roof-stair-1"));
                else
                    a.goal = standing(at("king-roof"));
                a.jump = p_.y < 3.8f;
                break;
            case Kind::BeaconChase:
                a.goal = at("beacon").center;
                break;
            case Kind::NeonMaze: {
                const std::vector<Vec3> path = maze_path(s_);
                // After the last point the cursor equals the path size, so it is held to the final
                // index. This needs a path with at least one point.
                a.goal = path[std::min<std::uint64_t>(player_.cursor, path.size() - 1)];
                break;
            }
            default:
                a.goal = p_;
                break;
        }
    }

    Vec3 nearest_lantern() const {
        const std::vector<std::string>& collected = s_.contestants.at(id_).progress.collected;
        std::optional<Vec3> best;
        float best_d = std::numeric_limits<float>::infinity();
        for (const ArenaObject& o : g_.objects) {
            // Lanterns this player has already collected are skipped. On equal distances the
            // earlier object wins, and with none left the player's own position is returned.
            if (o.role != "lantern" ||
                std::find(collected.begin(), collected.end(), o.id) != collected.end()) {
                continue;
            }
            const float d = dist(p_, o.center);
            if (!best || d < best_d) {
                best = o.center;
                best_d = d;
            }
        }
        return best.value_or(p_);
    }

    // The position of the first player in play other than this one; p when there is none.
    Vec3 first_other() const {
        for (const std::uint32_t r : g_.live) {
            if (r == id_)
                continue;
            // A player in play may have no recorded position yet; the search then moves on to the
            // next one.
            if (const auto q = position_of(s_, r))
                return *q;
        }
        return p_;
    }

    Vec3 tag() const {
        // With nobody to chase or flee from, the goal is a training point, at most training-2.
        if (g_.live.size() < 2)
            return at("training", upto(2)).center;
        if (g_.holder == id_) {
            // Chase the nearest player in play; the earlier in the live list on a tie.
            std::optional<Vec3> best;
            float best_d = 0.0f;
            for (const std::uint32_t r : g_.live) {
                const auto q = r == id_ ? std::nullopt : position_of(s_, r);
                if (!q)
                    continue;
                const float d = dist(p_, *q);
                // The test for an empty best comes first, so the starting distance of 0 is never
                // compared.
                if (!best || d < best_d) {
                    best = q;
                    best_d = d;
                }
            }
            return best.value_or(p_);
        }
        // Run to the corner farthest from the chaser.
        const Vec3 h = (g_.holder ? position_of(s_, *g_.holder) : std::nullopt).value_or(p_);
        // Each axis is chosen separately. A chaser at ox + 1, oz - 25 sends the player to ox -
        // 4.8, oz - 6. If the chaser's position is unknown, the player's own position is used
        // instead.
        return {ox() + (h.x > ox() ? -4.8f : 4.8f), 0.85f,
                oz() + (h.z < oz() - 20.0f ? -6.0f : -34.0f)};
    }

    // The tile to step on in the next row: the one known intact when its pair has broken, else
    // a side fixed per player and row.
    const ArenaObject& glass_tile() const {
        const std::uint32_t row = upto(7);
        const auto id = [&](int side) { return fmt::format("glass-{}-{}", row, side); };
        const std::set<std::string>& broken = s_.arena.broken;
        std::uint64_t side = 0;
        // glass() breaks only the wrong tile of a row, so one broken tile proves that the other
        // side holds.
        if (broken.contains(id(0)))
            side = 1;
        else if (broken.contains(id(1)))
            side = 0;
        else
            side = mix64(static_cast<std::uint64_t>(step_) ^ id_) & 1;
        return find(g_.objects, id(static_cast<int>(side)));
    }

    const Session& s_;
    const Guidance& g_;
    std::uint32_t id_;
    Vec3 p_;
    Player player_;
    std::uint32_t step_ = 0;
};

}  // namespace

// Gives tag and potato a holder before one is stored: the first contestant not yet done, in the
// container's order. The session is left unchanged, and the result is empty when all are done.
std::optional<std::uint32_t> fallback_holder(const Session& session) {
    if (session.arena.holder)
        return session.arena.holder;
    if (session.kind != Kind::NeonTag && session.kind != Kind::HotPotato)
        return std::nullopt;
    for (const auto& [id, c] : session.contestants) {
        if (!c.done)
            return id;
    }
    return std::nullopt;
}

// Gathers what is common to all players, so one result can serve several agent() calls. It is a
// snapshot and must be made again once the session changes.
Guidance guidance(const Session& session) {
    return Guidance{.holder = fallback_holder(session),
                    .live = live(session),
                    .objects = layout(session, session.arena)};
}

// The guidance must come from the same session state, and id must be one of its contestants.
ArenaAgent agent(const Session& session, std::uint32_t id, const Guidance& guidance) {
    return Guide(session, id, guidance).build();
}

}  // namespace kovali_gameplay::arena
