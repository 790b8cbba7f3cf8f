/*
 * Holds the assets that city pieces share: scene handles for one install generation, and a capped
 * set of plain materials looked up by colour key.
 */
#include "kovali/city/city_assets.hpp"

#include <limits>

#include "kovali/city/proxy_boxes.hpp"

namespace city_stream {

namespace {

constexpr float plain_roughness = 0.75f;

// Squared distance between two keys, enough for ranking; channels of 0 and 255 alone differ by
// 65025.
int distance2(const ColorKey& a, const ColorKey& b) {
    int sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int d = int{a[i]} - int{b[i]};
        sum += d * d;
    }
    return sum;
}

}  // namespace

// Does nothing for the generation already held. Otherwise the old handles move to stale_loads
// instead of being dropped, so they stay held until that list is emptied.
void CityAssets::follow(std::uint64_t install_generation) {
    if (install_generation == generation) {
        return;
    }
    generation = install_generation;
    for (auto& [id, handle] : scenes) {
        stale_loads.push_back(std::move(handle));
    }
    scenes.clear();
}

MaterialHandle CityAssets::material(engine::asset::Assets<engine::mesh::StandardMaterial>& store,
                                    glm::vec3 color) {
    const ColorKey key = color_key(color);
    if (auto found = materials.find(key); found != materials.end()) {
        return found->second;
    }
    // The first colour to reach a key sets the material's exact colour, and later colours with
    // that key share it.
    if (materials.size() < max_plain_materials) {
        engine::mesh::StandardMaterial plain;
        plain.base_color = engine::mesh::srgb(color.r, color.g, color.b, 1.0f);
        plain.perceptual_roughness = plain_roughness;
        MaterialHandle handle = store.add(std::move(plain));
        materials.emplace(key, handle);
        return handle;
    }
    // Once the cap is reached, the closest registered colour stands in. This needs a non-empty
    // map, so the cap must be above zero.
    const MaterialHandle* nearest = nullptr;
    int best = std::numeric_limits<int>::max();
    for (const auto& [registered, handle] : materials) {
        if (const int d = distance2(registered, key); d < best) {
            best = d;
            nearest = &handle;
        }
    }
    return *nearest;
}

bool load_failed(const engine::asset::AssetServer& server, const SceneHandle& handle) {
    if (!handle.is_strong()) {
        return false;
    }
    const engine::asset::UntypedAssetId id = handle.untyped_id();
    if (server.get_load_state(id) == engine::asset::LoadState::Failed) {
        return true;
    }
    // The scene file itself may have loaded while something it depends on failed, which also
    // counts as a failure.
    return server.recursive_dependency_load_state(id) ==
           engine::asset::RecursiveDependencyLoadState::Failed;
}

}  // namespace city_stream
