#pragma once
// Valid base documents built in code, their JSON forms, and a generated 3 x 3 atlas whose
// chunk bodies, byte counts and digests are computed here.
#include <map>
#include <string>

#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "kovali/world_contract/presentation.hpp"
#include "kovali/world_contract/vehicles.hpp"
#include "kovali/world_contract/world_chunk.hpp"

namespace fixtures {

using namespace kovali::world_contract;

// "road-a" (one flat collider), "tower-a" (two colliders), "lamp" (none).
AssetCatalog catalog();
// Ground half-size 500, spawn [0, 1, 0], three placements.
CityManifest manifest();
// Matches catalog() and manifest().
presentation::CityPresentation presentation();
vehicles::VehicleCatalog vehicles();

std::string to_json(const AssetCatalog& c);
std::string to_json(const CityManifest& m);
std::string to_json(const presentation::CityPresentation& p);
std::string to_json(const regions::WorldAtlas& a);
std::string to_json(const regions::WorldChunk& c);
std::string to_json(const vehicles::VehicleCatalog& v);

// A world of 3 x 3 chunks over [0, 768] on X and Z. Chunk c_0_0 holds a road placed at x 254
// whose collider reaches into c_1_0, which lists c_0_0 as a dependency.
struct GeneratedAtlas {
    regions::WorldAtlas atlas;
    std::map<std::string, regions::WorldChunk> chunks;  // by id
    std::map<std::string, std::string> bodies;          // by id
};
GeneratedAtlas atlas_3x3();

// Rewrites a chunk's body and its descriptor's byte count and digest after a change.
void reseal(GeneratedAtlas& world, const std::string& id);

}  // namespace fixtures
