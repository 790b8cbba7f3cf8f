#pragma once
// The weather visuals' headless app with helpers for dressing city pieces: test-made GLBs
// under "city/", pieces spawned from them, and seed searches for positions whose fixtures draw
// a wanted motion.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <engine/ecs/query.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/assetgen/glow_models.hpp"
#include "kovali/city/patterns.hpp"
#include "kovali/environment/city_fx.hpp"
#include "kovali/world/world_state.hpp"
#include "support/weather_app.hpp"

namespace dress_app {

namespace ecs = engine::ecs;
using kovali::city_fx::CityFx;
using kovali::city_fx::VariantUser;

class DressApp : public weather_app::WeatherApp {
  public:
    explicit DressApp(kovali::RenderQuality quality = kovali::RenderQuality::medium)
        : WeatherApp(quality) {
        start();
        frame();
    }

    // Loads a scene written under the asset root and waits for it.
    engine::asset::Handle<engine::scene::Scene> scene(const std::string& path) {
        auto handle = server().load<engine::scene::Scene>(path + "#Scene0");
        for (int i = 0; i < 400 && !store<engine::scene::Scene>().contains(handle.id()); ++i) {
            settle();
        }
        EXPECT_TRUE(store<engine::scene::Scene>().contains(handle.id())) << path;
        return handle;
    }

    // A scene root at `at`, a city piece unless `piece` is false; dressed during the frame.
    ecs::Entity piece(const engine::asset::Handle<engine::scene::Scene>& scene, glm::vec3 at,
                      bool piece = true) {
        const ecs::Entity root = world().spawn(engine::scene::SceneRoot{scene},
                                               engine::transform::Transform::from_translation(at));
        if (piece) {
            world().insert(root, kovali::CityPiece{});
        }
        frame();
        return root;
    }

    // The entities below `root` whose material name is `name`.
    std::vector<ecs::Entity> named(ecs::Entity root, const std::string& name) {
        std::vector<ecs::Entity> out;
        for (const ecs::Entity e : world().descendants(root)) {
            if (const auto* n = world().get<engine::scene::MaterialName>(e); n && n->name == name) {
                out.push_back(e);
            }
        }
        return out;
    }
    const VariantUser* user(ecs::Entity e) { return world().get<VariantUser>(e); }
    CityFx& fx() { return world().resource_mut<CityFx>(); }
    engine::asset::AssetId<engine::mesh::StandardMaterial> material_of(ecs::Entity e) {
        return world().get<engine::mesh::MeshMaterial3d>(e)->material.id();
    }
};

// A position on the x axis, in quarter metres from `from`, whose seed of `key` and `index`
// gives `r` as its remainder by 1000.
inline glm::vec3 position_for(const std::string& key, std::uint32_t index, std::uint32_t r,
                              float from = 0.0F) {
    for (int i = 0; i < 4000000; ++i) {
        const glm::vec3 p(from + 0.25F * static_cast<float>(i), 0.0F, 0.0F);
        if (kovali::city_glow::sign_seed(key, index, {p.x, p.y, p.z}) % 1000 == r) {
            return p;
        }
    }
    ADD_FAILURE() << "no position for " << key << " r=" << r;
    return glm::vec3(0.0F);
}

}  // namespace dress_app
