/*
 * Keeps the round map current on each run: it picks the centre, eases the range towards its target
 * and builds one View from them, which then places the dots, sites, goal, north letter and arrow.
 * The ground picture is costlier and is redrawn only when needs_rebuild says that it has drifted
 * too far from that View. The range and the key of the last redraw live in HudState between runs.
 * The nodes themselves come from setup in hud_layout.cpp and are matched by index.
 */
#include "kovali/hud/hud_minimap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "kovali/hud/map_view.hpp"

namespace kovali::game_hud {

namespace ui = engine::ui;
using engine::transform::Transform;
using ui::Val;

namespace {

constexpr std::uint32_t picture_side = 176;
// Half of picture_side; the two must change together.
constexpr float half_side = 88.0F;
constexpr float dot_limit = 0.93F;
constexpr float mark_limit = 0.9F;
constexpr float north_limit = 0.86F;
constexpr float height_window = 40.0F;
constexpr float footprint_reach = 1.45F;
// Seen from the map centre, the floor lies this far below.
constexpr float eye_height = 0.85F;

// One marker waiting for a dot node; its position in the list decides which node it gets.
struct DotEntry {
    hud_model::Marker marker;
    ui::Color colour;
    float size = 0.0F;
};

constexpr ui::Color crew_colour = ui::Color::srgb(1.0F, 0.34F, 0.72F, 1.0F);
constexpr ui::Color player_colour = ui::Color::srgb(0.97F, 0.98F, 1.0F, 1.0F);
constexpr ui::Color car_colour = ui::Color::srgb(0.45F, 0.72F, 1.0F, 1.0F);
constexpr ui::Color pad_colour = ui::Color::srgb(0.24F, 0.94F, 1.0F, 1.0F);
constexpr ui::Color taxi_colour = ui::Color::srgb(0.7F, 1.0F, 0.95F, 1.0F);
constexpr ui::Color ride_colour = ui::Color::srgb(1.0F, 0.87F, 0.3F, 1.0F);

// Moves a node of side `size` so that its centre lies on the marker; writes only changes.
void place(ecs::Mut<ui::Node>& node, hud_model::Marker at, float size, bool resize) {
    // Marker coordinates run from -1 to 1 across the map with y upwards, while top grows
    // downwards, hence the minus sign. A 6 px dot at (0.5, 0.5) gets left 88 + 44 - 3 = 129 and
    // top 88 - 44 - 3 = 41.
    const Val left = Val::Px(half_side + half_side * at.x - size / 2.0F);
    const Val top = Val::Px(half_side - half_side * at.y - size / 2.0F);
    const ui::Node& now = node.read();
    const bool moved = now.left != left || now.top != top;
    const bool sized = resize && (now.width != Val::Px(size) || now.height != Val::Px(size));
    if (!moved && !sized)
        return;
    // Mutable access is taken only after the early return, so a node that stays put is merely
    // read.
    ui::Node& next = *node;
    next.left = left;
    next.top = top;
    if (resize) {
        next.width = Val::Px(size);
        next.height = Val::Px(size);
    }
}

void show(ecs::Mut<ui::UiVisibility>& visibility, ui::Visibility wanted) {
    if (visibility.read().value != wanted)
        visibility->value = wanted;
}

bool finite(glm::vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The camera's forward on the ground, (0, -1) without a camera.
glm::vec2 camera_forward(MapCameras& cameras) {
    // Returns in the first pass, so the first camera found decides.
    for (auto [camera, global] : cameras) {
        (void)camera;
        // The third column is the camera's local z axis, which points backwards. The ground part
        // is not renormalised: it shortens as the camera tilts and is zero when it looks straight
        // down.
        const glm::vec3 back = glm::vec3(global.matrix()[2]);
        const float length = glm::length(back);
        const glm::vec3 forward = -back / length;
        return {forward.x, forward.z};
    }
    return {0.0F, -1.0F};
}

// `forward` as a unit ground vector, or (0, 0) when that cannot be had.
glm::vec2 ground_unit(glm::vec2 forward) {
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    if (length == 0.0F)
        return {0.0F, 0.0F};
    const glm::vec2 unit = forward / length;
    // A NaN passes the zero test above and is caught here.
    return finite(unit) ? unit : glm::vec2{0.0F, 0.0F};
}

bool needs_rebuild(const std::optional<MapKey>& key, std::uint64_t generation, double t,
                   glm::vec3 centre, glm::vec2 unit, float range) {
    // A new city generation redraws at once, so this test must come before the 0.1 s limit, which
    // holds back all the other reasons.
    if (!key || key->city_generation != generation)
        return true;
    if (t - key->built_at < 0.1)
        return false;
    const float moved = std::hypot(centre.x - key->center_x, centre.z - key->center_z);
    // Both vectors have unit length, so this is the cosine of the turn since the last redraw;
    // 0.9995 is about 1.8 degrees. A zero vector gives 0 and so asks for a redraw whenever the
    // time limit allows. The 4 s refresh picks up changes the key does not record, such as
    // different stage solids.
    const float facing = key->forward_x * unit.x + key->forward_z * unit.y;
    return moved > 0.8F || facing < 0.9995F || t - key->built_at > 4.0 ||
           std::abs(key->range - range) > 1.5F;
}

// Chooses the single goal to mark, if there is one. On a stage only the local player's own pawn
// counts, its goal being relative to the show's origin; otherwise a job target goes before an
// arcade venue. stage_mode may be true only while mission.view is set, since it is dereferenced
// unchecked.
std::optional<glm::vec2> objective(const WorldState& world, const MissionState& mission,
                                   const ArcadeState& arcade, bool stage_mode) {
    if (stage_mode) {
        const auto& show = mission.view->show;
        for (const auto& pawn : show.pawns) {
            if (!world.local_player || pawn.id != *world.local_player)
                continue;
            if (!pawn.goal)
                return std::nullopt;
            return glm::vec2{pawn.goal->x + show.origin.x, pawn.goal->z + show.origin.z};
        }
        return std::nullopt;
    }
    if (const std::optional<glm::vec3> job = mission.job_target())
        return glm::vec2{job->x, job->z};
    if (arcade.venue && (arcade.venue->enabled || arcade.venue->scheduled) && arcade.venue->start &&
        !arcade.joined)
        return glm::vec2{arcade.venue->start->center_x, arcade.venue->start->center_z};
    return std::nullopt;
}

}  // namespace

float minimap_target_range(std::optional<float> car_speed) {
    if (!car_speed)
        return minimap_foot_range;
    // Metres per second become km/h, and each km/h adds 1.3 to the range: 10 m/s adds 46.8, up to
    // the maximum. Reversing counts like driving forwards.
    const float target =
        std::min(minimap_foot_range + std::abs(*car_speed) * 3.6F * 1.3F, minimap_max_range);
    // std::min lets a NaN in its first argument through, so a bad speed falls back to the range on
    // foot.
    return std::isfinite(target) ? target : minimap_foot_range;
}

void minimap(ecs::Res<engine::time::RealTime> clock, ecs::Res<WorldState> world,
             ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
             std::optional<ecs::Res<city_stream::CityStream>> city,
             std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<ShowStage>> stage,
             std::optional<ecs::Res<MapImage>> map_image, ecs::ResMut<HudState> hud,
             ecs::ResMut<ui::UiImages> images, ecs::Query<const Player&, const Transform&> players,
             ecs::Query<const Car&, const Transform&> cars, MapCameras cameras, MapDots dots,
             MapSites sites, MapVenue venue, MapNorth north, MapArrow arrows) {
    if (!map_image || !world->world_ready || !world->local_player)
        return;
    const std::uint32_t me = *world->local_player;
    const Transform* own = nullptr;
    for (auto [player, transform] : players)
        if (player.id == me) {
            own = &transform;
            break;
        }
    if (own == nullptr)
        return;

    // The centre: the car the player drives, else the player.
    std::optional<std::uint32_t> driving;
    // If the driven car is not among the queried cars, the map stays on the player with the range
    // on foot.
    const Transform* centre_entity = own;
    std::optional<float> car_speed;
    if (vehicles && (**vehicles).driving) {
        for (auto [car, transform] : cars)
            if (car.id == *(**vehicles).driving) {
                driving = car.id;
                centre_entity = &transform;
                car_speed = car.state.speed_mps;
                break;
            }
    }
    const float target = minimap_target_range(car_speed);
    const glm::vec3 c = centre_entity->translation;
    // Entities face along their local +z, whereas the camera looks along -z.
    const glm::vec3 heading3 = centre_entity->rotation * glm::vec3(0.0F, 0.0F, 1.0F);

    const glm::vec2 forward = camera_forward(cameras);
    const glm::vec2 unit = ground_unit(forward);

    HudState& state = *hud;
    // Written as a negation so that NaN is reset along with zero and negative values.
    if (!(state.map_range > 0.0F) || !std::isfinite(state.map_range))
        state.map_range = minimap_foot_range;
    // Covers a share of the remaining gap that grows with frame time: 0.1 s gives 0.15, so a range
    // of 40 with target 100 becomes 49. The cap at 1 keeps a long frame from overshooting.
    const float step = std::min(clock->delta_secs() * 1.5F, 1.0F);
    state.map_range += step * (target - state.map_range);
    if (!std::isfinite(state.map_range))
        state.map_range = minimap_foot_range;
    const hud_model::View view{c.x, c.z, forward.x, forward.y, state.map_range};

    const MissionState& mission = *missions;
    const bool stage_mode = mission.view && !mission.view->city;

    const double t = clock->elapsed_secs_f64();
    const std::uint64_t generation = city ? (**city).generation : 0;
    if (needs_rebuild(state.map_key, generation, t, c, unit, state.map_range)) {
        std::vector<hud_model::Footprint> shapes;
        if (stage_mode) {
            if (stage)
                for (const SolidBox& box : (**stage).solids)
                    if (auto shape = hud_model::stage_box_footprint(box.center, box.half_size,
                                                                    c.y - eye_height))
                        shapes.push_back(*shape);
        } else if (city) {
            shapes = (**city).footprints(c, state.map_range * footprint_reach);
        }
        const ui::UiImageId id = (**map_image).id;
        if (images.read().get(id) != nullptr)
            (void)images->write(id, {picture_side, picture_side},
                                hud_model::rasterize(picture_side, view, shapes));
        // Recorded whether or not the picture was written, so the next attempt waits for
        // needs_rebuild again.
        state.map_key = MapKey{c.x, c.z, unit.x, unit.y, generation, t, state.map_range};
    }

    // The dots, in order of importance; only the first 28 find a node.
    std::vector<DotEntry> list;
    // Drops markers that fall beyond the rim unless even_clamped is set, as it is for the waiting
    // ride, which stays visible at the edge.
    const auto add = [&](glm::vec2 at, ui::Color colour, float size, bool even_clamped) {
        const hud_model::Marker m = view.marker(at, dot_limit);
        if (!m.clamped || even_clamped)
            list.push_back({m, colour, size});
    };
    for (auto [player, transform] : players) {
        // The negated comparison also skips a player whose height is NaN. Pads, taxis and the ride
        // have no height test.
        if (player.id == me || !(std::abs(transform.translation.y - c.y) <= height_window))
            continue;
        const bool crew = std::ranges::find(mission.crew, player.id) != mission.crew.end();
        add({transform.translation.x, transform.translation.z}, crew ? crew_colour : player_colour,
            crew ? 8.0F : 6.0F, false);
    }
    for (auto [car, transform] : cars) {
        if ((driving && car.id == *driving) ||
            !(std::abs(transform.translation.y - c.y) <= height_window))
            continue;
        add({transform.translation.x, transform.translation.z}, car_colour, 7.0F, false);
    }
    for (const protocol::AirPad& pad : mission.air_pads)
        add({pad.x, pad.z}, pad_colour, 9.0F, false);
    for (const protocol::EntityState& entity : world->vehicles)
        if (entity.render && entity.render->asset_id == "vehicles/airtaxi.glb" && entity.transform)
            add({entity.transform->x, entity.transform->z}, taxi_colour, 6.0F, false);
    if (mission.air && !mission.air->aboard)
        add({mission.air->x, mission.air->z}, ride_colour, 9.0F, true);

    for (auto [dot, node, background, visibility] : dots) {
        if (dot.index >= list.size()) {
            show(visibility, ui::Visibility::hidden);
            continue;
        }
        const DotEntry& entry = list[dot.index];
        place(node, entry.marker, entry.size, true);
        if (background.read().color != entry.colour)
            background->color = entry.colour;
        // Inherited rather than visible, so the dot still disappears when the whole minimap frame
        // is hidden.
        show(visibility, ui::Visibility::inherited);
    }

    for (auto [mark, node, visibility] : sites) {
        // Marks without a matching site are hidden, and all of them are while a mission view is
        // present.
        if (mark.index >= mission.sites.size() || mission.view) {
            show(visibility, ui::Visibility::hidden);
            continue;
        }
        const glm::vec3 door = mission.sites[mark.index].door;
        place(node, view.marker({door.x, door.z}, mark_limit), 11.0F, false);
        show(visibility, ui::Visibility::inherited);
    }

    const std::optional<glm::vec2> goal = objective(*world, *missions, *arcade, stage_mode);
    for (auto [node, visibility] : venue) {
        if (!goal) {
            show(visibility, ui::Visibility::hidden);
            continue;
        }
        place(node, view.marker(*goal, mark_limit), 12.0F, false);
        show(visibility, ui::Visibility::inherited);
    }

    // A point far out along +z stands for north, which keeps the letter near the rim.
    const hud_model::Marker up_north = view.marker({c.x, c.z + 10000.0F}, north_limit);
    for (auto node : north)
        place(node, up_north, 11.0F, false);

    // The arrow shows where the car or player faces relative to the view, not relative to north.
    const float turn = view.bearing({heading3.x, heading3.z});
    for (auto rotation : arrows)
        if (rotation.read().radians != turn)
            rotation->radians = turn;
}

}  // namespace kovali::game_hud
