// A car's loaded model prepared once: the material finish table, the emissive gain and the
// brake-light rule, a material copy per mesh, the tagged wheel and door nodes and the lamps.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/vehicles/vehicles_systems.hpp"
#include "support/vehicle_app.hpp"

namespace {

using namespace vehicle_app;
using engine::mesh::StandardMaterial;
using engine::transform::Transform;
using kovali::CarLamp;
using kovali::CarPaint;
using kovali::CarPart;

// Runs the car preparation on hand-built input and compares the outcome with exact numbers. The
// first test calls `finish` directly on materials from `plain`, while the others go through the
// `Model` fixture, whose constructor registers `prepare` and spawns the car. A test then hangs
// named nodes below that car with `node` and runs `app.frame()`. The nodes have to be in place
// before the frame that finds the front left wheel, since a prepared car is not prepared again.
// Part tags are read back from the nodes, materials and paint from their mesh children.
StandardMaterial plain(float metallic, float roughness) {
    StandardMaterial m;
    m.base_color = glm::vec4(0.4F, 0.5F, 0.6F, 1.0F);
    m.metallic = metallic;
    m.perceptual_roughness = roughness;
    return m;
}

TEST(VehicleFinish, ClassesByNameThenByMaterial) {
    struct Case {
        const char* name;
        float metallic;
        float roughness;
        float roughness_after;
        float metallic_after;
        float clearcoat_after;
    };
    // A name that matches decides the finish whatever the numbers say: "Rim Alloy" gets the metal
    // finish at metallic 0.1. With an empty name the values decide: metallic 0.95 gives the rim
    // finish, 0.7 the paint finish, and roughness 0.05 at metallic 0.2 the glass finish. The last
    // row meets none of these and keeps 0.5 and 0.2.
    const std::vector<Case> cases{
        {"Door Glass Paint", 0.0F, 0.9F, 0.38F, 0.78F, 1.0F},  // "Paint" is tested first
        {"Window Glass", 0.0F, 0.9F, 0.025F, 0.0F, 1.0F},
        {"Rim Alloy", 0.1F, 0.9F, 0.14F, 1.0F, 0.0F},
        {"Grille Trim", 0.3F, 0.9F, 0.28F, 0.3F, 0.6F},
        {"paint", 0.2F, 0.5F, 0.5F, 0.2F, 0.0F},  // names are case-sensitive
        {"", 0.95F, 0.5F, 0.14F, 1.0F, 0.0F},
        {"", 0.7F, 0.5F, 0.38F, 0.78F, 1.0F},
        {"", 0.2F, 0.05F, 0.025F, 0.0F, 1.0F},
        {"", 0.2F, 0.5F, 0.5F, 0.2F, 0.0F},
    };
    for (const Case& c : cases) {
        // Four rows share the empty name, so the trace adds the two input numbers to tell them
        // apart.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.metallic) + " " +
                     std::to_string(c.roughness));
        StandardMaterial m = plain(c.metallic, c.roughness);
        kovali::vehicles::finish(m, c.name);
        EXPECT_FLOAT_EQ(m.perceptual_roughness, c.roughness_after);
        EXPECT_FLOAT_EQ(m.metallic, c.metallic_after);
        EXPECT_FLOAT_EQ(m.clearcoat, c.clearcoat_after);
    }
    // Glass replaces the authored colour with a dark tint, whereas paint below keeps its own
    // colour, so a car's body colour survives the tuning.
    StandardMaterial glass = plain(0.0F, 0.9F);
    kovali::vehicles::finish(glass, "Glass");
    EXPECT_EQ(glass.base_color, engine::mesh::srgb(0.012F, 0.02F, 0.035F, 1.0F));
    EXPECT_FLOAT_EQ(glass.reflectance, 0.9F);
    EXPECT_FLOAT_EQ(glass.clearcoat_perceptual_roughness, 0.02F);
    StandardMaterial paint = plain(0.7F, 0.5F);
    kovali::vehicles::finish(paint, "");
    EXPECT_EQ(paint.base_color, glm::vec4(0.4F, 0.5F, 0.6F, 1.0F));
    EXPECT_FLOAT_EQ(paint.clearcoat_perceptual_roughness, 0.035F);

