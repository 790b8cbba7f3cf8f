/*
 * Registers the vehicle systems as one ordered chain in VehicleMotionSet: sync mirrors the
 * snapshot before animate poses the cars, and both audio systems follow, measuring distances from
 * this frame's car positions.
 */
#include "kovali/vehicles/vehicles_plugin.hpp"

#include <engine/ecs/schedule.hpp>

#include "kovali/vehicles/vehicle_audio.hpp"
#include "kovali/vehicles/vehicles_systems.hpp"

namespace kovali {

void VehiclesPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    app.add_systems(
        engine::app::Update,
        ecs::chain(ecs::system<&vehicles::sync>(), ecs::system<&vehicles::prepare>(),
                   ecs::system<&vehicles::animate>(), ecs::system<&vehicle_audio::update>(),
                   ecs::system<&vehicle_audio::air_update>())
            .in_set<VehicleMotionSet>());
}

}  // namespace kovali
