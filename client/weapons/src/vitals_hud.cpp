// The vitals HUD's tracking: once per frame the mirrored server state becomes `Vitals`, which
// the drawing systems only read; and the plug-in that chains them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>

#include "kovali/companion/companion.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/hud.hpp"
#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world.hpp"

namespace kovali::vitals_hud {

namespace ecs = engine::ecs;

namespace {

// The step passed to the gauges and number ages is capped at this many seconds, so after a stall
// the animations go on from where they were instead of jumping to their end.
constexpr float longest_frame = 0.1F;
constexpr float number_life = 0.95F;

// NaN, zero and negative values give 0, and values too large give the maximum; both tests must
// precede the cast, which is undefined out of range. The cast truncates, 7.9 to 7, so callers
// round first.
std::uint32_t saturate_u32(double value) {
    if (!(value > 0.0))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// Whole seconds until the hack lock ends, counted from when it was received. A lock of 30 seconds
// noted at 100.0 has 17.5 left at 112.5, which returns 17. No lock or an expired one gives 0.
std::uint64_t lock_left(const MissionState& mission, double now) {
    if (!mission.hack_lock)
        return 0;
    const double left =
        static_cast<double>(mission.hack_lock->seconds) + mission.hack_lock->at - now;
    if (!(left > 0.0))
        return 0;
    // The literal becomes 2^64 as a double, the first value that does not fit.
    if (left >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(left);
}

}  // namespace

void track(
    ecs::Res<engine::time::RealTime> clock, ecs::Res<WorldState> world,
    ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade, ecs::ResMut<Vitals> vitals_res,
    ecs::Query<const Player&, const engine::transform::Transform&, ecs::Maybe<const Fighter&>>
        players) {
    Vitals& vitals = *vitals_res;
    const WorldState& w = *world;
    const MissionState& mission = *missions;
    const float dt = std::min(clock->delta_secs(), longest_frame);
    const double now = clock->elapsed_secs_f64();
    const bool in_mission = mission.view.has_value();
    // A mission can itself take place in the city, and the police state and stars then stay in
    // use.
    const bool in_city = !in_mission || mission.view->city;
    const std::optional<Fighter>& local = w.local_fighter;

    // Full health is the fallback: it stands when there is no local fighter yet, or when a mission
    // has no matching pawn.
    float fraction = 1.0F;
    vitals.health_now = 100;
    vitals.health_max = 100;
    if (!in_mission) {
        if (local)
            fraction = std::clamp(local->health, 0.0F, 1.0F);
        vitals.health_now = saturate_u32(std::round(100.0 * static_cast<double>(fraction)));
    } else if (w.local_player) {
        // In a mission the health comes from the player's pawn, in its own points. A pawn with a
        // maximum of 0 is passed over, which also keeps the division below from dividing by zero.
        for (const auto& pawn : mission.view->show.pawns)
            if (pawn.id == *w.local_player && pawn.hp_max != 0) {
                fraction = static_cast<float>(pawn.hp) / static_cast<float>(pawn.hp_max);
                vitals.health_now = pawn.hp;
                vitals.health_max = pawn.hp_max;
                break;
            }
    }
    vitals.health.advance(dt, fraction);

    vitals.purse.advance(dt, arcade->wallet);

    bool scan_target = false;
    float scan = 0.0F;
    // Only the unit assigned to this player counts; a hack on another unit does not show up as a
    // scan.
    for (const PoliceUnit& unit : w.police)
        if (unit.id == mission.police_unit) {
            scan_target = unit.hack.has_value();
            scan = unit.hack ? unit.hack->progress : 0.0F;
            break;
        }
    const vitals::Police police = vitals::Police::of(
        local ? local->arrest : 0.0F, mission.officer != 0, mission.police_unit != 0, scan_target,
        scan, lock_left(mission, now), mission.heat);
    // The police state also waits for the world to be ready, while the stars depend on the city
    // alone.
    vitals.police = w.world_ready && in_city ? std::optional(police) : std::nullopt;
    vitals.wanted_stars = in_city ? vitals::stars(mission.heat) : 0;

    // Starts empty each frame, so the card goes away when the fight ends, a mission begins or the
    // foe is no longer among the players.
    std::optional<Opponent> opponent;
    if (local && local->foe != 0 && !in_mission) {
        for (auto [player, placed, fighter] : players) {
            if (player.id != local->foe)
                continue;
            const float health = fighter ? fighter->health : 1.0F;
            // The same foe keeps its gauge, so the trail goes on from the last frame.
            if (vitals.opponent && vitals.opponent->id == local->foe) {
                opponent = vitals.opponent;
                opponent->gauge.advance(dt, health);
            } else {
                opponent = Opponent{local->foe, {}};
                opponent->gauge.advance(dt, health);
                // A new foe's trail starts at its current health; otherwise the card would open
                // with a loss that never happened in this fight.
                opponent->gauge.trail = opponent->gauge.value;
            }
            break;
        }
    }
    vitals.opponent = opponent;

    // Rebuilt from the present players each frame, so those who left drop out and get no number
    // from an old value when they return.
    std::unordered_map<std::uint32_t, float> seen;
    seen.reserve(vitals.last_health.size());
    for (auto [player, placed, fighter] : players) {
        const float health = fighter ? fighter->health : 1.0F;
        // Stored before the skips below, so health is also followed during a mission and no pile
        // of old damage appears when the mission ends.
        seen[player.id] = health;
        if ((w.local_player && *w.local_player == player.id) || in_mission ||
            vitals.last_health.empty())
            continue;
        const auto before = vitals.last_health.find(player.id);
        if (before == vitals.last_health.end())
            continue;
        // Turns the lost fraction into points: from 0.80 to 0.65 at 100 points gives 15. Healing
        // gives a negative amount, and like losses that round to less than 1 it shows no number.
        const float scale = fighter ? fighter->health_full : 100.0F;
        const double amount =
            std::round(static_cast<double>(before->second - health) * static_cast<double>(scale));
        if (!std::isfinite(amount) || amount < 1.0)
            continue;
        // New numbers go to the back, so the front one is the oldest and makes room when all slots
        // are taken.
        if (vitals.hit_numbers.size() >= hit_slots)
            vitals.hit_numbers.erase(vitals.hit_numbers.begin());
        // The count of live numbers spreads them sideways by up to 0.3 units: the first is
        // centred, the second sits about 0.2 to the side, so hits in quick succession do not cover
        // each other.
        const float n = static_cast<float>(vitals.hit_numbers.size());
        vitals.hit_numbers.push_back(
            HitNumber{placed.translation + glm::vec3(0.3F * std::sin(2.4F * n), 0.8F, 0.0F),
                      saturate_u32(amount), 0.0F});
    }
    // Only after the loop, which still needs the previous frame's values for comparison.
    vitals.last_health = std::move(seen);

    for (HitNumber& number : vitals.hit_numbers)
        number.age += dt;
    std::erase_if(vitals.hit_numbers, [](const HitNumber& n) { return n.age >= number_life; });
}

void VitalsHudPlugin::build(engine::app::App& app) {
    app.init_resource<Vitals>();
    app.add_systems(engine::app::Startup, ecs::system<&setup>().in_set<VitalsHudSet>());
    // The chain fixes the order: `track` fills `Vitals` first and the four drawing systems then
    // read the same frame's state.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&track>(), ecs::system<&draw>(), ecs::system<&target>(),
                               ecs::system<&numbers>(), ecs::system<&edges>())
                        .in_set<VitalsHudSet>());
    app.add_systems(engine::app::Update, ecs::system<&below_vitals>().in_set<VitalsHudSet>());
}

// Keeps the games strip and the show's top panel from lying under the vitals panel, using the
// computed boxes of the nodes. The two `Without` filters keep the queries disjoint, since both
// write `Node`.
void below_vitals(
    ecs::Query<const engine::ui::ComputedNode&, const Piece&> pieces,
    ecs::Query<const engine::ui::ComputedNode&, ecs::With<arcade::InvitationPopup>> invitation,
    ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&, ecs::With<arcade::GamesHud>,
               ecs::Without<show_hud::TopPanel>>
        strip,
    ecs::Query<engine::ui::Node&, const engine::ui::ComputedNode&, ecs::With<show_hud::TopPanel>,
               ecs::Without<arcade::GamesHud>>
        show_top) {
    namespace clear = panel_clearance;
    constexpr float top_offset = 18.0F;
    struct Box {
        clear::Span across;
        clear::Span down;
    };
    const auto box_of = [](const engine::ui::ComputedNode& computed) {
        // Divides by the scale to get the units that `Val::Px` takes below; a scale that is not
        // positive counts as 1 to avoid dividing by zero.
        const float s = computed.scale > 0.0F ? computed.scale : 1.0F;
        return Box{{computed.position.x / s, (computed.position.x + computed.size.x) / s},
                   {computed.position.y / s, (computed.position.y + computed.size.y) / s}};
    };
    const auto shown = [](const engine::ui::ComputedNode& computed) {
        return computed.visible && computed.size.x > 0.0F && computed.size.y > 0.0F;
    };
    std::optional<clear::Obstacle> panel;
    for (auto [computed, piece] : pieces) {
        if (piece.kind != Kind::VitalsPanel || !shown(computed))
            continue;
        const Box b = box_of(computed);
        panel = clear::Obstacle{b.across, b.down.to};
    }
    const auto below_panel = [&](clear::Span across) {
        // Without a visible vitals panel the nodes return to the normal offset of 18 px.
        return panel ? clear::offset(top_offset, across, std::span(&*panel, 1)) : top_offset;
    };
    std::optional<clear::Block> popup;
    for (const engine::ui::ComputedNode& computed : invitation)
        if (shown(computed)) {
            const Box b = box_of(computed);
            popup = clear::Block{b.across, b.down};
        }
    for (auto [node, computed] : strip) {
        const Box b = box_of(computed);
        float top = below_panel(b.across);
        // The panel is cleared first, then the popup from the position that results; the strip's
        // own height goes in because the popup blocks a vertical range and not just everything
        // above an edge.
        if (popup)
            top = clear::past(top, b.down.to - b.down.from, b.across, std::span(&*popup, 1));
        if (node.read().top != engine::ui::Val::Px(top))
            node->top = engine::ui::Val::Px(top);
    }
    // The top panel stands in the show overlay's 18 px padding: its margin is what it moves.
    for (auto [node, computed] : show_top) {
        // Takes the padding off again: a wanted top of 130 px becomes a margin of 112 px, and the
        // normal 18 px becomes 0.
        const float margin = below_panel(box_of(computed).across) - top_offset;
        if (node.read().margin.top != engine::ui::Val::Px(margin))
            node->margin.top = engine::ui::Val::Px(margin);
    }
}

}  // namespace kovali::vitals_hud