    StandardMaterial lens = plain(0.7F, 0.5F);
    // A trace of blue, 0.01, is enough to count as emissive, and it outranks both the name "Paint"
    // and the metallic value of 0.7.
    lens.emissive = {0.0F, 0.0F, 0.01F};
    kovali::vehicles::finish(lens, "Paint");
    EXPECT_FLOAT_EQ(lens.perceptual_roughness, 0.5F);  // emissive materials stay as they are
    EXPECT_FLOAT_EQ(lens.clearcoat, 0.0F);
}

// A car with a hand-built model below it: named nodes, each with one mesh child.
class Model : public ::testing::Test {
  protected:
    Model() {
        app.app().add_systems(engine::app::Update, ecs::system<&kovali::vehicles::prepare>());
        kovali::Car car;
        car.id = 9;
        // Width 2, height 1.5 and length 4; the lamp positions expected in the last test belong to
        // this size and change with it.
        car.spec.size = {2.0F, 1.5F, 4.0F};
        car_entity = app.world().spawn(std::move(car), Transform{});
    }

    engine::asset::Handle<StandardMaterial> material(StandardMaterial m) {
        return app.world().resource_mut<engine::asset::Assets<StandardMaterial>>().add(
            std::move(m));
    }
    // The mesh must carry a material component whose asset exists, because neither pointer is
    // checked. Call it again after a frame that may prepare the car, as preparation swaps the
    // handle.
    const StandardMaterial& material_of(ecs::Entity mesh) {
        const auto* used = app.world().get<engine::mesh::MeshMaterial3d>(mesh);
        return *app.world().resource<engine::asset::Assets<StandardMaterial>>().get(
            used->material.id());
    }

    // A node named `name` at `at` with a mesh child of this material; returns the mesh child.
    ecs::Entity node(const std::string& name, glm::vec3 at,
                     engine::asset::Handle<StandardMaterial> used, std::string material_name = "") {
        const ecs::Entity n = app.world().spawn(ecs::Name(name), Transform::from_translation(at));
        (void)app.world().set_parent(n, car_entity);
        const ecs::Entity mesh = app.world().spawn(Transform{}, engine::mesh::MeshMaterial3d{used});
        // An empty name leaves the component out altogether, so the tests cover meshes with and
        // without a `MaterialName`.
        if (!material_name.empty())
            app.world().insert(mesh, engine::scene::MaterialName{std::move(material_name)});
        (void)app.world().set_parent(mesh, n);
        // Keeps the node, not the mesh: `CarPart` sits on the named node, and the mesh child is
        // already the return value. A repeated name would replace the earlier entry.
        nodes[name] = n;
        return mesh;
    }

    VehicleApp app;
    ecs::Entity car_entity;
    std::map<std::string, ecs::Entity> nodes;
};

TEST_F(Model, AModelWithoutWheelFLIsNeverPrepared) {
    // The lower-case "w" is the point: node names are matched by case, so this model counts as
    // having no front left wheel.
    node("wheel_FL", {0, 0, 0}, material(plain(0.0F, 0.5F)));
    for (int i = 0; i < 3; ++i)
        app.frame();
    EXPECT_EQ(app.world().get<kovali::Prepared>(car_entity), nullptr);
    // An unready car is left wholly alone, with no parts or lamps added early that a later attempt
    // would add again.
    EXPECT_TRUE(app.with<CarPart>().empty());
    EXPECT_TRUE(app.with<CarLamp>().empty());
}

