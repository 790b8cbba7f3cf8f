// The car catalogue and the mirror of the snapshot's cars: one car entity per server car with a
// catalogued model and a usable pose, spawned when it arrives and despawned when it leaves.
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include <engine/log/log.hpp>
#include <engine/render/visibility.hpp>
#include <engine/scene/scene_spawner.hpp>

#include "kovali/kernel/assets_io.hpp"
#include "kovali/kernel/core.hpp"
#include "kovali/kernel/fatal.hpp"
#include "kovali/vehicles/vehicles_systems.hpp"

namespace kovali::vehicles {

namespace ecs = engine::ecs;

// Turns a server transform into a playback pose stamped with `at`, or nothing when a component is
// not finite or the rotation is too short to normalise. A quaternion of length 0.5 (squared 0.25)
// is scaled to unit length; one of length 0.3 (squared 0.09) is refused.
std::optional<interpolation::Pose> snapshot_pose(const protocol::entity_state::Transform& t,
                                                 double at) {
    const bool finite = std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z) &&
                        std::isfinite(t.rx) && std::isfinite(t.ry) && std::isfinite(t.rz) &&
                        std::isfinite(t.rw);
    const float length2 = t.rx * t.rx + t.ry * t.ry + t.rz * t.rz + t.rw * t.rw;
    if (!finite || !(length2 >= 0.1F))
        return std::nullopt;
    const float length = std::sqrt(length2);
    interpolation::Pose pose;
    // glm takes `w` first, unlike the order of the fields in the message.
    pose.rotation = glm::quat(t.rw / length, t.rx / length, t.ry / length, t.rz / length);
    pose.at = at;
    pose.position = {t.x, t.y, t.z};
    return pose;
}

// Gives a new car its place until animate overwrites it with a pose from the playback.
engine::transform::Transform placed_at(const protocol::entity_state::Transform& t) {
    engine::transform::Transform placed;
    placed.translation = {t.x, t.y, t.z};
    placed.rotation = glm::quat(t.rw, t.rx, t.ry, t.rz);
    return placed;
}

// Removes both the entity and its map entry for each id missing from `seen`, so `seen` must be
// complete before the call. `erase` returns the next valid iterator, which is why only the kept
// branch advances by hand.
void despawn_unseen(ecs::Commands& commands,
                    std::unordered_map<std::uint32_t, ecs::Entity>& mirrored,
                    const std::unordered_set<std::uint32_t>& seen) {
    for (auto it = mirrored.begin(); it != mirrored.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        commands.entity(it->second).despawn_recursive();
        it = mirrored.erase(it);
    }
}

// Has three outcomes: nothing when there is no catalogue file, an error when it cannot be read,
// parsed or validated, and otherwise the specs.
std::optional<std::expected<Specs, std::string>> load_catalog(const std::filesystem::path& root) {
    if (!assets_io::exists(root, catalog_path))
        return std::nullopt;
    const auto bytes = assets_io::read(root, catalog_path);
    if (!bytes)
        return std::unexpected(bytes.error().message());
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto catalog = world_contract::vehicles::VehicleCatalog::read(text);
    if (!catalog)
        return std::unexpected(catalog.error());
    if (auto valid = catalog->validate(); !valid)
        return std::unexpected(valid.error());
    Specs specs;
    // Keys have the form of the snapshot's `asset_id`, which is how sync finds a model. If two
    // entries name the same `glb`, the later one wins.
    for (VehicleSpec& spec : catalog->vehicles)
        specs.insert_or_assign("vehicles/" + spec.glb, std::move(spec));
    return specs;
}

// A missing asset root is fatal, but a missing or faulty catalogue only leaves the specs empty,
// and sync then spawns no cars.
void setup(ecs::ResMut<Vehicles> vehicles, ecs::Res<Settings> settings) {
    const auto root = core::current_asset_root(settings->config.assets);
    if (!root)
        crash_handling::fatal(root.error());
    auto loaded = load_catalog(*root);
    if (!loaded)
        return;
    if (!*loaded) {
        engine::log::error("kovali::vehicles", "Vehicle catalog: {}", loaded->error());
        return;
    }
    vehicles->specs = std::move(**loaded);
    std::printf("VEHICLE_LIBRARY variants=%zu\n", vehicles->specs.size());
    std::fflush(stdout);
}

void sync(ecs::Commands commands, ecs::Res<WorldState> world, ecs::Res<engine::time::Time> clock,
          ecs::ResMut<engine::asset::AssetServer> server, ecs::ResMut<Vehicles> vehicles_res,
          ecs::Query<Car&> cars) {
    // `read` looks at the revision without taking mutable access, so the resource is not marked as
    // changed in frames that bring no new snapshot. While the world is not ready the pass runs
    // every frame.
    if (world->snapshot_count == vehicles_res.read().revision && world->world_ready)
        return;
    Vehicles& vehicles = *vehicles_res;
    vehicles.revision = world->snapshot_count;
    // Each pose carries two times: `at` in server time, from ticks at 60 per second (tick 600 is
    // 10 s), and `now` for its local arrival. Without a server tick the local clock serves for
    // both.
    const double now = clock->elapsed_secs_f64();
    const double at =
        world->last_server_tick != 0 ? static_cast<double>(world->last_server_tick) / 60.0 : now;

    std::unordered_set<std::uint32_t> seen;
    for (const protocol::EntityState& entity : world->vehicles) {
        // Whatever is skipped here or in the checks below stays out of `seen`, so a car mirrored
        // earlier is despawned at the end of this pass.
        if (!entity.transform || !entity.render || !entity.vehicle || vehicles.specs.empty())
            continue;
        const auto spec = vehicles.specs.find(entity.render->asset_id);
        if (spec == vehicles.specs.end())
            continue;
        const auto pose = snapshot_pose(*entity.transform, at);
        if (!pose)
            continue;
        seen.insert(entity.id);
        // A known car only gets a new pose and state; its spec and scene stay as they were at
        // spawning.
        if (const auto known = vehicles.cars.find(entity.id); known != vehicles.cars.end()) {
            // A car entity that lost its component is left as it is.
            if (auto car = cars.get(known->second)) {
                // The pose goes to the playback, not to the transform, which animate sets from
                // delayed samples.
                car->playback.observe(*pose, now);
                car->state = *entity.vehicle;
            }
            continue;
        }
        Car car;
        car.playback.observe(*pose, now);
        car.spec = spec->second;
        car.state = *entity.vehicle;
        car.id = entity.id;
        const engine::transform::Transform placed = placed_at(*entity.transform);
        auto scene = server->load<engine::scene::Scene>(entity.render->asset_id + "#Scene0");
        const ecs::Entity spawned =
            commands
                .spawn(std::move(car), placed, engine::render::Visibility::Inherited,
                       engine::scene::SceneRoot{std::move(scene)})
                .id();
        // Recorded at once, so the next snapshot updates this car instead of spawning a second
        // one.
        vehicles.cars.emplace(entity.id, spawned);
        std::printf("VEHICLE_READY id=%u name=%s\n", entity.id, entity.name.c_str());
    }
    std::fflush(stdout);
    despawn_unseen(commands, vehicles.cars, seen);
}

}  // namespace kovali::vehicles
