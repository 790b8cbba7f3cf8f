// The companion widget's frame on the main thread: muse::render, muse::prepare_faces and
// muse::expressions (its two walks of the portrait avatar's node tree, morph weights and the
// studio light of its toon materials) over a 64-node avatar, with the widget open and hidden.
// The portrait's own drawing pass is not measured here; hiding the widget deactivates it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/companion/muse_plugin.hpp"
#include "kovali/companion/muse_portrait.hpp"
#include "kovali/companion/muse_widget.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;

void widget_frame(benchmark::State& state) {
    const bool hidden = state.range(0) != 0;
    engine::app::App app;
    app.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                    mesh::MeshPlugin{}, engine::render::RenderPlugin{});
    app.insert_resource(kovali::NpcUi{});
    app.insert_resource(engine::time::RealTime{});
    kovali::muse::FaceSpec face;
    face.head = "Node7";
    for (std::size_t i = 0; i < 8; ++i)
        face.blink.push_back({"Node3", i, 1.0F});
    face.mouth = {{"Node3", 8, 1.0F}};
    face.joy = {{"Node3", 9, 1.0F}};
    app.insert_resource(kovali::muse::Faces{{face, face}});
    app.add_plugins(kovali::MusePlugin{});
    app.add_systems(engine::app::Update, ecs::system<&kovali::muse::render>());
    (void)app.update();

    ecs::World& world = app.world();
    ecs::Entity root = ecs::Entity::placeholder();
    for (ecs::Entity e : ecs::Query<ecs::Entity, ecs::With<kovali::Face>>(world))
        root = e;
    mesh::StandardMaterial toon;
    toon.toon_light = mesh::ToonLight{};
    auto& materials = world.resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    const auto skin = materials.add(toon);
    const auto cloth = materials.add(toon);
    ecs::Entity parent = root;
    for (int n = 0; n < 64; ++n) {
        const ecs::Entity node =
            world.spawn(ecs::Name("Node" + std::to_string(n)), engine::transform::Transform{});
        if (n % 8 == 3)
            world.insert(node, mesh::MorphWeights{std::vector<float>(12, 0.0F)});
        if (n % 4 == 1)
            world.insert(node, mesh::MeshMaterial3d{n % 8 == 1 ? skin : cloth});
        (void)world.set_parent(node, parent);
        parent = n % 16 == 15 ? root : node;
    }
    world.resource_mut<kovali::Muse>().open = true;
    world.resource_mut<kovali::Muse>().hidden = hidden;
    for (auto _ : state) {
        world.resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(std::chrono::milliseconds(16)));
        (void)app.update();
    }
    state.SetLabel(hidden ? "hidden" : "open");
}
BENCHMARK(widget_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