TEST_F(Model, PartsAreTaggedAndEveryMeshGetsItsOwnTunedCopy) {
    const auto shared = material(plain(0.7F, 0.5F));
    const ecs::Entity body = node("Body", {0, 0, 0}, shared, "Body Paint");
    const ecs::Entity door = node("Door_Left", {-1, 0.5F, -0.5F}, shared);
    node("Door_Right", {1, 0.5F, -0.5F}, material(plain(0.0F, 0.5F)));
    // The order matters: the position in this array is the `wheel` index expected below, 0 for
    // front left up to 3 for rear right.
    const char* wheels[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    for (const char* wheel : wheels)
        node(wheel, {0, 0.35F, 0}, material(plain(0.95F, 0.3F)), "Tyre");
    StandardMaterial red = plain(0.0F, 0.4F);
    // The three emissive materials probe the brake-light rule: a strong red with hardly any green,
    // an orange with a quarter as much green as red, and a pure red of only 0.1. Only the first
    // one qualifies.
    red.emissive = {0.5F, 0.01F, 0.0F};
    const ecs::Entity tail = node("Tail", {0, 0.7F, 2}, material(red), "Lens");
    StandardMaterial orange = plain(0.0F, 0.4F);
    orange.emissive = {0.2F, 0.05F, 0.0F};
    const ecs::Entity blinker = node("Blinker", {0, 0.7F, 2}, material(orange));
    StandardMaterial dim = plain(0.0F, 0.4F);
    dim.emissive = {0.1F, 0.0F, 0.0F};
    const ecs::Entity marker = node("Marker", {0, 0.7F, 2}, material(dim));
    app.frame();

    EXPECT_NE(app.world().get<kovali::Prepared>(car_entity), nullptr);
    const CarPart* left = app.world().get<CarPart>(nodes["Door_Left"]);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->kind, 1U);
    // The sign is opposite to the door's x: the left door at x = -1 has side 1, the right one at x
    // = 1 has side -1.
    EXPECT_FLOAT_EQ(left->side, 1.0F);
    EXPECT_EQ(left->rest.translation, glm::vec3(-1, 0.5F, -0.5F));
    EXPECT_FLOAT_EQ(app.world().get<CarPart>(nodes["Door_Right"])->side, -1.0F);
    for (std::size_t i = 0; i < 4; ++i) {
        const CarPart* wheel = app.world().get<CarPart>(nodes[wheels[i]]);
        ASSERT_NE(wheel, nullptr) << wheels[i];
        EXPECT_EQ(wheel->kind, 0U);
        EXPECT_EQ(wheel->wheel, i);
        EXPECT_EQ(wheel->car, car_entity);
    }
    // A node that is neither wheel nor door gets no tag, though its mesh still receives a material
    // copy and a `CarPaint`.
    EXPECT_EQ(app.world().get<CarPart>(nodes["Body"]), nullptr);

    // One material shared by two nodes: two copies, each tuned, the original untouched.
    const auto body_handle = app.world().get<engine::mesh::MeshMaterial3d>(body)->material;
    const auto door_handle = app.world().get<engine::mesh::MeshMaterial3d>(door)->material;
    EXPECT_NE(body_handle, shared);
    EXPECT_NE(door_handle, shared);
    EXPECT_NE(body_handle, door_handle);
    // The shared material's metallic of 0.7 becomes 0.78 in the copy. Tuning the shared asset
    // itself would fail the check on `shared` below.
    EXPECT_FLOAT_EQ(material_of(body).metallic, 0.78F);
    EXPECT_FLOAT_EQ(material_of(body).clearcoat, 1.0F);
    EXPECT_FLOAT_EQ(
        app.world().resource<engine::asset::Assets<StandardMaterial>>().get(shared)->metallic,
        0.7F);

    // Emissive copies are scaled by 60 and keep their finish; only strong reds are brake lights.
    const StandardMaterial& lens = material_of(tail);
    // 0.5 x 60 = 30 for red and 0.01 x 60 = 0.6 for green.
    EXPECT_FLOAT_EQ(lens.emissive.r, 30.0F);
    EXPECT_FLOAT_EQ(lens.emissive.g, 0.6F);
    EXPECT_FLOAT_EQ(lens.perceptual_roughness, 0.4F);
    EXPECT_TRUE(app.world().get<CarPaint>(tail)->brake_light);
    // `base` holds the emission after scaling, 30 and not the authored 0.5.
    EXPECT_FLOAT_EQ(app.world().get<CarPaint>(tail)->base.r, 30.0F);
    EXPECT_FALSE(app.world().get<CarPaint>(blinker)->brake_light);
    EXPECT_FALSE(app.world().get<CarPaint>(marker)->brake_light);
    EXPECT_FALSE(app.world().get<CarPaint>(body)->brake_light);
    // One per mesh: the body, two doors, four wheels and three emissive meshes make 10.
    EXPECT_EQ(app.with<CarPaint>().size(), 10U);

    // Preparation happens once.
    app.frame();
    // A second pass would make another copy and so another handle, and would scale the emission by
    // 60 once more.
    EXPECT_EQ(app.world().get<engine::mesh::MeshMaterial3d>(body)->material, body_handle);
}

