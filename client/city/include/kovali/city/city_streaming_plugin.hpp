#pragma once
// The city's streaming as an engine plugin: each frame the regional world's chunks are kept
// resident around the local player (world_chunks::update), then the city around them is
// planned, loaded and spawned (city_stream::update). Inserts the streaming's `CityAssets`.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>

namespace city_stream {

// The Update set of the streaming's chain.
struct CityStreamingSet {};

class CityStreamingPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace city_stream
