// The companion's live portrait frame by frame without a window: which avatar it wears, its
// nodes put on the portrait's layer once, its head found and the camera aimed at it, the blink,
// the voice's mouth, the smile and the sway, and its toon materials held in a studio light of
// their own while the city's avatars keep the sun.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/render/visibility.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/companion/muse_plugin.hpp"
#include "kovali/companion/muse_portrait.hpp"
#include "kovali/companion/muse_widget.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;
using engine::transform::Transform;
using kovali::Face;
using kovali::muse::FaceBind;
using kovali::muse::FaceSpec;

// Absolute slack for weights and heights that come out of float arithmetic. Values that are merely
// stored and read back are compared exactly instead.
constexpr float kTolerance = 1e-5F;

TEST(CompanionPortrait, EyesBlinkOnceEveryCycle) {
    const struct {
        float t, weight;
    } cases[] = {{0.0F, 0.0F},  {4.38F, 0.0F}, {4.44F, 0.5F}, {4.5F, 1.0F},
                 {4.62F, 0.0F}, {2.0F, 0.0F},  {9.2F, 1.0F},  {4.7F + 4.38F, 0.0F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(kovali::muse::blink_weight(c.t), c.weight, kTolerance);
    }
}

// The amplitude is multiplied by 6 and capped at 0.9: 0.1 gives 0.6, 0.15 just reaches the cap,
// and 0.8 would give 4.8 but stays at 0.9. Another target, no target or no amplitude gives 0,
// however loud the voice is.
TEST(CompanionPortrait, MouthFollowsOnlyTheCompanionsVoice) {
    const std::uint32_t yuvo = kovali::companion_target;
    const struct {
        const char* name;
        std::optional<std::uint32_t> target;
        std::optional<float> amplitude;
        float weight;
    } cases[] = {
        {"quiet voice", yuvo, 0.0F, 0.0F},          {"a tenth", yuvo, 0.1F, 0.6F},
        {"from 0.15 wide open", yuvo, 0.15F, 0.9F}, {"loud stays wide open", yuvo, 0.8F, 0.9F},
        {"no voice", yuvo, std::nullopt, 0.0F},     {"a resident speaking", 7U, 0.5F, 0.0F},
        {"nobody", std::nullopt, 0.5F, 0.0F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(kovali::muse::mouth_weight(c.target, c.amplitude), c.weight, kTolerance);
    }
}

// The portrait asset wins over the profile's face number as soon as the library's index knows it.
// Until then, with no asset named, an unknown one or no library at all, the face number stands,
// here 0.
TEST(CompanionPortrait, TheProfilesPortraitAvatarOnceTheLibraryHasIt) {
    kovali::avatar::Library library;
    library.index["abc"] = 2;
    kovali::Muse muse;
    muse.profile.face = 0;
    EXPECT_EQ(kovali::muse::wanted_face(muse, &library), 0U);
    muse.profile.portrait_asset = "zzz";
    EXPECT_EQ(kovali::muse::wanted_face(muse, &library), 0U);
    EXPECT_EQ(kovali::muse::wanted_face(muse, nullptr), 0U);
    muse.profile.portrait_asset = "abc";
    EXPECT_EQ(kovali::muse::wanted_face(muse, &library), 2U);
}

// The height is the head bone's y in the avatar's own space, moved down by the 100 units the
// portrait stands below the origin and raised by 0.04: 1.5 becomes -98.46. The three fallbacks are
// an avatar without a head bone, an index past the two avatars and no library, and they share one
// fixed height.
TEST(CompanionPortrait, CameraStandsAtTheHeadBonesHeight) {
    kovali::avatar::Library library;
    library.avatars.resize(2);
    library.avatars[1].nodes.resize(2);
    // Matrices in glm are indexed by column first, so [3][1] is the y of the translation.
    library.avatars[1].nodes[1].world[3][1] = 1.5F;
    library.avatars[1].humanoid["head"] = 1;
    EXPECT_NEAR(kovali::muse::portrait_camera_height(&library, 1), 1.5F - 100.0F + 0.04F,
                kTolerance);
    EXPECT_FLOAT_EQ(kovali::muse::portrait_camera_height(&library, 0), -98.36F);
    EXPECT_FLOAT_EQ(kovali::muse::portrait_camera_height(&library, 5), -98.36F);
    EXPECT_FLOAT_EQ(kovali::muse::portrait_camera_height(nullptr, 1), -98.36F);
}

// The plugin's systems on a hand-made avatar scene: the loaded model's nodes are spawned below
// the Face entity by the test, as the model instance would.
class Portrait : public ::testing::Test {
  protected:
    // Runs before each test on a fresh fixture, so no test sees another's entities or clock. The
    // resources and both face descriptions are in place before the companion's plugin is added,
    // and the first frame then runs the start-up that spawns the Face entity and the camera.
    void SetUp() override {
        app.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                        mesh::MeshPlugin{}, render::RenderPlugin{});
        app.insert_resource(kovali::NpcUi{});
        app.insert_resource(engine::time::RealTime{});
        FaceSpec face0;
        // The two descriptions name different heads, so a node called "Head" serves face 1 and
        // can't make face 0 ready by accident.
        face0.head = "Head0";
        FaceSpec face1;
        face1.head = "Head";
        // Target 9 lies past the three morph weights that the expression test gives the body, so
        // this bind has to be skipped without writing or growing the list.
        face1.blink = {{"Body", 0, 1.0F}, {"Body", 9, 1.0F}};
        face1.mouth = {{"Body", 1, 1.0F}};
        // The bind's own 0.5 scales the smile, which tells a scaled weight from one that is
        // written through unchanged.
        face1.joy = {{"Body", 2, 0.5F}};
        app.insert_resource(kovali::muse::Faces{{face0, face1}});
        app.add_plugins(kovali::MusePlugin{});
        // The widget with its portrait, which the game builds in its start-up chain.
        app.add_systems(engine::app::Startup, engine::ecs::system<&kovali::muse::setup>());
        // Zero seconds, so the tests begin with the clock at 0 and a later step(4.5) lands exactly
        // on the closed eyes of the first cycle.
        step(0.0);
    }
    // Moves the clock by hand and then runs one frame, so the animation depends on the sum of the
    // steps and not on how fast the test runs. A failed ASSERT here ends this helper, not the test
    // that called it.
    void step(double seconds) {
        world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }
    ecs::World& world() { return app.world(); }
    // Looks the entity up afresh on each call, because a change of face despawns the old root and
    // spawns another. Without any Face it returns the placeholder.
    ecs::Entity face_root() {
        ecs::Entity found = ecs::Entity::placeholder();
        for (ecs::Entity e : ecs::Query<ecs::Entity, ecs::With<Face>>(world()))
            found = e;
        return found;
    }
    // The name matters: the face descriptions find their head and their morph targets by node
    // name.
    ecs::Entity child(ecs::Entity parent, std::string name, Transform place = {}) {
        const ecs::Entity e = world().spawn(ecs::Name(std::move(name)), place);
        (void)world().set_parent(e, parent);
        return e;
    }
    kovali::Muse& muse() { return world().resource_mut<kovali::Muse>(); }
    engine::asset::Assets<mesh::StandardMaterial>& materials() {
        return world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    }
    engine::app::App app;
};

TEST_F(Portrait, ANewFaceReplacesTheAvatarAndIsReadyOnceItsHeadExists) {
    const ecs::Entity first = face_root();
    child(first, "Head");
    // Captured over two frames and compared as a whole, so a ready line printed again in the
    // second frame would fail the test.
    testing::internal::CaptureStdout();
    step(0.0);
    EXPECT_TRUE(muse().portrait_ready);
    step(0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MUSE_PORTRAIT_READY face=1\n");

    // Asking for another face takes effect within one frame: the old root is gone, a new one wears
    // index 0 on the portrait's layer, and readiness is withdrawn until the new head turns up.
    muse().profile.face = 0;
    step(0.0);
    EXPECT_FALSE(world().contains(first));
    const ecs::Entity second = face_root();
    ASSERT_NE(second, first);
    EXPECT_EQ(world().get<Face>(second)->index, 0U);
    EXPECT_EQ(world().get<render::RenderLayers>(second)->mask, 2U);
    EXPECT_FALSE(muse().portrait_ready);
    // A further frame without any nodes must not make the portrait ready; it waits for the head,
    // not for a number of frames.
    step(0.0);
    EXPECT_FALSE(muse().portrait_ready);

    // The head hangs two levels below the root here, so the search has to go through all
    // descendants and not just the direct children.
    const ecs::Entity body = child(second, "Body");
    child(body, "Head0");
    testing::internal::CaptureStdout();
    step(0.0);
    step(0.0);
    EXPECT_TRUE(muse().portrait_ready);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MUSE_PORTRAIT_READY face=0\n");
}

TEST_F(Portrait, EachNodeIsLayeredOnceAndTheCameraAimedEveryFrame) {
    const ecs::Entity node = child(face_root(), "Hips");
    step(0.0);
    EXPECT_TRUE(world().has<kovali::muse::Layered>(node));
    EXPECT_EQ(world().get<render::RenderLayers>(node)->mask, 2U);
    // Once layered, a node is left as it is.
    world().insert(node, render::RenderLayers{4});
    step(0.0);
    EXPECT_EQ(world().get<render::RenderLayers>(node)->mask, 4U);

    ecs::Entity camera = ecs::Entity::placeholder();
    for (ecs::Entity e : ecs::Query<ecs::Entity, ecs::With<kovali::PortraitCamera>>(world()))
        camera = e;
    *world().get_mut<Transform>(camera) = Transform::from_xyz(3, 3, 3);
    // The camera was moved away by hand; one frame puts it back, unlike the node above, whose
    // changed layer mask is left alone.
    step(0.0);
    EXPECT_EQ(world().get<Transform>(camera)->translation, glm::vec3(0.0F, -98.36F, 0.5F));
    // The identity rotation, written w first in glm, which looks along -Z.
    EXPECT_EQ(world().get<Transform>(camera)->rotation, glm::quat(1, 0, 0, 0));
}

TEST_F(Portrait, ExpressionsMoveTheBoundMorphTargetsAndTheHead) {
    const glm::quat rest = glm::angleAxis(0.3F, glm::vec3(0, 1, 0));
    const ecs::Entity head = child(face_root(), "Head", Transform::from_rotation(rest));
    const ecs::Entity body = child(face_root(), "Body");
    // Starting at 0.7 shows that the weights are really written, also where the new value is 0.
    world().insert(body, mesh::MorphWeights{{0.7F, 0.7F, 0.7F}});
    step(0.0);
    // At rest: eyes open, mouth shut, the smile at its share of the bind, the head unturned.
    const auto* weights = world().get<mesh::MorphWeights>(body);
    EXPECT_NEAR(weights->weights[0], 0.0F, kTolerance);
    EXPECT_NEAR(weights->weights[1], 0.0F, kTolerance);
    EXPECT_NEAR(weights->weights[2], 0.12F * 0.5F, kTolerance);
    EXPECT_EQ(weights->weights.size(), 3U);  // the bind past the targets is ignored
    // At time 0 the sway adds no turn, so the head keeps the rotation it was spawned with.
    const glm::quat turned = world().get<Transform>(head)->rotation;
    EXPECT_NEAR(glm::dot(turned, rest), 1.0F, kTolerance);

    step(4.5);
    EXPECT_NEAR(world().get<mesh::MorphWeights>(body)->weights[0], 1.0F, 1e-4F);
    // The sway is laid over the rest pose and stays small: a dot product above 0.99 means a turn
    // of less than about 16 degrees. The absolute value is needed because a quaternion and its
    // negative are the same rotation.
    EXPECT_GT(std::abs(glm::dot(world().get<Transform>(head)->rotation, rest)), 0.99F);
    EXPECT_NE(world().get<Transform>(head)->rotation, rest);
}

TEST_F(Portrait, TheLastExpressionOnOneTargetWins) {
    // All three expressions write the same target with full weight. Mid-blink the blink asks for
    // 1, the shut mouth for 0 and the smile for 0.12, so the result of 0.12 shows that values
    // replace each other and are neither added nor maximised.
    world().resource_mut<kovali::muse::Faces>().specs[1] =
        FaceSpec{{{"Body", 0, 1.0F}}, {{"Body", 0, 1.0F}}, {{"Body", 0, 1.0F}}, "Head"};
    const ecs::Entity body = child(face_root(), "Body");
    world().insert(body, mesh::MorphWeights{{0.7F}});
    step(4.5);  // mid-blink
    EXPECT_NEAR(world().get<mesh::MorphWeights>(body)->weights[0], 0.12F, kTolerance);
}

// A face index without its description still gets layered, but has no head and no binds.
TEST_F(Portrait, AFaceWithoutItsDescriptionIsNeverReady) {
    // Leaves one description, for face 0, while the profile's default is face 1, whose index now
    // lies past the end of the list.
    world().resource_mut<kovali::muse::Faces>().specs.resize(1);
    const ecs::Entity head = child(face_root(), "Head");
    step(0.0);
    EXPECT_TRUE(world().has<kovali::muse::Layered>(head));
    EXPECT_FALSE(world().has<kovali::muse::Head>(head));
    EXPECT_FALSE(muse().portrait_ready);
}

TEST_F(Portrait, PortraitMaterialsAreCopiesInTheStudioLight) {
    mesh::StandardMaterial toon;
    toon.toon_light = mesh::ToonLight{};
    // This material follows the sun by default, which the checks on the shared original at the end
    // rely on.
    const auto shared = materials().add(toon);
    const auto plain = materials().add(mesh::StandardMaterial{});
    // A city avatar and the portrait share the toon material; two portrait meshes use it. A plain
    // material (the default avatars have no toon ones) is copied into the studio light too.
    const ecs::Entity city = world().spawn(mesh::MeshMaterial3d{shared});
    const ecs::Entity first = child(face_root(), "Skin");
    const ecs::Entity second = child(face_root(), "Hair");
    const ecs::Entity other = child(face_root(), "Eyes");
    world().insert(first, mesh::MeshMaterial3d{shared});
    world().insert(second, mesh::MeshMaterial3d{shared});
    world().insert(other, mesh::MeshMaterial3d{plain});
    world().spawn(render::DirectionalLight{.color = glm::vec3(1), .illuminance = 5.0F},
                  Transform{});
    // Two frames, since the second one must recognise the copies as done and not copy them again.
    step(0.0);
    step(0.0);
    const auto copy = world().get<mesh::MeshMaterial3d>(first)->material;
    EXPECT_NE(copy.id(), shared.id());
    EXPECT_EQ(world().get<mesh::MeshMaterial3d>(second)->material.id(), copy.id());
    const auto plain_copy = world().get<mesh::MeshMaterial3d>(other)->material;
    EXPECT_NE(plain_copy.id(), plain.id());
    EXPECT_NE(plain_copy.id(), copy.id());
    // The light is added to the copy alone; the plain source still has none.
    EXPECT_FALSE(materials().get(plain.id())->toon_light);
    EXPECT_EQ(world().get<mesh::MeshMaterial3d>(city)->material.id(), shared.id());

    // Call this only for a material that has a toon light, as it dereferences the optional; the
    // plain source would not do.
    const auto light_of = [&](const auto& handle) {
        return *materials().get(handle.id())->toon_light;
    };
    EXPECT_FALSE(light_of(copy).from_sun);
    EXPECT_EQ(light_of(copy).towards, kovali::muse::kStudioTowards);
    EXPECT_NEAR(light_of(copy).color.r, kovali::muse::kStudioIlluminance, 1e-3F);
    EXPECT_EQ(light_of(plain_copy), light_of(copy));
    EXPECT_TRUE(light_of(shared).from_sun);
    // White at illuminance 5 gives (5, 5, 5): the city's material still takes its colour from the
    // sun spawned above.
    EXPECT_EQ(light_of(shared).color, glm::vec3(5.0F));
    // One copy per source material, however many frames and meshes.
    std::size_t toons = 0;
    materials().for_each(
        [&](auto, const mesh::StandardMaterial& m) { toons += m.toon_light ? 1 : 0; });
    // The shared material, its one copy for both skin and hair, and the plain one's copy. A copy
    // per mesh would make 4, and a copy per frame more still.
    EXPECT_EQ(toons, 3U);
}

}  // namespace
