// VRM models through the real asset server: the default avatar from the asset folder, custom
// ones from the "user-avatar" source, MToon materials, model instances and refused files.
#include <thread>

#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_instance.hpp>
#include <engine/vrm/vrm_plugin.hpp>

#include <kovali/testing/scratch_folder.hpp>

#include "vrm_files.hpp"

namespace engine::vrm {
namespace {

using asset::LoadState;
using testing::Bytes;
using testing::default_avatar;
using testing::edited;
using testing::vrm_of;
using Json = nlohmann::json;

// Counts the ready events seen by the observers that `spawn_instance` attaches. It is a resource,
// so one count covers all instances of a test.
struct Ready {
    int count = 0;
};

class VrmModels : public ::testing::Test {
  protected:
    // The "user-avatar" source reads the same folder that `load_custom` writes to, while paths
    // without a source name go to the default assets.
    VrmModels() {
        asset::register_asset_source(app, "user-avatar", scratch.path() / "cache");
        asset::AssetPlugin assets;
        assets.file_path = testing::default_assets.string();
        app.add_plugins(assets, transform::TransformPlugin{}, mesh::MeshPlugin{},
                        scene::ScenePlugin{}, VrmPlugin{});
        app.init_resource<Ready>();
    }
    asset::AssetServer& server() { return app.world().resource_mut<asset::AssetServer>(); }
    // Waits for the loads in flight, then runs a frame, three times over, so that a load which one
    // frame starts is waited for in the next round. The wait gives up after 100000 yields: a load
    // that hangs shows up as a failed expectation in the test and not as a test that never ends.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 100000 && server().loads_in_flight() > 0; ++i) {
                std::this_thread::yield();
            }
            ASSERT_TRUE(app.update().has_value());
        }
    }
    // A custom avatar in the "user-avatar" source, loaded and settled.
    asset::Handle<Vrm> load_custom(const std::string& name, const Bytes& bytes) {
        testing::write_file(scratch.path() / "cache" / name, bytes);
        auto handle = server().load<Vrm>("user-avatar://" + name);
        settle();
        return handle;
    }
    // A missing asset is recorded as a failure, but the caller still gets a reference it can read:
    // a default `T` that lives for the whole run. The test can then go on to report its other
    // expectations.
    template <class T>
    const T& get(const asset::Handle<T>& handle) {
        const T* value = app.world().resource<asset::Assets<T>>().get(handle);
        EXPECT_NE(value, nullptr);
        static const T none{};
        return value ? *value : none;
    }
    // Returns the first match in query order. Names repeat once a model has two instances, so the
    // tests look names up while only one is spawned.
    std::optional<ecs::Entity> named(std::string_view name) {
        for (auto [entity, n] : ecs::Query<ecs::Entity, const ecs::Name&>(app.world())) {
            if (n == name) {
                return entity;
            }
        }
        return std::nullopt;
    }
    // Works whether or not the model has loaded. The observer is bound to this entity and is in
    // place before the next frame runs, so a ready event raised during a frame is counted.
    ecs::Entity spawn_instance(asset::Handle<Vrm> model) {
        ecs::Entity e = app.world().spawn(transform::Transform{}, VrmInstance{std::move(model)});
        ecs::add_observer(
            app.world(),
            [](ecs::Trigger<scene::WorldInstanceReady>, ecs::ResMut<Ready> ready) {
                ++ready->count;
            },
            e);
        return e;
    }

    // Declared before `app`, so it exists when the constructor registers the source, and it is
    // destroyed after the app that reads from it.
    ScratchFolder scratch;
    app::App app;
};

