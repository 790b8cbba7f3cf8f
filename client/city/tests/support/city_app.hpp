#pragma once
// A headless app with the city streaming update and the real asset server over a scratch asset
// folder, stepped frame by frame on a game clock the test moves. Module scenes are GLB files the
// test writes under "city/".

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/assetgen/glb_builder.hpp"
#include "kovali/assetgen/world_files.hpp"
#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/city_streaming.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "kovali/world/world_state.hpp"
#include "support/asset_files.hpp"
#include "support/feature_mirrors.hpp"

namespace city_app {

namespace ecs = engine::ecs;
using kovali::assetgen::Bytes;
using kovali::assetgen::Json;

// A scene of `nodes` empty nodes in a chain: that many entities when instanced.
inline Bytes chain_model(int nodes) {
    kovali::assetgen::GlbBuilder b;
    Json list = Json::array();
    for (int i = 0; i < nodes; ++i) {
        Json node = {{"name", "n" + std::to_string(i)}};
        if (i + 1 < nodes)
            node["children"] = Json::array({i + 1});
        list.push_back(node);
    }
    b.document["nodes"] = list;
    b.document["scene"] = 0;
    b.document["scenes"] = Json::array({{{"nodes", Json::array({0})}}});
    return b.glb();
}

// A box whose material samples a texture file that does not exist.
inline Bytes missing_texture_model() {
    kovali::assetgen::GlbBuilder b;
    const std::vector<float> positions{0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<float> uvs{0, 0, 1, 0, 0, 1};
    Json attributes = {{"POSITION", b.add_floats(positions, "VEC3", true)},
                       {"TEXCOORD_0", b.add_floats(uvs, "VEC2")}};
    Json& doc = b.document;
    doc["images"] = Json::array({{{"uri", "missing.png"}}});
    doc["textures"] = Json::array({{{"source", 0}}});
    doc["materials"] =
        Json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    doc["meshes"] = Json::array(
        {{{"primitives", Json::array({{{"attributes", attributes}, {"material", 0}}})}}});
    doc["nodes"] = Json::array({{{"mesh", 0}}});
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"nodes", Json::array({0})}}});
    return b.glb();
}

inline Bytes box_model() {
    return kovali::assetgen::box_model({4, 4, 4}, {0.5f, 0.5f, 0.5f});
}

class CityApp {
  public:
    explicit CityApp(kovali::RenderQuality quality = kovali::RenderQuality::medium) {
        std::filesystem::create_directories(root());
        engine::asset::AssetPlugin assets;
        assets.file_path = root().string();
        app_.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                         engine::scene::ScenePlugin{});
        app_.insert_resource(engine::time::Time{});
        app_.insert_resource(kovali::WorldState{});
        support::insert_feature_mirrors(app_);
        kovali::Config config;
        config.render_quality = quality;
        app_.insert_resource(kovali::Settings(std::move(config)));
        app_.insert_resource(city_stream::CityStream{});
        app_.init_resource<city_stream::CityAssets>();
        app_.add_systems(engine::app::Update, ecs::system<&city_stream::update>());
    }

    std::filesystem::path root() const { return scratch_.path() / "assets"; }
    void write(const std::string& path, const Bytes& bytes) {
        asset_files::write(root() / path, bytes);
    }

    ecs::World& world() { return app_.world(); }
    city_stream::CityStream& city() { return world().resource_mut<city_stream::CityStream>(); }
    city_stream::CityAssets& assets() { return world().resource_mut<city_stream::CityAssets>(); }
    engine::asset::AssetServer& server() {
        return world().resource_mut<engine::asset::AssetServer>();
    }
    template <class T>
    engine::asset::Assets<T>& store() {
        return world().resource_mut<engine::asset::Assets<T>>();
    }

    // Moves the game clock by `step` and runs one frame.
    void frame(double step = 1.0 / 60.0) {
        world().resource_mut<engine::time::Time>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(step)));
        ASSERT_TRUE(app_.update());
    }
    // Waits for the loads in flight, then runs a frame; `rounds` times.
    void settle(int rounds = 1, double step = 1.0 / 60.0) {
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 200000 && server().loads_in_flight() > 0; ++i)
                std::this_thread::yield();
            frame(step);
        }
    }

    template <class... C>
    std::size_t count() {
        return ecs::Query<ecs::Entity, ecs::With<C>...>(world()).count();
    }
    // Spawns a live entity standing for one the stream queued, and returns its id bits.
    std::uint64_t dummy() { return world().spawn(kovali::CityPiece{}).to_bits(); }

  private:
    ScratchFolder scratch_;
    engine::app::App app_;
};

}  // namespace city_app
