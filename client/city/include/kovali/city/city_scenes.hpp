#pragma once
// The module scenes of the current plan: released when no longer needed, refused when they
// failed or are too large (one "CITY_ASSET_ERROR Detail unavailable: <path>" line on standard
// error), loaded nearest first with at most four loads in flight, stale loads included.

#include <cstddef>

#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/scene/scene.hpp>

#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/frame_queue.hpp"

namespace city_stream {

inline constexpr std::size_t max_scene_loads = 4;
inline constexpr std::size_t max_scene_entities = 32;

// Housekeeping and new loads; returns the loads in flight afterwards.
std::size_t keep_scenes_loading(CityStream& city, CityAssets& assets,
                                engine::asset::AssetServer& server,
                                const engine::asset::Assets<engine::scene::Scene>& store);

// Whether each of the plan's detail ids can be spawned now.
city_scheduler::AvailabilityMap scene_availability(
    const CityStream& city, const CityAssets& assets, const engine::asset::AssetServer& server,
    const engine::asset::Assets<engine::scene::Scene>& store);

}  // namespace city_stream