TEST_F(VrmModels, DefaultAvatarLoadsWithItsSceneAndExtension) {
    auto model = server().load<Vrm>("vrms/default_female.vrm");
    // The label after # asks for a part of the same file, here its first scene.
    auto scene = server().load<scene::Scene>("vrms/default_female.vrm#Scene0");
    settle();
    ASSERT_TRUE(server().is_loaded_with_dependencies(model.untyped_id()))
        << server().load_error(model.untyped_id()).value_or("");
    const Vrm& vrm = get(model);
    // Equal handles mean that the labelled request and the model refer to one scene asset, not to
    // two copies.
    EXPECT_EQ(vrm.scene, scene);
    // `bone` gives an index into the glTF nodes, so this checks the humanoid mapping and the node
    // list against each other.
    EXPECT_EQ(vrm.gltf.nodes.at(*vrm.extension.bone("hips")).name, "Hips");
    EXPECT_EQ(vrm.gltf.nodes.at(*vrm.extension.bone("head")).name, "Head");
    EXPECT_NE(vrm.extension.group(BlendShapePreset::Blink), nullptr);
    ASSERT_EQ(vrm.extension.spring_groups.size(), 1u);
    EXPECT_EQ(vrm.gltf.nodes.at(vrm.extension.spring_groups[0].bones.at(0)).name, "Hair1");
    // Without material properties the glTF material stands.
    ASSERT_EQ(vrm.gltf.materials.size(), 1u);
    // A roughness of 0.8 marks the material as the glTF one; converted materials have 1.0 in the
    // tests below.
    const auto& body = get(vrm.gltf.materials[0]);
    EXPECT_FLOAT_EQ(body.perceptual_roughness, 0.8f);
    EXPECT_TRUE(body.base_color_texture.has_value());
}

TEST_F(VrmModels, InstanceSpawnsTheModelOnceItIsLoaded) {
    auto model = server().load<Vrm>("vrms/default_female.vrm");
    // Spawned before the model is there: it waits.
    ecs::Entity avatar = spawn_instance(model);
    // The avatar hangs under an entity away from the origin, so that the hips' global position
    // below also proves that the spawned nodes inherit from the avatar's parent.
    ecs::Entity player = app.world().spawn(transform::Transform::from_xyz(4, 0, 0));
    (void)app.world().set_parent(avatar, player);
    settle();
    ASSERT_TRUE(app.update().has_value());
    const auto* instance = app.world().get<scene::SceneInstance>(avatar);
    ASSERT_NE(instance, nullptr);
    const std::size_t count = instance->entity_count;
    // The instance's count covers the spawned entities only; the avatar entity itself is not part
    // of it.
    EXPECT_EQ(app.world().descendants(avatar).size(), count);
    // Four frames have run by now. A count of one shows that the scene was announced once and not
    // again on each later frame.
    EXPECT_EQ(app.world().resource<Ready>().count, 1);
    for (const char* name : {"Hips", "Head", "LeftHand", "Hair3", "Body"}) {
        auto node = named(name);
        ASSERT_TRUE(node) << name;
        // Finding the name somewhere in the world is not enough: the node has to sit below this
        // avatar.
        const auto descendants = app.world().descendants(avatar);
        EXPECT_NE(std::ranges::find(descendants, *node), descendants.end()) << name;
    }
    // The hips stand where the model puts them, below the player's place.
    const auto* hips = app.world().get<transform::GlobalTransform>(*named("Hips"));
    ASSERT_NE(hips, nullptr);
    // The 4 comes from the player alone, handed down through the avatar to the hips.
    EXPECT_NEAR(hips->translation().x, 4.0f, 1e-5f);
    EXPECT_NEAR(hips->translation().y, 0.95f, 1e-5f);
    // A second instance of the same model gets its own entities.
    ecs::Entity twin = spawn_instance(model);
    // The model is already loaded, so a single frame is enough here, with no wait for loads.
    ASSERT_TRUE(app.update().has_value());
    ASSERT_NE(app.world().get<scene::SceneInstance>(twin), nullptr);
    EXPECT_EQ(app.world().descendants(twin).size(), count);
}

TEST_F(VrmModels, UserAvatarSourceServesCustomModels) {
    // The bytes are the unchanged default avatar, so only the source and the file name are new in
    // this test.
    auto custom = load_custom("0123abcd.vrm", default_avatar());
    EXPECT_EQ(server().load_state(custom.untyped_id()), LoadState::Loaded)
        << server().load_error(custom.untyped_id()).value_or("");
    EXPECT_EQ(get(custom).extension.meta.title, "Default 1");
    // The same name is not in the asset folder.
    auto plain = server().load<Vrm>("0123abcd.vrm");
    settle();
    // A name without a source must not fall back to "user-avatar", although the file exists there.
    EXPECT_EQ(server().load_state(plain.untyped_id()), LoadState::Failed);
}

