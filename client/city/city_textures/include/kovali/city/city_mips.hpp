#pragma once
// City textures get their full mip chains as they load: the PNG files under the three city
// texture folders, each once while it stays loaded.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/world.hpp>
#include <engine/mesh/image.hpp>

namespace kovali::city_textures {

// A path (no source, no label) under "city/buildings/textures/", "city/parts/textures/" or
// "city/streetscape/textures/", ending in ".png", with no upper-case letter, no backslash and no
// empty, "." or ".." component.
bool is_city_texture_path(std::string_view path);

struct CityMipState {
    // Image asset index -> asset path: accepted, waiting for the image to be in the store.
    std::unordered_map<std::uint64_t, std::string> pending;
    // Processed (chain built, already had one, or refused); forgotten when the image is removed.
    std::unordered_set<std::uint64_t> handled;
    std::uint64_t events_read = 0;
};

// Each frame in PostUpdate, after the asset update has stored this frame's loads: queues the
// city textures among the new images, builds the chain of every queued image in the store, and
// logs each outcome. Every built chain raises one Modified event of the image, so the renderer
// uploads it again.
void build_city_mips(engine::ecs::World& world);

// The systems CityTextureMipPlugin adds, in every schedule it adds to; the app orders the set.
struct CityMipSet {};

class CityTextureMipPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::city_textures
