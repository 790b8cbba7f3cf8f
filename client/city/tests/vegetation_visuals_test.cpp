// Tree levels of detail: which meshes of a ready instance get which distance range, and what a
// camera then draws of a tree at a distance.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/extract.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/city/vegetation_visuals.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;
using kovali::vegetation_visuals::VegetationVisualsPlugin;

// A node of a made-up instance: below the root when `parent` is -1, else below that node.
struct Node {
    // Without a value the node gets no Name component at all, which differs from having an empty
    // name.
    std::optional<std::string> name;
    // An index into the same list. It must point to an earlier entry, because a parent has to be
    // spawned before its children look it up.
    int parent = -1;
    bool mesh = false;
    // The level whose range the node must end up with; none: no range.
    std::optional<int> level;
};

// A full app per instance, with one default mesh and one default material whose handles all mesh
// nodes share. The nodes therefore differ only in name, place in the tree and whether they carry a
// mesh.
struct TreeApp {
    TreeApp() {
        app.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                        mesh::MeshPlugin{}, render::RenderPlugin{});
        app.add_plugins(VegetationVisualsPlugin{});
        shape = app.world().resource_mut<engine::asset::Assets<mesh::Mesh>>().add(mesh::Mesh{});
        material = app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>().add(
            mesh::StandardMaterial{});
    }
    // Spawns the nodes below a fresh root, raises the ready event on it and returns the nodes.
    std::vector<ecs::Entity> instance(const std::vector<Node>& nodes) {
        ecs::World& world = app.world();
        const ecs::Entity root = world.spawn(engine::transform::Transform{});
        std::vector<ecs::Entity> out;
        // `out` grows in step with `nodes`, so out[i] is the entity of nodes[i]. A parent index at
        // or past the current node makes `at` throw instead of linking to a wrong entity.
        for (const Node& node : nodes) {
            const ecs::Entity e = world.spawn(engine::transform::Transform{});
            if (node.name) {
                world.insert(e, ecs::Name(*node.name));
            }
            if (node.mesh) {
                world.insert(e, mesh::Mesh3d{shape}, mesh::MeshMaterial3d{material});
            }
            EXPECT_TRUE(world.set_parent(e, node.parent < 0 ? root : out.at(node.parent)));
            out.push_back(e);
        }
        // Raised only once the whole tree is linked, so whoever handles the event finds all names
        // and parents in place. The first test reads the ranges right after this returns, without
        // a frame in between, so they must be set by then.
        world.trigger_targets(engine::scene::WorldInstanceReady{}, root);
        return out;
    }
    // Null means the entity carries no range.
    const render::VisibilityRange* range(ecs::Entity e) {
        return app.world().get<render::VisibilityRange>(e);
    }
    // How many meshes a camera `distance` metres along +Z from the origin draws.
    std::size_t drawn_at(float distance) {
        // Each call advances the app by one frame before it extracts anything.
        EXPECT_TRUE(app.update().has_value());
        render::RenderAssetTable table;
        // These callbacks replace real uploads, so no graphics device is needed: each mesh reports
        // 1 in the first field and each material reports 1 in the second.
        table.upload_mesh = [](auto) { return render::RenderAssetTable::Upload{{1}, {}, false}; };
        table.upload_material = [](auto) {
            return render::RenderAssetTable::Upload{{}, {1}, false};
        };
        std::vector<render::DrawItem> items;
        render::extract_meshes(app.world(), table, items);
        const glm::vec3 eye(0.0F, 0.0F, distance);
        const glm::mat4 view = glm::lookAt(eye, glm::vec3(0.0F), glm::vec3(0.0F, 1.0F, 0.0F));
        // Both arrays have two entries, so index 1, the number the upload callbacks return, lies
        // within them.
        const std::vector<render::BoundingSphere> bounds(2, {glm::vec3(0.0F), 0.5F});
        const std::vector<std::uint8_t> blends(2, 0);
        render::DrawList list;
        // The camera looks straight at the origin and the far plane is at 1000 m, well past the
        // 300 m the tests use. A tree that is absent from the list was therefore dropped for its
        // range and not by clipping.
        render::extract_draws(
            {glm::perspective(0.8F, 1.0F, 0.1F, 1000.0F) * view, eye, 1, bounds, blends}, items,
            list);
        return list.opaque.size();
    }

    engine::app::App app;
    engine::asset::Handle<mesh::Mesh> shape;
    engine::asset::Handle<mesh::StandardMaterial> material;
};

