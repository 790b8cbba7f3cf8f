// Role badges 2 m above the players whose role or load matters, and the local player's gold goal
// marker, kept by key under their round and city installation.
#include <cmath>

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/name.hpp>

#include "kovali/shows/arena_visuals.hpp"

namespace kovali::arena_visuals {

namespace {

// Cannot equal a role badge's key, which starts with "actor-", so the local player can have a role
// badge and a goal marker at once.
const std::string local_goal_key = "local-goal";

// A goal passes only if all three coordinates are finite and strictly inside max_centre; a
// coordinate equal to the limit is turned away.
bool goal_within(const kovali_gameplay::Vec3& goal) {
    for (const float c : {goal.x, goal.y, goal.z}) {
        if (!std::isfinite(c) || !(std::fabs(c) < max_centre))
            return false;
    }
    return true;
}

// Scans the mirrored players. An agent whose player is not among them has no position, so it gets
// no badge this frame and a badge it had is despawned.
std::optional<glm::vec3> player_at(BadgePlayers& players, std::uint32_t id) {
    for (auto [player, transform] : players) {
        if (player.id == id)
            return transform.translation;
    }
    return std::nullopt;
}

// A key wanted twice keeps its first place in the order and takes the later style and position.
// The order holds each key once, so the spawning pass makes one entity per key.
void want(BadgeScratch& scratch, const std::string& key, BadgeStyle style, glm::vec3 position) {
    auto [it, inserted] =
        scratch.wanted.insert_or_assign(key, BadgeScratch::Wanted{style, position, false});
    if (inserted)
        scratch.order.push_back(key);
}

void collect(const WorldState& world, const ArcadeState& arcade, BadgePlayers& players,
             BadgeScratch& scratch) {
    const ArenaView* arena = open_view(world, arcade);
    if (arena == nullptr)
        return;
    // Dereferenced unchecked: this relies on open_view giving null whenever the arcade has no
    // view.
    const kovali_gameplay::GameView& view = *arcade.view;
    const std::size_t n = std::min(arena->agents.size(), max_agents);
    for (std::size_t i = 0; i < n; ++i) {
        const ArenaAgent& agent = arena->agents[i];
        if (const std::optional<BadgeStyle> badge = badge_style(agent, view.game_id)) {
            if (const std::optional<glm::vec3> at = player_at(players, agent.player_id))
                want(scratch, fmt::format("actor-{}", agent.player_id), *badge,
                     *at + glm::vec3(0.0F, badge_height, 0.0F));
        }
        // The marker stands at the goal itself, not raised by badge_height, and belongs to the
        // joined local player alone. Crown chase and shows have none.
        const bool local = world.local_player && *world.local_player == agent.player_id;
        if (arcade.joined && local && view.game_id != "crown_chase" && !view.show && agent.goal &&
            goal_within(*agent.goal))
            want(scratch, local_goal_key, BadgeStyle::Goal,
                 {agent.goal->x, agent.goal->y, agent.goal->z});
    }
}

void part(ecs::EntityCommands& parent, const MeshHandle& mesh, const MaterialHandle& material,
          glm::vec3 translation, glm::quat rotation, glm::vec3 scale) {
    Transform t = Transform::from_translation(translation);
    t.rotation = rotation;
    t.scale = scale;
    parent.spawn_child(engine::mesh::Mesh3d{mesh}, engine::mesh::MeshMaterial3d{material}, t,
                       engine::render::NotShadowCaster{}, engine::render::NotShadowReceiver{});
}

}  // namespace

// Carrying is tested before the role, so an "it" who carries in hot_potato shows Charge, not It. A
// holder in king_of_roof shows Crown only with empty hands; carrying there gives Carried.
std::optional<BadgeStyle> badge_style(const ArenaAgent& agent, std::string_view game_id) {
    if (agent.carrying) {
        if (game_id == "hot_potato")
            return BadgeStyle::Charge;
        if (game_id == "crown_chase")
            return BadgeStyle::Crown;
        return BadgeStyle::Carried;
    }
    if (agent.role == "it")
        return BadgeStyle::It;
    if (agent.role == "holder" && game_id == "king_of_roof")
        return BadgeStyle::Crown;
    return std::nullopt;
}

// The parts are spawned as children placed relative to the badge entity. Moving the badge
// therefore moves them all, and a change of style can clear them as descendants without touching
// the badge itself.
void badge_parts(ecs::EntityCommands& parent, BadgeStyle style, const ArenaAssets& assets) {
    const glm::quat none{1.0F, 0.0F, 0.0F, 0.0F};
    // glm takes w first: -0.4 rad about +z, and +90 degrees about +x.
    const glm::quat fuse_lean{0.980067F, 0.0F, 0.0F, -0.198669F};
    const glm::quat upright{0.7071068F, 0.7071068F, 0.0F, 0.0F};
    const auto glow = [&](std::size_t index) -> const MaterialHandle& {
        return assets.material(index, Variant::Glowing);
    };
    switch (style) {
        case BadgeStyle::Crown:
            part(parent, assets.crown, glow(gold), {0, 0, 0}, none, glm::vec3(0.42F));
            return;
        case BadgeStyle::Charge:
            part(parent, assets.sphere, glow(red), {0, 0, 0}, none, glm::vec3(0.3F));
            part(parent, assets.cube, glow(gold), {0.08F, 0.33F, 0.0F}, fuse_lean,
                 {0.055F, 0.2F, 0.055F});
            return;
        case BadgeStyle::Carried:
            part(parent, assets.gem, glow(azure), {0, 0, 0}, none, {0.24F, 0.42F, 0.24F});
            return;
        case BadgeStyle::It:
            part(parent, assets.ring, glow(pink), {0, 0, 0}, upright, glm::vec3(0.38F));
            part(parent, assets.cube, glow(pink), {0, 0, 0}, none, {0.08F, 0.38F, 0.08F});
            return;
        case BadgeStyle::Goal:
            part(parent, assets.ring, glow(gold), {0, 0, 0}, none, {0.55F, 0.5F, 0.55F});
            part(parent, assets.gem, glow(gold), {0.0F, 0.9F, 0.0F}, none, {0.16F, 0.3F, 0.16F});
            part(parent, assets.cube, glow(gold), {0.0F, 0.45F, 0.0F}, none,
                 {0.035F, 0.65F, 0.035F});
            return;
    }
}

void update_badges(ecs::Commands commands, ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade,
                   ecs::Res<city_stream::CityStream> city, ecs::Res<ArenaAssets> assets,
                   BadgePlayers players, BadgeQuery badges, ecs::Local<BadgeScratch> scratch) {
    scratch->wanted.clear();
    scratch->order.clear();
    collect(*world, *arcade, players, *scratch);
    const std::string& round = arcade->round.round_id;
    const std::uint64_t generation = city->generation;

    // First pass: existing badges are updated or despawned. One from another round or city
    // installation goes even if its key is still wanted; its entry stays unseen, so the second
    // pass spawns a fresh one in the same run.
    for (auto [entity, badge, transform] : badges) {
        const auto it = scratch->wanted.find(badge.read().key);
        if (it == scratch->wanted.end() || badge.read().round != round ||
            badge.read().generation != generation) {
            commands.entity(entity).despawn_recursive();
            continue;
        }
        BadgeScratch::Wanted& wanted = it->second;
        // Compared through read() first, so a badge that stands still is not written to.
        if (transform.read().translation != wanted.position)
            transform->translation = wanted.position;
        if (badge.read().style != wanted.style) {
            badge->style = wanted.style;
            ecs::EntityCommands parent = commands.entity(entity);
            // The old parts must go before the new ones are added, or both styles would show on
            // one badge.
            parent.despawn_descendants();
            badge_parts(parent, wanted.style, *assets);
        }
        wanted.seen = true;
    }

    // Second pass: whatever no existing badge claimed is spawned, in the order the agents were
    // listed.
    for (const std::string& key : scratch->order) {
        const BadgeScratch::Wanted& wanted = scratch->wanted.at(key);
        if (wanted.seen)
            continue;
        ecs::EntityCommands parent = commands.spawn(
            ArenaBadge{key, round, generation, wanted.style},
            engine::ecs::Name(fmt::format("Server game role / objective · {}", key)),
            Transform::from_translation(wanted.position), engine::render::Visibility::Inherited);
        badge_parts(parent, wanted.style, *assets);
    }
}

}  // namespace kovali::arena_visuals
