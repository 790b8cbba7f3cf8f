/*
 * Tests glTF loading and scene spawning end to end. Builder functions make small documents, and
 * the Scenes fixture writes them to a scratch folder and loads them through an app with the real
 * plugins. Tests write files, start loads and call settle before they look at assets; those that
 * check entities then call spawn_root and update the app again. Broken documents are made by
 * editing the JSON of a good one, so each fails for one known reason.
 */
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/gltf.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/transform/transform_plugin.hpp>

#include <kovali/testing/scratch_folder.hpp>
#include "glb_builder.hpp"

namespace engine::scene {
namespace {

using asset::LoadState;
using asset::RecursiveDependencyLoadState;

// Two opaque pixels, red then green. PNG is lossless, so a test can compare the decoded pixels
// byte for byte.
std::vector<std::uint8_t> png_2x1() {
    std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 255};
    std::vector<std::uint8_t> out;
    // The final 8 is the row stride, 2 pixels of 4 bytes. The callback is a plain function pointer
    // and cannot capture, so the output vector reaches it through the context argument.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, 2, 1, 4, rgba.data(), 8);
    return out;
}

// One triangle with normals, indices and a material whose colour texture is embedded.
GlbBuilder triangle() {
    GlbBuilder b;
    // The corners lie in the plane z = 0, so the bounds run from (0, 0, 0) to (1, 1, 0), with a
    // centre of (0.5, 0.5, 0) that the test checks.
    int pos = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
    int nrm = b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
    int idx = b.accessor(std::vector<std::uint16_t>{0, 1, 2}, "SCALAR", 5123, 3);
    auto png = png_2x1();
    int image_view = b.view(png.data(), png.size());
    b.add("images", {{"bufferView", image_view}, {"mimeType", "image/png"}});
    // wrapT is absent, so the loaded texture shows a given address mode for U and the default one
    // for V.
    b.add("samplers", {{"magFilter", 9728}, {"minFilter", 9728}, {"wrapS", 33071}});
    b.add("textures", {{"source", 0}, {"sampler", 0}});
    b.add("materials", {{"name", "paint"},
                        {"pbrMetallicRoughness",
                         {{"baseColorFactor", {0.5, 0.25, 1.0, 1.0}},
                          {"baseColorTexture", {{"index", 0}}},
                          {"metallicFactor", 0.0},
                          {"roughnessFactor", 0.75}}},
                        {"alphaMode", "MASK"},
                        {"doubleSided", true}});
    nlohmann::json prim = {
        {"attributes", {{"POSITION", pos}, {"NORMAL", nrm}}}, {"indices", idx}, {"material", 0}};
    b.add("meshes", {{"primitives", nlohmann::json::array({prim})}});
    b.add("nodes", {{"name", "tri"}, {"mesh", 0}});
    b.add("scenes", {{"nodes", nlohmann::json::array({0})}});
    b.json["scene"] = 0;
    return b;
}

// A mesh bound to one bone, and a clip that turns the bone.
GlbBuilder skinned() {
    GlbBuilder b;
    int pos = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
    // Four joint slots for each of three vertices. They all name entry 0 of the skin's joint list,
    // not node 0; the weights below give the first slot 1 and the others 0.
    int joints =
        b.accessor(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4", 5121, 3);
    int weights = b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 4);
    // Stored column by column, so the last four values are the translation (0, -2, 0), which
    // undoes the bone's rest translation of (0, 2, 0).
    int ibm = b.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1}, "MAT4", 16);
    int times = b.floats({0.0f, 1.5f}, "SCALAR", 1);
    // Quaternions in x, y, z, w order: no rotation at 0 seconds, then a quarter turn about y at
    // 1.5 seconds, as 0.7071 is the sine and cosine of 45 degrees.
    int turns = b.floats({0, 0, 0, 1, 0, 0.7071f, 0, 0.7071f}, "VEC4", 4);
    nlohmann::json prim = {
        {"attributes", {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}}};
    b.add("meshes", {{"primitives", nlohmann::json::array({prim})}});
    b.add("nodes", {{"name", "body"}, {"mesh", 0}, {"skin", 0}});
    b.add("nodes", {{"name", "bone"}, {"translation", {0, 2, 0}}});
    // The parent has index 2, after its children 0 and 1. spawn_scene needs parents first, so the
    // scene's node order has to differ from the document's.
    b.add("nodes", {{"name", "armature"}, {"children", {0, 1}}});
    b.add("skins", {{"joints", nlohmann::json::array({1})}, {"inverseBindMatrices", ibm}});
    nlohmann::json sampler = {{"input", times}, {"output", turns}};
    nlohmann::json channel = {{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}};
    b.add("animations", {{"name", "Turn"},
                         {"samplers", nlohmann::json::array({sampler})},
                         {"channels", nlohmann::json::array({channel})}});
    b.add("scenes", {{"nodes", nlohmann::json::array({2})}});
    return b;
}

