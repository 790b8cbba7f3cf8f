// Spawned VRM models drawn by the render plugin from their entities alone: the default avatar
// and an MToon copy of it stand in front of a camera and show where they stand, posed by their
// skeletons.
#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_instance.hpp>
#include <engine/vrm/vrm_plugin.hpp>

#include <kovali/testing/scratch_folder.hpp>

#include "../../render/gui_tests/world_fixture.hpp"
#include "../tests/vrm_files.hpp"

namespace engine::vrm {
namespace {

using render::Color8;

bool is_clear(Color8 c) {
    return c.r <= 2 && c.g <= 2 && c.b <= 2;
}

class VrmRender : public render::WorldDrawTest {
  protected:
    VrmRender() { asset_folder = testing::default_assets.string(); }
    void add_asset_sources() override {
        asset::register_asset_source(app, "user-avatar", scratch.path());
    }
    void add_plugins_before_render() override {
        app.add_plugins(scene::ScenePlugin{}, VrmPlugin{});
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        spawn_camera({0, 1.0F, 5.0F}, {0, 1.0F, 0});
        app.world().resource_mut<render::AmbientLight>().brightness = 0.4F;
        app.world().spawn(render::DirectionalLight{},
                          transform::Transform::from_rotation(glm::quatLookAtRH(
                              glm::normalize(glm::vec3(0, -0.5F, -1)), glm::vec3(0, 1, 0))));
    }
    asset::Handle<Vrm> load(const std::string& path) {
        auto model = app.world().resource_mut<asset::AssetServer>().load<Vrm>(path);
        return model;
    }
    void expect_loaded(const asset::Handle<Vrm>& model) {
        auto& server = app.world().resource_mut<asset::AssetServer>();
        EXPECT_TRUE(server.is_loaded_with_dependencies(model.untyped_id()))
            << server.load_error(model.untyped_id()).value_or("");
    }
    ecs::Entity named(std::string_view name) {
        for (auto [entity, n] : ecs::Query<ecs::Entity, const ecs::Name&>(app.world())) {
            if (n == name) {
                return entity;
            }
        }
        return ecs::Entity::placeholder();
    }

    ScratchFolder scratch;
};

TEST_F(VrmRender, SpawnedModelsShowWhereTheyStand) {
    // A copy whose MToon colour is pure green.
    testing::write_file(scratch.path() / "green.vrm",
                        testing::edited(testing::default_avatar(), [](nlohmann::json& doc) {
                            nlohmann::json m = testing::mtoon();
                            m["vectorProperties"]["_Color"] = {0.0, 1.0, 0.0, 1.0};
                            m["vectorProperties"]["_MainTex"] = {0.0, 0.0, 1.0, 1.0};
                            m["vectorProperties"]["_EmissionColor"] = {0.0, 0.0, 0.0, 1.0};
                            m["floatProperties"]["_BlendMode"] = 0;
                            testing::vrm_of(doc)["materialProperties"] = {m};
                        }));
    auto plain = load("vrms/default_female.vrm");
    auto green = load("user-avatar://green.vrm");
    app.world().spawn(transform::Transform::from_xyz(-0.8F, 0, 0), VrmInstance{plain});
    app.world().spawn(transform::Transform::from_xyz(0.8F, 0, 0), VrmInstance{green});
    settle();
    expect_loaded(plain);
    expect_loaded(green);

    const render::Image image = capture();
    // Two bodies of one skinned mesh each.
    EXPECT_EQ(app.world().resource<render::RenderStats>().items, 2u);
    const Color8 plain_chest = at(image, {-0.8F, 1.25F, 0});
    const Color8 plain_head = at(image, {-0.8F, 1.62F, 0});
    const Color8 green_chest = at(image, {0.8F, 1.25F, 0});
    EXPECT_FALSE(is_clear(plain_chest));
    EXPECT_FALSE(is_clear(plain_head));
    EXPECT_FALSE(is_clear(green_chest));
    // The default avatar's pink skin; the MToon colour tints the other one green.
    EXPECT_GT(plain_chest.r, plain_chest.g);
    EXPECT_GT(green_chest.g, green_chest.r);
    EXPECT_GT(green_chest.g, green_chest.b);
    // Between and beside them, at knee height, and above the heads: nothing.
    EXPECT_TRUE(is_clear(at(image, {0, 0.5F, 0})));
    EXPECT_TRUE(is_clear(at(image, {-1.9F, 0.5F, 0})));
    EXPECT_TRUE(is_clear(at(image, {0.8F, 2.1F, 0})));
    EXPECT_TRUE(errors.empty());
}

// The avatar stands in a T pose facing -Z, as VRM 0.x models do, its left arm along -X at
// 1.4 m; turning the upper-arm joint down swings the arm beside the body.
TEST_F(VrmRender, AMovedJointMovesItsArm) {
    auto model = load("vrms/default_female.vrm");
    app.world().spawn(transform::Transform{}, VrmInstance{model});
    settle();
    expect_loaded(model);

    render::Image image = capture();
    const glm::vec3 forearm{-0.5F, 1.4F, 0};
    const glm::vec3 beside_hip{-0.15F, 1.0F, 0};
    EXPECT_FALSE(is_clear(at(image, forearm)));
    EXPECT_TRUE(is_clear(at(image, beside_hip)));

    const ecs::Entity arm = named("LeftArm");
    ASSERT_TRUE(app.world().contains(arm));
    app.world().get_mut<transform::Transform>(arm)->rotation =
        glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    image = capture();
    EXPECT_TRUE(is_clear(at(image, forearm)));
    EXPECT_FALSE(is_clear(at(image, beside_hip)));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::vrm