// The last field of each node is the expected level. Group nodes without a mesh expect none even
// when their own name is tagged, since a tag only takes effect on meshes at or below it.
TEST(TreeLevels, MeshesTakeTheLevelOfTheirNearestTag) {
    struct Case {
        const char* what;
        std::vector<Node> nodes;
    };
    // In the override case "bark" climbs to the trunk first and takes level 0, while "crown" has
    // no nearer tag than the tree and takes level 2. A name such as LOD3 or a lower case tag
    // counts as untagged, so the search goes on to the parent.
    const Case cases[] = {
        {"the bare tag on a mesh", {{"KOVALI_TREE_LOD0_", -1, true, 0}}},
        {"one byte short of a tag", {{"KOVALI_TREE_LOD0", -1, true, {}}}},
        {"a tagged node's primitive",
         {{"KOVALI_TREE_LOD2_trunk", -1, false, {}}, {{}, 0, true, 2}}},
        {"a group passes its level to its meshes only",
         {{"KOVALI_TREE_LOD1_crown", -1, false, {}},
          {"leaves_a", 0, true, 1},
          {"leaves_b", 0, true, 1}}},
        {"a deeper tag overrides its group's",
         {{"KOVALI_TREE_LOD2_tree", -1, false, {}},
          {"KOVALI_TREE_LOD0_trunk", 0, true, 0},
          {"bark", 1, true, 0},
          {"crown", 0, true, 2}}},
        {"lower case and other numbers inherit",
         {{"KOVALI_TREE_LOD1_group", -1, false, {}},
          {"kovali_tree_lod0_leaf", 0, true, 1},
          {"KOVALI_TREE_LOD3_leaf", 0, true, 1},
          {"kovali_tree_lod0_alone", -1, true, {}},
          {"KOVALI_TREE_LOD3_alone", -1, true, {}}}},
        {"an untagged scene",
         {{"Building", -1, false, {}},
          {"walls", 0, true, {}},
          {{}, 1, true, {}},
          {"door", 0, true, {}}}},
    };
    for (const Case& c : cases) {
        TreeApp app;
        const auto entities = app.instance(c.nodes);
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            const auto* range = app.range(entities[i]);
            const auto& node = c.nodes[i];
            const std::string at = std::string(c.what) + ", node " + std::to_string(i);
            // Stops the test on a mismatch, so below this line a non-null range implies that the
            // node has a level to dereference.
            ASSERT_EQ(range != nullptr, node.level.has_value()) << at;
            if (range != nullptr) {
                // The expected numbers come from the same function the plugin offers, so this test
                // settles which level was chosen. The distances themselves are pinned in
                // LevelsMeetWithoutOverlap.
                const auto want = kovali::vegetation_visuals::level_range(*node.level);
                EXPECT_EQ(range->start, want.start) << at;
                EXPECT_EQ(range->end, want.end) << at;
            }
        }
    }
}

TEST(TreeLevels, LevelsMeetWithoutOverlap) {
    using kovali::vegetation_visuals::level_range;
    // Each end equals the next start, 40 and then 95. The comparison is exact, as a small
    // difference would leave a gap or draw two levels at once.
    const float bounds[][2] = {{0.0F, 40.0F}, {40.0F, 95.0F}, {95.0F, 250.0F}};
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(level_range(level).start, bounds[level][0]);
        EXPECT_EQ(level_range(level).end, bounds[level][1]);
    }
}

TEST(TreeLevels, EachLevelIsDrawnWithinItsDistances) {
    struct Case {
        const char* tag;
        float distance;
        bool drawn;
    };
    // The distances sit a metre to either side of the 40 m border, so rounding at the border
    // itself cannot decide the result. 300 m is past the 250 m end of the last level, where a
    // tagged tree vanishes but the untagged lamp is still drawn.
    const Case cases[] = {
        {"KOVALI_TREE_LOD0_trunk", 39.0F, true},
        {"KOVALI_TREE_LOD0_trunk", 41.0F, false},
        {"KOVALI_TREE_LOD1_trunk", 41.0F, true},
        {"KOVALI_TREE_LOD1_trunk", 39.0F, false},
        {"KOVALI_TREE_LOD2_trunk", 200.0F, true},
        {"KOVALI_TREE_LOD2_trunk", 300.0F, false},
        {"Lamp", 300.0F, true},
    };
    for (const Case& c : cases) {
        TreeApp app;
        (void)app.instance({{c.tag, -1, false, {}}, {{}, 0, true, {}}});
        // The tag is on a parent without a mesh and only its child can be drawn, so the count is 0
        // or 1.
        EXPECT_EQ(app.drawn_at(c.distance), c.drawn ? 1U : 0U) << c.tag << " at " << c.distance;
    }
}

}  // namespace