// One triangle with a single morph target that moves each corner by 1 along z. The weight and the
// target's name belong to the mesh, while the test looks for the weight on the spawned node.
GlbBuilder morphed() {
    GlbBuilder b;
    int pos = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
    int delta = b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
    nlohmann::json target = {{"POSITION", delta}};
    nlohmann::json prim = {{"attributes", {{"POSITION", pos}}},
                           {"targets", nlohmann::json::array({target})}};
    b.add("meshes", {{"primitives", nlohmann::json::array({prim})},
                     {"weights", nlohmann::json::array({0.5})},
                     {"extras", {{"targetNames", nlohmann::json::array({"Smile"})}}}});
    b.add("nodes", {{"name", "face"}, {"mesh", 0}});
    b.add("scenes", {{"nodes", nlohmann::json::array({0})}});
    return b;
}

// A chain of empty nodes.
GlbBuilder chain(int nodes) {
    GlbBuilder b;
    for (int i = 0; i < nodes; ++i) {
        nlohmann::json node = {{"name", "n" + std::to_string(i)}};
        // The last node gets no children key: for two nodes, n0 lists node 1 and n1 lists nothing.
        if (i + 1 < nodes) {
            node["children"] = nlohmann::json::array({i + 1});
        }
        b.add("nodes", node);
    }
    b.add("scenes", {{"nodes", nlohmann::json::array({0})}});
    return b;
}

// Three lights of KHR_lights_punctual on three nodes, and a node naming a light that is missing.
GlbBuilder lit(bool missing_light) {
    GlbBuilder b;
    b.json["extensionsUsed"] = {"KHR_lights_punctual"};
    // The point and spot lights give no colour, and only the point light gives a range, so the
    // test also sees the defaults.
    b.json["extensions"]["KHR_lights_punctual"]["lights"] = {
        {{"type", "directional"}, {"color", {1.0, 0.9, 0.8}}, {"intensity", 3.0}},
        {{"type", "point"}, {"intensity", 40.0}, {"range", 12.0}},
        {{"type", "spot"},
         {"intensity", 8.0},
         {"spot", {{"innerConeAngle", 0.2}, {"outerConeAngle", 0.5}}}}};
    for (int i = 0; i < 3; ++i) {
        b.add("nodes", {{"name", "light" + std::to_string(i)},
                        {"extensions", {{"KHR_lights_punctual", {{"light", i}}}}}});
    }
    if (missing_light) {
        // The lights have indices 0 to 2, so 3 is one past the end. This node also has index 3,
        // which is the number the expected error names.
        b.add("nodes", {{"extensions", {{"KHR_lights_punctual", {{"light", 3}}}}}});
    }
    b.add("scenes",
          {{"nodes", missing_light ? nlohmann::json{0, 1, 2, 3} : nlohmann::json{0, 1, 2}}});
    return b;
}

// Resource filled by the observers that spawn_root adds: how many ready events ran and which root
// had the latest.
struct ReadyCount {
    int count = 0;
    ecs::Entity last;
};