TEST_F(Model, FourDarkLampsStandAtTheCorners) {
    // This one wheel is enough for preparation; the doors and the other three wheels may be
    // absent.
    node("Wheel_FL", {0, 0.35F, 0}, material(plain(0.95F, 0.3F)));
    app.frame();
    struct Seen {
        std::uint8_t kind;
        glm::vec3 at;
    };
    std::vector<Seen> seen;
    // Asking for `Parent` as well means a lamp that was not attached to anything would be missing
    // from `seen` and fail the count.
    for (auto [lamp, placed, parent] :
         ecs::Query<const CarLamp&, const Transform&, const ecs::Parent&>(app.world())) {
        EXPECT_EQ(lamp.car, car_entity);
        EXPECT_EQ(parent.get(), car_entity);
        seen.push_back({lamp.kind, placed.translation});
    }
    ASSERT_EQ(seen.size(), 4U);
    // Query order is not part of the contract, so the places are compared as a sorted multiset,
    // which also keeps duplicates. The vectors are split into floats because `glm::vec3` has no
    // ordering of its own.
    std::multiset<std::tuple<int, float, float, float>> places;
    for (const Seen& s : seen)
        places.insert({s.kind, s.at.x, s.at.y, s.at.z});
    // Kind 0 stands at the -Z end and kind 1 at the +Z end, each 0.04 beyond the half length of 2.
    // The x values of 0.62 lie inside the half width of 1.
    const std::multiset<std::tuple<int, float, float, float>> expected{{0, -0.62F, 0.69F, -2.04F},
                                                                       {0, 0.62F, 0.69F, -2.04F},
                                                                       {1, -0.62F, 0.7F, 2.04F},
                                                                       {1, 0.62F, 0.7F, 2.04F}};
    EXPECT_EQ(places, expected);
    for (auto [light, placed] :
         ecs::Query<const engine::render::SpotLight&, const Transform&>(app.world())) {
        EXPECT_FLOAT_EQ(light.intensity, 0.0F);
        EXPECT_FLOAT_EQ(light.range, 40.0F);
        EXPECT_FLOAT_EQ(light.outer_angle, 0.48F);
        // Lights point along their local -Z. The beam drops 0.12 for each unit ahead, which is 4.8
        // over a distance of 40.
        const glm::vec3 ahead = placed.rotation * glm::vec3(0, 0, -1);
        EXPECT_NEAR(ahead.y / -ahead.z, -0.12F, 1e-5F);
    }
    for (const auto& light : ecs::Query<const engine::render::PointLight&>(app.world())) {
        EXPECT_FLOAT_EQ(light.intensity, 0.0F);
        EXPECT_FLOAT_EQ(light.range, 3.0F);
        EXPECT_FALSE(light.shadows);
        // The shadow settings are filled in even though shadows start switched off.
        EXPECT_FLOAT_EQ(light.shadow_depth_bias, 0.08F);
        EXPECT_FLOAT_EQ(light.shadow_normal_bias, 0.6F);
        EXPECT_FLOAT_EQ(light.shadow_near, 0.1F);
    }
}

}  // namespace
