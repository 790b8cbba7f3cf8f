// The robbery offer and the fighter marks.
#include "kovali/shows/street_fight_visuals.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include <engine/mesh/shapes.hpp>

namespace kovali {

// The offer resource exists from the start, while the Marks kit arrives through setup's commands,
// which is why marks() takes it as optional. No order is declared between marks() and offer();
// they share no state that either one writes.
void StreetFightVisualsPlugin::build(engine::app::App& app) {
    namespace sf = street_fight_visuals;
    app.init_resource<FightOffer>();
    app.add_systems(engine::app::Startup,
                    engine::ecs::system<&sf::setup>().in_set<StreetFightVisualsSet>());
    app.add_systems(engine::app::Update,
                    engine::ecs::system<&sf::marks>().in_set<StreetFightVisualsSet>());
    app.add_systems(engine::app::Update,
                    engine::ecs::system<&sf::offer>().in_set<StreetFightVisualsSet>());
}

namespace street_fight_visuals {

namespace {

using engine::render::Visibility;

// Distance on the ground plane. Height is left out because robbable() limits it separately.
float horizontal(glm::vec3 a, glm::vec3 b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The job, mission and games gates of the offer.
bool may_rob(const WorldState& world, const MissionState& mission, const ArcadeState& arcade) {
    return mission.job && mission.job->status.job == "criminal" && world.world_ready &&
           !mission.view && !arcade.joined;
}

// The rotation turns a mark only about its own centre. Offsets between marks have to be worked
// into the translation beforehand, along facing.right and facing.depth.
Transform placed(const Facing& facing, glm::vec3 translation, glm::vec3 scale) {
    Transform t = Transform::from_translation(translation);
    t.rotation = facing.rotation;
    t.scale = scale;
    return t;
}

// The kinds in the order the spawn pass tries them.
constexpr std::array<Kind, 5> spawn_order{Kind::LampB, Kind::LampA, Kind::BarBack, Kind::HealthFill,
                                          Kind::ArrestFill};

bool is_lamp(Kind kind) {
    return kind == Kind::LampA || kind == Kind::LampB;
}

}  // namespace

// Picks the nearest candidate who is down, is not law and is within reach both in height and on
// the ground. With equal distances the earlier candidate wins; with none left the result is empty.
std::optional<std::string> robbable(glm::vec3 origin, std::span<const Candidate> candidates) {
    const Candidate* best = nullptr;
    float best_distance = 0.0F;
    for (const Candidate& c : candidates) {
        // The height test is negated so that a not-a-number position is rejected; the reach test
        // below is written that way for the same reason.
        if (c.animation != "Down" || c.law || !(std::fabs(c.position.y - origin.y) < rob_height_m))
            continue;
        const float distance = horizontal(origin, c.position);
        if (!(distance <= rob_reach_m))
            continue;
        // Qualifying distances are finite, so < is the total order here.
        if (best == nullptr || distance < best_distance) {
            best = &c;
            best_distance = distance;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return std::string(best->name);
}

void offer(ecs::ResMut<FightOffer> fight, ecs::Res<WorldState> world,
           ecs::Res<MissionState> mission, ecs::Res<ArcadeState> arcade, OfferPlayers players) {
    // Cleared first, so that each early return below leaves no offer standing from the frame
    // before.
    fight->name.reset();
    if (!may_rob(*world, *mission, *arcade) || !world->local_player)
        return;
    const std::uint32_t local = *world->local_player;
    std::optional<glm::vec3> origin;
    std::vector<Candidate> candidates;
    // The local player may come anywhere in the query, so the others are collected first and
    // measured once the origin is known.
    for (auto [player, transform, fighter] : players) {
        if (player.id == local) {
            // Only the first entry with the local id sets the origin, and no entry with that id
            // becomes a candidate.
            if (!origin)
                origin = transform.translation;
            continue;
        }
        // A player without a Fighter component counts as not being law.
        candidates.push_back({player.name, transform.translation, player.animation,
                              fighter != nullptr && fighter->law});
    }
    if (!origin)
        return;
    fight->name = robbable(*origin, candidates);
}

const MaterialHandle& Marks::paint(Paint paint) const {
    switch (paint) {
        case Paint::Red:
            return red;
        case Paint::Blue:
            return blue;
        case Paint::Dark:
            return dark;
        case Paint::Green:
            return green;
        case Paint::Rose:
            return rose;
        case Paint::Amber:
            return amber;
        case Paint::White:
            return white;
    }
    // Reached only by a value outside the enum.
    return dark;
}

engine::mesh::StandardMaterial paint_material(Paint paint) {
    struct Row {
        glm::vec4 base;  // sRGB
        // Passed to the material as it stands, while the base colour goes through srgb(). Values
        // above 1 are intended here.
        glm::vec3 emissive;
    };
    const Row row = [&]() -> Row {
        switch (paint) {
            case Paint::Red:
                return {{1.0F, 0.2F, 0.2F, 1.0F}, {6.0F, 0.3F, 0.3F}};
            case Paint::Blue:
                return {{0.25F, 0.45F, 1.0F, 1.0F}, {0.3F, 1.2F, 7.0F}};
            case Paint::Dark:
                return {{0.05F, 0.04F, 0.1F, 1.0F}, {0.0F, 0.0F, 0.0F}};
            case Paint::Green:
                return {{0.3F, 0.95F, 0.63F, 1.0F}, {0.4F, 2.4F, 1.2F}};
            case Paint::Rose:
                return {{1.0F, 0.3F, 0.38F, 1.0F}, {3.0F, 0.4F, 0.5F}};
            case Paint::Amber:
                return {{1.0F, 0.85F, 0.3F, 1.0F}, {3.0F, 2.2F, 0.4F}};
            case Paint::White:
                return {{1.0F, 1.0F, 1.0F, 1.0F}, {4.0F, 4.0F, 4.0F}};
        }
        return {};
    }();
    engine::mesh::StandardMaterial m;
    m.base_color = engine::mesh::srgb(row.base.r, row.base.g, row.base.b, row.base.a);
    m.emissive = row.emissive;
    m.unlit = true;
    m.perceptual_roughness = 0.5F;
    m.metallic = 0.0F;
    m.reflectance = 0.5F;
    m.cull_mode = engine::mesh::CullMode::Back;
    m.fog_enabled = true;
    return m;
}

Marks build_marks(MeshStore& meshes, MaterialStore& materials) {
    Marks kit;
    // place() treats a mark's scale as its full size in metres, so this cube has to measure one
    // unit along each edge. All marks share it and differ only in transform and material.
    kit.cube = meshes.add(engine::mesh::shapes::cuboid(glm::vec3(0.5F)));
    kit.red = materials.add(paint_material(Paint::Red));
    kit.blue = materials.add(paint_material(Paint::Blue));
    kit.dark = materials.add(paint_material(Paint::Dark));
    kit.green = materials.add(paint_material(Paint::Green));
    kit.rose = materials.add(paint_material(Paint::Rose));
    kit.amber = materials.add(paint_material(Paint::Amber));
    kit.white = materials.add(paint_material(Paint::White));
    return kit;
}

void setup(ecs::Commands commands, ecs::ResMut<MeshStore> meshes,
           ecs::ResMut<MaterialStore> materials) {
    commands.insert_resource(build_marks(*meshes, *materials));
}

// Turns the marks with the camera's heading and ignores its pitch, so they stay upright. Without a
// camera, or with a degenerate one, the default rotation of Facing is kept.
Facing facing(const std::optional<engine::transform::GlobalTransform>& camera) {
    Facing f;
    if (camera) {
        // The third matrix column is the camera's local z axis in the world; the camera looks
        // along its negative.
        const glm::vec3 z{camera->matrix()[2]};
        // Normalizing a zero vector would divide by zero and put not-a-numbers into every mark's
        // transform.
        if (glm::length(z) > 0.0F) {
            const glm::vec3 forward = -glm::normalize(z);
            // The yaw that turns +z onto the forward direction. A camera looking along +x gives a
            // quarter turn, with depth (1, 0, 0) and right (0, 0, -1).
            const float yaw = std::atan2(forward.x, forward.z);
            f.rotation = glm::quat(std::cos(yaw / 2.0F), 0.0F, std::sin(yaw / 2.0F), 0.0F);
        }
    }
    // Since the marks' +z points away from the viewer, this axis runs towards the left of the
    // picture. Changing its sign would swap the lamps and the end from which the bars empty.
    f.right = f.rotation * glm::vec3(1.0F, 0.0F, 0.0F);
    f.depth = f.rotation * glm::vec3(0.0F, 0.0F, 1.0F);
    return f;
}

FighterLook look(const Fighter& fighter, const Player& player, glm::vec3 feet,
                 std::optional<std::uint32_t> local) {
    FighterLook l;
    l.base = feet + glm::vec3(0.0F, mark_height_m, 0.0F);
    // No health bar over the local player.
    l.health = local && *local == player.id ? 1.0F : fighter.health;
    l.arrest = fighter.arrest;
    l.law = fighter.law;
    l.security = fighter.security;
    return l;
}

// True in the second half of each blink cycle: 2.25 cycles give false, 2.75 give true.
bool blink_phase(float elapsed_s) {
    const float x = blink_hz * elapsed_s;
    return x - std::trunc(x) >= 0.5F;
}

// Works out everything about one mark from its arguments alone, so both passes of marks() reach
// the same answer. Here shown decides whether the mark's entity exists at all, while visible only
// hides a lamp for its half of the blink.
Placement place(Kind kind, const FighterLook& f, const Facing& facing, bool blink) {
    const float s = f.health;
    // Negative health would otherwise push the fill past the end of the bar.
    const float n = std::max(0.0F, s);
    const float a = f.arrest;
    const glm::vec3 lamps = f.base + glm::vec3(0.0F, 0.16F, 0.0F);
    const glm::vec3 lamp_scale{0.17F, 0.08F, 0.08F};
    Placement p;
    switch (kind) {
        case Kind::LampA:
            p.shown = f.law;
            // The lamp centres lie 0.2 apart and each is 0.17 wide, which leaves a gap of 0.03
            // between them.
            p.transform = placed(facing, lamps - 0.1F * facing.right, lamp_scale);
            p.paint = f.security ? Paint::White : Paint::Blue;
            p.visible = blink;
            break;
        case Kind::LampB:
            p.shown = f.law;
            p.transform = placed(facing, lamps + 0.1F * facing.right, lamp_scale);
            p.paint = f.security ? Paint::Amber : Paint::Red;
            p.visible = !blink;
            break;
        case Kind::BarBack:
            p.shown = s < 0.999F;
            p.transform = placed(facing, f.base, {0.75F, 0.08F, 0.02F});
            p.paint = Paint::Dark;
            break;
        case Kind::HealthFill:
            p.shown = s < 0.999F;
            // Shifting by half of the lost width holds one end still. At health 0.4 the fill is
            // 0.28 wide and shifted by 0.21, so it spans 0.07 to 0.35 along facing.right; at full
            // health it would span -0.35 to 0.35. The step against depth brings it towards the
            // camera, in front of the dark back.
            p.transform =
                placed(facing, f.base + 0.35F * (1.0F - n) * facing.right - 0.02F * facing.depth,
                       {std::max(0.7F * n, 0.01F), 0.045F, 0.02F});
            // Both limits belong to the lower colour: 0.35 is rose, 0.5 is amber and anything
            // above is green.
            p.paint = s <= 0.35F ? Paint::Rose : (s <= 0.5F ? Paint::Amber : Paint::Green);
            break;
        case Kind::ArrestFill:
            p.shown = a > 0.0F;
            // The same sum as for health, 0.11 below the base. It has no dark back, and the least
            // width of 0.01 keeps a barely started arrest from vanishing.
            p.transform =
                placed(facing, f.base + 0.35F * (1.0F - a) * facing.right + glm::vec3(0, -0.11F, 0),
                       {std::max(0.7F * a, 0.01F), 0.05F, 0.02F});
            p.paint = Paint::Amber;
            break;
    }
    return p;
}

// The paint a new mark starts with, whatever the fighter's state. The first pass of marks() puts
// the right one on once the mark exists, for example white instead of blue on a security fighter's
// LampA.
Paint spawn_paint(Kind kind) {
    switch (kind) {
        case Kind::LampA:
            return Paint::Blue;
        case Kind::LampB:
            return Paint::Red;
        case Kind::BarBack:
            return Paint::Dark;
        case Kind::HealthFill:
            return Paint::Green;
        case Kind::ArrestFill:
            return Paint::Amber;
    }
    return Paint::Dark;
}

std::size_t MarkKeyHash::operator()(const MarkKey& key) const {
    // Multiplying by 8 frees three low bits, enough for the five kinds, so the marks of one owner
    // get different numbers.
    return std::hash<std::uint64_t>{}(key.owner.to_bits() * 8 +
                                      static_cast<std::uint64_t>(key.kind));
}

// Works in two passes. The first updates the marks already drawn, removes those no longer wanted
// and notes the rest in kept; the second spawns what is shown but not noted.
void marks(ecs::Commands commands, std::optional<ecs::Res<Marks>> kit,
           ecs::Res<engine::time::Time> time, Cameras cameras,
           std::optional<ecs::Res<WorldState>> world, Fighters fighters, MarkQuery drawn,
           ecs::Local<KeptMarks> scratch) {
    if (!kit)
        return;
    const Marks& assets = **kit;
    std::optional<engine::transform::GlobalTransform> camera;
    for (const engine::transform::GlobalTransform& global : cameras) {
        camera = global;
        break;
    }
    const Facing face = facing(camera);
    const bool blink = blink_phase(time->elapsed_secs());
    const std::optional<std::uint32_t> local = world ? (*world)->local_player : std::nullopt;

    auto& kept = scratch->kept;
    // The scratch set lives on between runs, so last frame's marks must be cleared out before this
    // frame's are noted.
    kept.clear();
    for (auto [entity, mark, transform, visibility, material] : drawn) {
        // The owner is gone, or no longer matches the fighter query, and its mark goes with it.
        const auto owner = fighters.get(mark.owner);
        if (!owner) {
            commands.entity(entity).despawn();
            continue;
        }
        const auto [owner_entity, feet, fighter, player] = *owner;
        const Placement p =
            place(mark.kind, look(fighter, player, feet.translation, local), face, blink);
        // Left out of kept, yet not spawned again below, because the second pass asks place() with
        // the same inputs.
        if (!p.shown) {
            commands.entity(entity).despawn();
            continue;
        }
        // Writes only on a difference, so a mark that stands still is not flagged as changed.
        transform.set_if_neq(p.transform);
        const Visibility wanted =
            is_lamp(mark.kind) && !p.visible ? Visibility::Hidden : Visibility::Inherited;
        visibility.set_if_neq(wanted);
        // The dark back and the arrest fill have a single paint, the one they were spawned with.
        if (is_lamp(mark.kind) || mark.kind == Kind::HealthFill) {
            const MaterialHandle& paint = assets.paint(p.paint);
            // Compared through read() first, so that the component is opened for writing only when
            // the paint really differs.
            if (material.read().material != paint)
                material->material = paint;
        }
        kept.insert({mark.owner, mark.kind});
    }

    for (auto [entity, feet, fighter, player] : fighters) {
        const FighterLook l = look(fighter, player, feet.translation, local);
        for (const Kind kind : spawn_order) {
            if (kept.contains({entity, kind}))
                continue;
            // Lamps are spawned as a pair, and only when neither was drawn. Nothing is added to
            // kept in this pass, so spawning LampB does not stop LampA from following it.
            if (is_lamp(kind) &&
                (kept.contains({entity, Kind::LampA}) || kept.contains({entity, Kind::LampB})))
                continue;
            const Placement p = place(kind, l, face, blink);
            if (!p.shown)
                continue;
            // Both lamps start visible; the blink takes hold when the first pass meets them in a
            // later run.
            commands.spawn(Mark{entity, kind}, engine::mesh::Mesh3d{assets.cube},
                           engine::mesh::MeshMaterial3d{assets.paint(spawn_paint(kind))},
                           p.transform, Visibility::Inherited, engine::render::NotShadowCaster{});
        }
    }
}

}  // namespace street_fight_visuals

}  // namespace kovali