// Gives each test its own app, whose asset source is the assets folder inside the scratch folder.
// A file written beside that folder exists on disk but lies outside the source, which the buffer
// test relies on.
class Scenes : public ::testing::Test {
  protected:
    Scenes() {
        std::filesystem::create_directories(scratch.path() / "assets");
        asset::AssetPlugin assets;
        assets.file_path = (scratch.path() / "assets").string();
        app.add_plugins(assets, transform::TransformPlugin{}, mesh::MeshPlugin{}, ScenePlugin{});
        app.init_resource<ReadyCount>();
    }
    // The name is relative to the scratch folder, not to the asset source: a test writes
    // assets/lit.glb and loads lit.glb.
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto path = scratch.path() / name;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test can ask for it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Goes through the byte overload, so text is also written in binary mode and line ends stay as
    // they are.
    void write(const std::string& name, const std::string& text) {
        write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    asset::AssetServer& server() { return app.world().resource_mut<asset::AssetServer>(); }
    template <class T>
    const T& get(const asset::Handle<T>& handle) {
        // The asset must be in the store by now, as the result is dereferenced: call settle first,
        // and use this only for loads expected to succeed.
        const T* value = app.world().resource<asset::Assets<T>>().get(handle);
        EXPECT_NE(value, nullptr);
        return *value;
    }
    // Lets loads finish and updates the app so that their results are taken in. One round may not
    // do, since a finished document can bring further loads, such as an image in its own file.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            // The limit on yields keeps a load that never finishes from hanging the run; the
            // test's own checks then report the state.
            for (int i = 0; i < 100000 && server().loads_in_flight() > 0; ++i) {
                std::this_thread::yield();
            }
            // A fatal assertion returns from settle only, not from the test that called it.
            ASSERT_TRUE(app.update().has_value());
        }
    }
    // Nothing is spawned below the root until the next update, so callers update the app before
    // they look for nodes.
    ecs::Entity spawn_root(asset::Handle<Scene> scene) {
        ecs::Entity root = app.world().spawn(transform::Transform{}, SceneRoot{std::move(scene)});
        // The observer is bound to this root and added before any update runs, so it cannot miss
        // the root's event.
        ecs::add_observer(
            app.world(),
            [](ecs::Trigger<WorldInstanceReady> ready, ecs::ResMut<ReadyCount> count) {
                ++count->count;
                count->last = ready.target();
            },
            root);
        return root;
    }
    // Returns the placeholder entity when no name matches. With duplicates it returns whichever
    // the query meets first, so a document needs distinct names for the nodes a test looks up.
    ecs::Entity named(std::string_view name) {
        for (auto [entity, n] : ecs::Query<ecs::Entity, const ecs::Name&>(app.world())) {
            if (n == name) {
                return entity;
            }
        }
        return ecs::Entity::placeholder();
    }

    // Declared before app, so it is destroyed after it: the folder outlives the app and whatever
    // the app still reads.
    ScratchFolder scratch;
    app::App app;
};

// A good document's lights become components of their node entities, while one bad light index
// fails the whole broken document with a message that names the node.
TEST_F(Scenes, LightsOfTheDocumentComeWithTheirNodes) {
    write("assets/lit.glb", lit(false).glb());
    write("assets/broken.glb", lit(true).glb());
    auto scene = server().load<Scene>("lit.glb#Scene0");
    // Loaded as Gltf rather than as a scene, because the test wants the error of the document
    // itself.
    auto broken = server().load<Gltf>("broken.glb");
    settle();
    EXPECT_NE(
        server().load_error(broken.untyped_id()).value_or("").find("node 3 names a missing light"),
        std::string::npos)
        << server().load_error(broken.untyped_id()).value_or("");
    spawn_root(scene);
    settle();
    const auto* sun = app.world().get<SceneLight>(named("light0"));
    const auto* point = app.world().get<SceneLight>(named("light1"));
    const auto* spot = app.world().get<SceneLight>(named("light2"));
    ASSERT_TRUE(sun != nullptr && point != nullptr && spot != nullptr);
    // Comparing whole values also covers the fields not listed here, such as the cone angles,
    // which must keep their defaults.
    EXPECT_EQ(*sun, (SceneLight{.kind = SceneLight::Kind::Directional,
                                .color = {1.0f, 0.9f, 0.8f},
                                .intensity = 3.0f,
                                .range = {}}));
    EXPECT_EQ(point->kind, SceneLight::Kind::Point);
    // The document gives this light no colour, so white is the default. In the same way the spot
    // light below has no range and gets an empty optional, not zero.
    EXPECT_EQ(point->color, glm::vec3(1.0f));
    EXPECT_EQ(point->range, 12.0f);
    EXPECT_EQ(spot->kind, SceneLight::Kind::Spot);
    EXPECT_EQ(spot->range, std::nullopt);
    EXPECT_FLOAT_EQ(spot->inner_cone, 0.2f);
    EXPECT_FLOAT_EQ(spot->outer_cone, 0.5f);
}