TEST_F(VrmModels, MToonBecomesTheStandardMaterialOfTheScene) {
    // One entry is enough, because the avatar has one material. The rest of the document and the
    // binary chunk stay valid.
    auto model = load_custom("mtoon.vrm", edited(default_avatar(), [](Json& doc) {
                                 vrm_of(doc)["materialProperties"] = {testing::mtoon()};
                             }));
    ASSERT_EQ(server().load_state(model.untyped_id()), LoadState::Loaded)
        << server().load_error(model.untyped_id()).value_or("");
    const Vrm& vrm = get(model);
    auto labelled = server().load<mesh::StandardMaterial>("user-avatar://mtoon.vrm#Material0");
    // The converted material takes the place of the glTF one under the same label. The path, the
    // material list and the primitive all give the same handle, so nothing still points at an
    // unconverted material.
    EXPECT_EQ(labelled, vrm.gltf.materials.at(0));
    EXPECT_EQ(vrm.gltf.meshes.at(0).primitives.at(0).material, vrm.gltf.materials[0]);
    const mesh::StandardMaterial& m = get(vrm.gltf.materials[0]);
    EXPECT_EQ(m.base_color, mesh::srgb(1.0f, 0.5f, 0.25f, 0.8f));
    // The blend mode of 1 in the fixture becomes a mask, and `_Cutoff` supplies its threshold of
    // 0.3.
    EXPECT_EQ(m.alpha_mode, mesh::AlphaMode::Mask);
    EXPECT_FLOAT_EQ(m.alpha_cutoff, 0.3f);
    // A `_CullMode` of 0 culls no faces, so both sides are drawn.
    EXPECT_TRUE(m.double_sided);
    EXPECT_FALSE(m.unlit);
    // The fixture's entry has no metallic or roughness value. These two are fixed by the
    // conversion, and the 1.0 replaces the 0.8 of the glTF material.
    EXPECT_FLOAT_EQ(m.metallic, 0.0f);
    EXPECT_FLOAT_EQ(m.perceptual_roughness, 1.0f);
    // The emission colour arrives with its numbers unchanged, whereas the base colour above is
    // expected to pass through `mesh::srgb`.
    EXPECT_NEAR(m.emissive.r, 0.2f, 1e-6f);
    EXPECT_NEAR(m.emissive.g, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(m.normal_scale, 0.5f);
    ASSERT_TRUE(m.base_color_texture.has_value());
    // Texture 0 of the entry leads to image 0 of the document; the emission map names the same
    // texture and so shares the image.
    EXPECT_EQ(m.base_color_texture->image, vrm.gltf.images.at(0));
    ASSERT_TRUE(m.emissive_texture.has_value());
    EXPECT_EQ(m.emissive_texture->image, vrm.gltf.images[0]);
    // The entry sets `_BumpScale` but names no normal texture, so the scale alone must not produce
    // a map.
    EXPECT_FALSE(m.normal_map_texture.has_value());
    // Offset (0.5, 0.25), tiling 2: Unity's V runs upwards.
    const glm::vec3 corner = m.uv_transform * glm::vec3(0, 0, 1);
    // U is 0.5 + 2 * u. V is flipped, so its offset is 1 - 0.25 - 2 = -1.25, and V is -1.25 + 2 *
    // v. The corner (0, 0) lands on (0.5, -1.25) and (1, 1) on (2.5, 0.75).
    EXPECT_NEAR(corner.x, 0.5f, 1e-6f);
    EXPECT_NEAR(corner.y, -1.25f, 1e-6f);
    const glm::vec3 far = m.uv_transform * glm::vec3(1, 1, 1);
    EXPECT_NEAR(far.x, 2.5f, 1e-6f);
    EXPECT_NEAR(far.y, 0.75f, 1e-6f);

    // The spawned primitive shows that material.
    spawn_instance(model);
    ASSERT_TRUE(app.update().has_value());
    auto body = named("Body");
    ASSERT_TRUE(body);
    const auto* children = app.world().get<ecs::Children>(*body);
    ASSERT_NE(children, nullptr);
    // The material sits on a child of the named node, one level below "Body", so the node itself
    // is not the place to look.
    const auto* shown = app.world().get<mesh::MeshMaterial3d>((*children)[0]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->material, vrm.gltf.materials[0]);
}

// One shader name and the material it must lead to. The other properties of the entry are the same
// in each case, so differences in the result come from the shader name.
struct ShaderCase {
    // Used both as the file name and as the suffix of the test name, so it must be unique and made
    // of letters, digits or underscores.
    const char* name;
    const char* shader;
    bool unlit;
    mesh::AlphaMode alpha;
    // The glTF material (roughness 0.8) stands.
    bool gltf;
};

// GoogleTest finds this by argument-dependent lookup and prints the shader in failure messages, in
// place of the struct's raw bytes.
void PrintTo(const ShaderCase& c, std::ostream* os) {
    *os << c.shader;
}

class VrmShaders : public VrmModels, public ::testing::WithParamInterface<ShaderCase> {};

TEST_P(VrmShaders, ShaderChoosesTheMaterial) {
    const ShaderCase& c = GetParam();
    auto model = load_custom(std::string(c.name) + ".vrm", edited(default_avatar(), [&](Json& doc) {
                                 vrm_of(doc)["materialProperties"] = {testing::mtoon(c.shader)};
                             }));
    ASSERT_EQ(server().load_state(model.untyped_id()), LoadState::Loaded)
        << server().load_error(model.untyped_id()).value_or("");
    const mesh::StandardMaterial& m = get(get(model).gltf.materials.at(0));
    EXPECT_EQ(m.unlit, c.unlit);
    // Each entry carries a blend mode of 1 and the alpha test keyword, yet "VRM/UnlitTexture" must
    // come out opaque and "VRM/UnlitTransparent" blended: for the unlit shaders the name decides,
    // not these properties.
    EXPECT_EQ(m.alpha_mode, c.alpha);
    // Only the glTF shader keeps the file's roughness; the converted materials get 1.0, unlit ones
    // included.
    EXPECT_FLOAT_EQ(m.perceptual_roughness, c.gltf ? 0.8f : 1.0f);
    EXPECT_TRUE(m.base_color_texture.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Shaders, VrmShaders,
    ::testing::Values(
        ShaderCase{"mtoon", "VRM/MToon", false, mesh::AlphaMode::Mask, false},
        ShaderCase{"unlit", "VRM/UnlitTexture", true, mesh::AlphaMode::Opaque, false},
        ShaderCase{"cutout", "VRM/UnlitCutout", true, mesh::AlphaMode::Mask, false},
        ShaderCase{"transparent", "VRM/UnlitTransparent", true, mesh::AlphaMode::Blend, false},
        ShaderCase{"gltf", "VRM_USE_GLTFSHADER", false, mesh::AlphaMode::Opaque, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that must not load, and a part of the message it must fail with.
struct RefusedCase {
    const char* name;
    // A function and not the bytes themselves: the avatar is read and edited when the case runs,
    // not while the tests are being registered.
    std::function<Bytes()> bytes;
    const char* error;
};

// Prints the short name, since a `std::function` has nothing readable to show.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes with(const std::function<void(Json&)>& edit) {
    return edited(default_avatar(), edit);
}

Bytes text_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class RefusedVrm : public VrmModels, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedVrm, LoadFailsWithAClearErrorAndSpawnsNothing) {
    const RefusedCase& c = GetParam();
    auto model = load_custom(std::string(c.name) + ".vrm", c.bytes());
    // `Failed` is asserted first, because the message checks below mean nothing for a model that
    // loaded or is still loading.
    ASSERT_EQ(server().load_state(model.untyped_id()), LoadState::Failed);
    const std::string error = server().load_error(model.untyped_id()).value_or("");
    // Only a substring has to match, so a case can leave out the path and the wording around it.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Whatever the cause, the message must also name the file with its source, so that a log line
    // is enough to find the model.
    EXPECT_NE(error.find("user-avatar://" + std::string(c.name) + ".vrm"), std::string::npos)
        << error;
    // An instance of a failed model stays a bare entity: the frame runs without an error, adds no
    // children and leaves no `SceneRoot` behind.
    ecs::Entity avatar = spawn_instance(model);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_TRUE(app.world().descendants(avatar).empty());
    EXPECT_EQ(app.world().get<scene::SceneRoot>(avatar), nullptr);
}

// The cases go from the outside in: first the container, then the glTF document, then the VRM
// extension and its parts. Each edit breaks one thing, so that the earlier checks pass and the
// expected message comes from the check in question.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedVrm,
    ::testing::Values(
        RefusedCase{"text", [] { return text_bytes("hello, this is no model"); },
                    "is not a VRM model: not a binary glTF (GLB) file"},
        RefusedCase{"json_gltf", [] { return text_bytes(R"({"asset":{"version":"2.0"}})"); },
                    "not a binary glTF (GLB) file"},
        RefusedCase{"truncated",
                    [] {
                        Bytes b = default_avatar();
                        // The header survives the cut and still declares the full length, which no
                        // longer agrees with the bytes that are there.
                        b.resize(b.size() / 2);
                        return b;
                    },
                    "declares more bytes than the file has"},
        RefusedCase{"broken_gltf",
                    [] { return with([](Json& doc) { doc["accessors"][0]["count"] = 100000; }); },
                    "accessor 0 reaches past its buffer"},
        RefusedCase{"no_scene",
                    [] {
                        return with([](Json& doc) {
                            // Both keys go, so that no default scene index is left pointing into a
                            // missing list.
                            doc.erase("scene");
                            doc.erase("scenes");
                        });
                    },
                    "is not a usable VRM model: it has no scene"},
        RefusedCase{"no_extension",
                    [] { return with([](Json& doc) { doc["extensions"].erase("VRM"); }); },
                    "the document has no VRM extension"},
        RefusedCase{"extension_not_object",
                    [] { return with([](Json& doc) { vrm_of(doc) = Json::array(); }); },
                    "extensions.VRM is not an object"},
        RefusedCase{"no_bones",
                    [] { return with([](Json& doc) { vrm_of(doc).erase("humanoid"); }); },
                    "humanoid.humanBones is missing"},
        RefusedCase{"no_hips",
                    [] {
                        return with([](Json& doc) {
                            auto& bones = vrm_of(doc)["humanoid"]["humanBones"];
                            // Relies on the hips being the first entry of the avatar's bone list.
                            // The other bones stay, so the list is still there but lacks a bone it
                            // must have.
                            bones.erase(bones.begin());
                        });
                    },
                    "humanoid has no \"hips\" bone"},
        RefusedCase{"bone_node_missing",
                    [] {
                        return with([](Json& doc) {
                            // The 5 reappears in the expected message: errors give the position in
                            // the list as well as the bad node.
                            vrm_of(doc)["humanoid"]["humanBones"][5]["node"] = 999;
                        });
                    },
                    "humanoid.humanBones[5].node names node 999, which does not exist"},
        RefusedCase{
            "bind_target_missing",
            [] {
                return with([](Json& doc) {
                    // With three morph targets the valid indices are 0 to 2, so 7 is out of range,
                    // and the message reports both numbers.
                    vrm_of(doc)["blendShapeMaster"]["blendShapeGroups"][2]["binds"][0]["index"] = 7;
                });
            },
            "names morph target 7, which does not exist (3 in the document)"},
        RefusedCase{"spring_bone_text",
                    [] {
                        return with([](Json& doc) {
                            // The name of an existing node is still refused, because bones are
                            // referred to by index.
                            vrm_of(doc)["secondaryAnimation"]["boneGroups"][0]["bones"] = {"Hair1"};
                        });
                    },
                    "secondaryAnimation.boneGroups[0].bones[0] is not a node index"},
        RefusedCase{"collider_group_missing",
                    [] {
                        return with([](Json& doc) {
                            vrm_of(doc)["secondaryAnimation"]["boneGroups"][0]["colliderGroups"] = {
                                3};
                        });
                    },
                    "names collider group 3, which does not exist"},
        RefusedCase{"drag_text",
                    [] {
                        return with([](Json& doc) {
                            vrm_of(doc)["secondaryAnimation"]["boneGroups"][0]["dragForce"] =
                                "much";
                        });
                    },
                    "secondaryAnimation.boneGroups[0].dragForce is not a number"},
        RefusedCase{
            "huge_radius",
            [] {
                return with([](Json& doc) {
                    vrm_of(
                        doc)["secondaryAnimation"]["colliderGroups"][0]["colliders"][0]["radius"] =
                        1e300;
                });
            },
            "colliders[0].radius is not a finite number"},
        RefusedCase{"mtoon_texture_missing",
                    [] {
                        return with([](Json& doc) {
                            Json m = testing::mtoon();
                            // Only this one reference is changed; the emission map still names
                            // texture 0, so the message has to single out `_MainTex`.
                            m["textureProperties"]["_MainTex"] = 9;
                            vrm_of(doc)["materialProperties"] = {m};
                        });
                    },
                    "textureProperties._MainTex names texture 9, which does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no asset server to register a loader with, the plugin must stay inert: the app still builds
// and runs a frame, and no `Vrm` storage appears.
TEST(VrmPluginAlone, WithoutAnAssetServerAddsNothing) {
    app::App app;
    app.add_plugins(VrmPlugin{});
    EXPECT_TRUE(app.build().has_value());
    EXPECT_FALSE(app.world().contains_resource<asset::Assets<Vrm>>());
    EXPECT_TRUE(app.update().has_value());
}

}  // namespace
}  // namespace engine::vrm
