/*
 * Registers the shared asset cache and chains three systems in Update, so that chunk residency
 * runs before the city stream and the settle report runs after both.
 */
#include "kovali/city/city_streaming_plugin.hpp"

#include <engine/ecs/schedule.hpp>

#include "kovali/city/chunk_residency.hpp"
#include "kovali/city/city_streaming.hpp"

namespace city_stream {

void CityStreamingPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    app.init_resource<CityAssets>();
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&world_chunks::update>(), ecs::system<&update>(),
                               ecs::system<&world_chunks::report_settle>())
                        .in_set<CityStreamingSet>());
}

}  // namespace city_stream