// Glass: KHR_materials_transmission, _ior and _volume fill the transmission, index of
// refraction and thickness; a material without them keeps no transmission.
TEST_F(Scenes, MaterialsCarryTransmissionIorAndThickness) {
    GlbBuilder b;
    b.json["extensionsUsed"] = {"KHR_materials_transmission", "KHR_materials_ior",
                                "KHR_materials_volume"};
    b.add("materials", {{"name", "glass"},
                        {"extensions",
                         {{"KHR_materials_transmission", {{"transmissionFactor", 0.9}}},
                          {"KHR_materials_ior", {{"ior", 1.45}}},
                          {"KHR_materials_volume", {{"thicknessFactor", 0.02}}}}}});
    b.add("materials", {{"name", "paint"}});
    // The builder holds no binary data here, so glb leaves out both the buffers entry and the
    // binary chunk. A document of materials alone must still load.
    write("assets/glass.glb", b.glb());
    auto glass = server().load<mesh::StandardMaterial>("glass.glb#Material0");
    auto paint = server().load<mesh::StandardMaterial>("glass.glb#Material1");
    settle();
    EXPECT_FLOAT_EQ(get(glass).specular_transmission, 0.9f);
    EXPECT_FLOAT_EQ(get(glass).ior, 1.45f);
    EXPECT_FLOAT_EQ(get(glass).thickness, 0.02f);
    EXPECT_EQ(get(paint).specular_transmission, 0.0f);
    // Without the extension the index of refraction is 1.5, not zero, unlike the other two values.
    EXPECT_EQ(get(paint).ior, 1.5f);
    EXPECT_EQ(get(paint).thickness, 0.0f);
}

// Follows one document all the way: the Gltf asset, the mesh, material and image it refers to, the
// scene's own copy of name and bounds, and last the spawned entities.
TEST_F(Scenes, TriangleWithMaterialAndEmbeddedTexture) {
    write("assets/tri.glb", triangle().glb());
    auto gltf = server().load<Gltf>("tri.glb");
    auto primitive = server().load<mesh::Mesh>("tri.glb#Mesh0/Primitive0");
    auto scene = server().load<Scene>("tri.glb#Scene0");
    settle();
    ASSERT_EQ(server().load_state(gltf.untyped_id()), LoadState::Loaded)
        << server().load_error(gltf.untyped_id()).value_or("");
    // The load state covers the document alone; this check also covers the assets it depends on.
    EXPECT_TRUE(server().is_loaded_with_dependencies(gltf.untyped_id()));
    const Gltf& doc = get(gltf);
    ASSERT_EQ(doc.meshes.size(), 1u);
    ASSERT_EQ(doc.meshes[0].primitives.size(), 1u);
    // Loading by label and reading the document must lead to the same handle, so the mesh exists
    // once and not as two assets.
    EXPECT_EQ(doc.meshes[0].primitives[0].mesh, primitive);
    // The scene's primitive keeps its material's name and its mesh's bounds.
    const Scene& spawned = get(scene);
    ASSERT_EQ(spawned.nodes.size(), 1u);
    ASSERT_EQ(spawned.nodes[0].primitives.size(), 1u);
    const ScenePrimitive& kept = spawned.nodes[0].primitives[0];
    EXPECT_EQ(kept.material_name, "paint");
    EXPECT_EQ(kept.bounds.min, glm::vec3(0.0f));
    EXPECT_EQ(kept.bounds.max, glm::vec3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(doc.meshes[0].primitives[0].material_name, "paint");
    const mesh::Mesh& m = get(primitive);
    EXPECT_EQ(m.positions, (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(m.normals.size(), 3u);
    // The document stores 16-bit indices; the mesh holds them as 32-bit values.
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    const mesh::StandardMaterial& paint = get(doc.named_materials.at("paint"));
    EXPECT_EQ(paint.base_color, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(paint.perceptual_roughness, 0.75f);
    EXPECT_EQ(paint.alpha_mode, mesh::AlphaMode::Mask);
    EXPECT_TRUE(paint.double_sided);
    ASSERT_TRUE(paint.base_color_texture.has_value());
    EXPECT_EQ(paint.base_color_texture->sampler.mag_filter, mesh::Filter::Nearest);
    EXPECT_FALSE(paint.base_color_texture->sampler.mipmaps);
    // Only U was set in the sampler, so V stays at Repeat; a loader that used one mode for both
    // axes would fail here.
    EXPECT_EQ(paint.base_color_texture->sampler.address_u, mesh::AddressMode::ClampToEdge);
    EXPECT_EQ(paint.base_color_texture->sampler.address_v, mesh::AddressMode::Repeat);
    const mesh::Image& image = get(paint.base_color_texture->image);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
    // The spawned primitive carries its material's name and its bounds.
    const ecs::Entity root = spawn_root(scene);
    // One update is enough, because the scene is already loaded and its root is spawned within
    // that update.
    ASSERT_TRUE(app.update().has_value());
    std::vector<std::string> names;
    std::vector<glm::vec3> centres;
    // Two entities hang below the root, the node and its primitive. The lists below must have
    // exactly one entry, so only the primitive may carry a material name and bounds.
    for (ecs::Entity e : app.world().descendants(root)) {
        if (const auto* name = app.world().get<MaterialName>(e))
            names.push_back(name->name);
        if (const auto* box = app.world().get<mesh::Aabb>(e)) {
            centres.push_back(box->center());
            // Half of the size (1, 1, 0). A flat triangle has no depth, so z stays 0.
            EXPECT_EQ(box->half_extents(), glm::vec3(0.5f, 0.5f, 0.0f));
        }
    }
    EXPECT_EQ(names, std::vector<std::string>{"paint"});
    EXPECT_EQ(centres, std::vector<glm::vec3>{glm::vec3(0.5f, 0.5f, 0.0f)});
    // The document names scene 0 as its default, so both handles must be equal.
    EXPECT_EQ(doc.default_scene, doc.scenes.at(0));
}

// Indices in the Gltf asset follow the document, where the bone is node 1 and the armature node 2.
// In the spawned skin the joints are entities instead, so this test checks both sides of that
// translation.
TEST_F(Scenes, SkinnedBoneSpawnsWithItsJointAndClip) {
    write("assets/skin.glb", skinned().glb());
    auto gltf = server().load<Gltf>("skin.glb");
    auto scene = server().load<Scene>("skin.glb#Scene0");
    settle();
    ASSERT_EQ(server().load_state(gltf.untyped_id()), LoadState::Loaded)
        << server().load_error(gltf.untyped_id()).value_or("");
    const Gltf& doc = get(gltf);
    ASSERT_EQ(doc.skins.size(), 1u);
    EXPECT_EQ(doc.skins[0].joints, std::vector<std::uint32_t>{1});
    // The first index picks the joint's matrix and the second its last column, the translation.
    EXPECT_EQ(doc.skins[0].inverse_bind_matrices[0][3], glm::vec4(0, -2, 0, 1));
    EXPECT_EQ(doc.nodes[0].parent, 2u);
    const AnimationClip& clip = get(doc.named_animations.at("Turn"));
    ASSERT_EQ(clip.channels.size(), 1u);
    // The document's channel targets node 1 by index; the clip stores that node's name instead.
    EXPECT_EQ(clip.channels[0].node_name, "bone");
    EXPECT_EQ(clip.channels[0].property, AnimatedProperty::Rotation);
    // Two keys with four quaternion parts each, kept as one flat list of floats.
    EXPECT_EQ(clip.channels[0].values.size(), 8u);
    // The duration equals the time of the last key.
    EXPECT_FLOAT_EQ(clip.duration, 1.5f);

    ecs::Entity root = spawn_root(scene);
    ASSERT_TRUE(app.update().has_value());
    ecs::Entity bone = named("bone");
    ecs::Entity body = named("body");
    ASSERT_NE(bone, ecs::Entity::placeholder());
    // The mesh and skin sit on a child entity made for the primitive, not on the body node itself.
    // The body has no child nodes, so this is its only child.
    const auto* children = app.world().get<ecs::Children>(body);
    ASSERT_NE(children, nullptr);
    ASSERT_EQ(children->size(), 1u);
    const auto* skin = app.world().get<mesh::SkinnedMesh>((*children)[0]);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->joints, std::vector<ecs::Entity>{bone});
    EXPECT_NE(app.world().get<mesh::Mesh3d>((*children)[0]), nullptr);
    // The armature has no parent in the document, so spawn_scene hangs it under the entity that
    // holds the SceneRoot.
    EXPECT_EQ(app.world().get<ecs::Parent>(named("armature"))->get(), root);
    EXPECT_EQ(app.world().get<transform::Transform>(bone)->translation, glm::vec3(0, 2, 0));
    EXPECT_EQ(app.world().resource<ReadyCount>().count, 1);
}

// Target shapes and names are part of the mesh asset, while the weights belong to the spawned
// node, so two instances of one mesh can have different weights.
TEST_F(Scenes, MorphTargetWithNameAndWeights) {
    write("assets/face.glb", morphed().glb());
    auto scene = server().load<Scene>("face.glb#Scene0");
    auto primitive = server().load<mesh::Mesh>("face.glb#Mesh0/Primitive0");
    settle();
    const mesh::Mesh& m = get(primitive);
    ASSERT_EQ(m.morph_targets.size(), 1u);
    // The stored value is the offset from the base position, (0, 0, 1), and not the moved corner
    // (0, 1, 1).
    EXPECT_EQ(m.morph_targets[0].positions[2], glm::vec3(0, 0, 1));
    EXPECT_EQ(m.morph_target_names, std::vector<std::string>{"Smile"});
    spawn_root(scene);
    ASSERT_TRUE(app.update().has_value());
    // Looked up on the node entity, since spawn_scene puts the weights there and not on the
    // primitive's child.
    const auto* weights = app.world().get<mesh::MorphWeights>(named("face"));
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->weights, std::vector<float>{0.5f});
}

struct CountCase {
    int nodes;
};

// Adds a parameter to the Scenes fixture, so each case runs with its own app and scratch folder.
class SceneSizes : public Scenes, public ::testing::WithParamInterface<CountCase> {};

// Three numbers must agree: the count the asset states before spawning, the one stored in
// SceneInstance, and the entities really found below the root. The chain has no primitives, so
// each equals the number of nodes.
TEST_P(SceneSizes, EntityCountIsKnownBeforeAndAfterSpawning) {
    int nodes = GetParam().nodes;
    write("assets/chain.glb", chain(nodes).glb());
    auto scene = server().load<Scene>("chain.glb#Scene0");
    settle();
    ASSERT_TRUE(server().is_loaded_with_dependencies(scene.untyped_id()))
        << server().load_error(scene.untyped_id()).value_or("");
    EXPECT_EQ(get(scene).entity_count(), static_cast<std::size_t>(nodes));
    ecs::Entity root = spawn_root(scene);
    ASSERT_TRUE(app.update().has_value());
    // The second update checks that a root is spawned only once. If SceneInstance did not take it
    // out of the query, the tree would double and the event would fire twice.
    ASSERT_TRUE(app.update().has_value());
    const auto* instance = app.world().get<SceneInstance>(root);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->entity_count, static_cast<std::size_t>(nodes));
    EXPECT_EQ(app.world().descendants(root).size(), static_cast<std::size_t>(nodes));
    EXPECT_EQ(app.world().resource<ReadyCount>().count, 1);
    EXPECT_EQ(app.world().resource<ReadyCount>().last, root);
}

INSTANTIATE_TEST_SUITE_P(Limit, SceneSizes, ::testing::Values(CountCase{32}, CountCase{33}),
                         [](const auto& info) {
                             // Gives test names such as 32_nodes; GoogleTest accepts only letters,
                             // digits and underscores here.
                             return std::to_string(info.param.nodes) + "_nodes";
                         });

// Each file is broken in one way, and a broken document must fail as a whole: the scene asked for
// by label fails along with the document, which also has to give an error.
TEST_F(Scenes, BrokenDocumentsFailTheirLoad) {
    auto tri = triangle().glb();
    // The first 40 bytes are the 12-byte header, the 8-byte chunk header and 20 bytes of JSON,
    // while both headers still state the full lengths.
    write("assets/truncated.glb", std::vector<std::uint8_t>(tri.begin(), tri.begin() + 40));
    GlbBuilder past_end = triangle();
    // Accessor 0 holds the positions. 1000 elements of 12 bytes would need 12000 bytes, but its
    // view has 36.
    past_end.json["accessors"][0]["count"] = 1000;
    write("assets/past_end.glb", past_end.glb());
    GlbBuilder cycle = chain(2);
    // Node 0 already lists node 1 as its child, so now each is the other's parent and a walk down
    // the tree would never end.
    cycle.json["nodes"][1]["children"] = nlohmann::json::array({0});
    write("assets/cycle.glb", cycle.glb());
    GlbBuilder bad_index = triangle();
    // The triangle has three vertices, so 2 is the highest valid index. The accessor itself is
    // well formed; only its value 7 is out of range.
    std::vector<std::uint16_t> far{0, 1, 7};
    bad_index.json["meshes"][0]["primitives"][0]["indices"] =
        bad_index.accessor(far, "SCALAR", 5123, 3);
    write("assets/bad_index.glb", bad_index.glb());
    for (const char* name : {"truncated.glb", "past_end.glb", "cycle.glb", "bad_index.glb"}) {
        auto gltf = server().load<Gltf>(name);
        auto scene = server().load<Scene>(std::string(name) + "#Scene0");
        // Settled once per file, so the checks below read final states for this name.
        settle();
        EXPECT_EQ(server().load_state(gltf.untyped_id()), LoadState::Failed) << name;
        EXPECT_EQ(server().load_state(scene.untyped_id()), LoadState::Failed) << name;
        EXPECT_TRUE(server().load_error(gltf.untyped_id()).has_value()) << name;
    }
}

// A buffer path is resolved from the document's folder and must stay inside the asset source.
TEST_F(Scenes, DocumentsReadOnlyTheirOwnBuffersInsideTheSource) {
    GlbBuilder inside = triangle();
    std::vector<std::uint8_t> bin = inside.bin;
    // Means assets/models/parts/inside.bin, as the path starts from the folder of inside.gltf.
    write("assets/models/inside.gltf", inside.gltf("parts/inside.bin"));
    write("assets/models/parts/inside.bin", bin);
    // The file really exists, beside the assets folder, so the second load cannot fail merely
    // because its buffer is absent.
    write("outside.bin", bin);
    // Two steps up from assets/models lead to the scratch folder. Calling gltf again replaces the
    // buffers entry, so this document differs from the good one only in its path.
    write("assets/models/escape.gltf", inside.gltf("../../outside.bin"));
    auto good = server().load<Gltf>("models/inside.gltf");
    auto escape = server().load<Gltf>("models/escape.gltf");
    settle();
    EXPECT_EQ(server().load_state(good.untyped_id()), LoadState::Loaded)
        << server().load_error(good.untyped_id()).value_or("");
    EXPECT_EQ(server().load_state(escape.untyped_id()), LoadState::Failed);
}

// A scene can be loaded while an image it needs has failed, so the failure shows in the recursive
// dependency state and not in the scene's own state.
TEST_F(Scenes, ExternalImagesAreDependenciesWhoseFailureShows) {
    GlbBuilder b = triangle();
    // The path is percent-encoded, so the loader has to turn %20 into a space to find the file
    // written below. Replacing the whole entry also drops its bufferView, leaving the uri as the
    // only source.
    b.json["images"][0] = {{"uri", "skin%20tone.png"}};
    write("assets/good.glb", b.glb());
    write("assets/skin tone.png", png_2x1());
    b.json["images"][0] = {{"uri", "missing.png"}};
    write("assets/missing.glb", b.glb());
    // An absolute path must fail like a missing file, even on a system where that file exists.
    b.json["images"][0] = {{"uri", "/etc/passwd"}};
    write("assets/absolute.glb", b.glb());
    auto good = server().load<Scene>("good.glb#Scene0");
    auto missing = server().load<Scene>("missing.glb#Scene0");
    auto absolute = server().load<Scene>("absolute.glb#Scene0");
    settle();
    EXPECT_TRUE(server().is_loaded_with_dependencies(good.untyped_id()));
    for (const auto& handle : {missing, absolute}) {
        EXPECT_EQ(server().load_state(handle.untyped_id()), LoadState::Loaded);
        EXPECT_EQ(server().recursive_dependency_load_state(handle.untyped_id()),
                  RecursiveDependencyLoadState::Failed);
    }
}

}  // namespace
// Four embedded images: 0 is the base colour, 1 the normal map, 2 the metallic-roughness and the
// occlusion map, and 3 both the emissive map of one material and the normal map of another.
TEST_F(Scenes, ImagesAreLinearOrSrgbByTheSlotsThatSampleThem) {
    GlbBuilder b = triangle();
    const auto png = png_2x1();
    // Starts at 1 because triangle already added image 0 and texture 0, so texture i uses image i
    // throughout.
    for (int i = 1; i < 4; ++i) {
        b.add("images",
              {{"bufferView", b.view(png.data(), png.size())}, {"mimeType", "image/png"}});
        b.add("textures", {{"source", i}, {"sampler", 0}});
    }
    b.json["materials"][0]["normalTexture"] = {{"index", 1}};
    // Base colour keeps texture 0 from triangle; only new slots are added to the same material.
    b.json["materials"][0]["pbrMetallicRoughness"]["metallicRoughnessTexture"] = {{"index", 2}};
    b.json["materials"][0]["occlusionTexture"] = {{"index", 2}};
    b.json["materials"][0]["emissiveTexture"] = {{"index", 3}};
    // Image 3 now has two uses that ask for different formats, as colour in the first material and
    // as normals in this one.
    b.add("materials", {{"name", "bumps"}, {"normalTexture", {{"index", 3}}}});
    write("assets/slots.glb", b.glb());
    auto gltf = server().load<Gltf>("slots.glb");
    settle();
    ASSERT_EQ(server().load_state(gltf.untyped_id()), LoadState::Loaded)
        << server().load_error(gltf.untyped_id()).value_or("");
    const Gltf& doc = get(gltf);
    ASSERT_EQ(doc.images.size(), 4u);
    // Indexed by image. The last entry settles the conflict over image 3: its use as colour wins,
    // so it is sRGB for both materials.
    const mesh::PixelFormat expected[] = {
        mesh::PixelFormat::Rgba8Srgb, mesh::PixelFormat::Rgba8Unorm, mesh::PixelFormat::Rgba8Unorm,
        mesh::PixelFormat::Rgba8Srgb};
    // The size was asserted to be 4 above, so the index stays within the expected array.
    for (std::size_t i = 0; i < doc.images.size(); ++i)
        EXPECT_EQ(get(doc.images[i]).format, expected[i]) << "image " << i;
}

}  // namespace engine::scene
