// The cars every frame: lamps by hour, driver, distance and quality; doors by phase and exit
// side with their smoothed swing; wheels past the server's lists; drivers shown or hidden by
// track; and the driving status.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/vehicles/vehicles_systems.hpp"
#include "support/vehicle_app.hpp"

namespace {

using namespace vehicle_app;
using engine::mesh::StandardMaterial;
using engine::render::PointLight;
using engine::render::SpotLight;
using engine::transform::Transform;
using kovali::Car;
using kovali::CarLamp;

// Drives `prepare` and `animate` together on hand-built cars and checks what a player would see.
// `car` spawns a car with named child nodes and remembers them in `parts` and `tails`; a test then
// changes the car's state or the hour, steps frames, and reads lamps, rotations or glow back
// through the helpers. The two systems are chained, with `prepare` first, because tests expect
// tagged parts and lit lamps after a single frame. The camera sits at the origin, so a car's `z`
// is its distance.
class Cars : public ::testing::Test {
  protected:
    explicit Cars(kovali::RenderQuality quality = kovali::RenderQuality::high)
        : app(config(quality)) {
        app.world().insert_resource(kovali::EnvironmentState{});
        app.world().spawn(engine::render::Camera{}, Transform{});
        app.app().add_systems(engine::app::Update,
                              ecs::chain(ecs::system<&kovali::vehicles::prepare>(),
                                         ecs::system<&kovali::vehicles::animate>()));
    }

    static kovali::Config config(kovali::RenderQuality quality) {
        kovali::Config c;
        c.render_quality = quality;
        return c;
    }

    // A prepared car `z` metres ahead of the camera with every part and a red tail lens.
    ecs::Entity car(std::uint32_t id, float z, protocol::VehicleState state, float track = 1.6F) {
        Car c;
        c.id = id;
        c.spec.name = "Sedan";
        c.spec.size = {2.0F, 1.5F, 4.0F};
        c.spec.track = track;
        c.state = std::move(state);
        const ecs::Entity e = app.world().spawn(std::move(c), Transform::from_xyz(0, 0, -z));
        auto& store = app.world().resource_mut<engine::asset::Assets<StandardMaterial>>();
        StandardMaterial lens;
        // The gain of 60 in `prepare` turns this into red 30 with no green, which marks the lens
        // as a brake light.
        lens.emissive = {0.5F, 0.0F, 0.0F};
        const auto lens_handle = store.add(lens);
        const auto grey = store.add(StandardMaterial{});
        // The first six names are the ones `prepare` looks for; "Tail" is not, and it merely
        // carries the lens mesh one level further down.
        for (const char* name :
             {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR", "Door_Left", "Door_Right", "Tail"}) {
            const ecs::Entity n =
                app.world().spawn(ecs::Name(name), Transform::from_xyz(0, 0.35F, 0));
            (void)app.world().set_parent(n, e);
            if (std::string_view(name) == "Tail") {
                const ecs::Entity mesh =
                    app.world().spawn(Transform{}, engine::mesh::MeshMaterial3d{lens_handle});
                (void)app.world().set_parent(mesh, n);
                tails[e] = mesh;
            } else {
                (void)grey;
            }
            parts[e][name] = n;
        }
        return e;
    }

    void hour(float h) { app.world().resource_mut<kovali::EnvironmentState>().hour = h; }
    Car& state(ecs::Entity car) { return *app.world().get_mut<Car>(car); }

    // The -1 stands for a lamp that was not found, which a test can tell from one that is switched
    // off at 0.
    struct Lamps {
        float head = -1.0F;
        float tail = -1.0F;
    };
    Lamps lamps(ecs::Entity car) {
        Lamps out;
        // A car has two lamps of each sort, and the last one met sets the value, so this assumes
        // both sides are equally bright.
        for (auto [lamp, spot, point] : ecs::Query<const CarLamp&, ecs::Maybe<const SpotLight&>,
                                                   ecs::Maybe<const PointLight&>>(app.world())) {
            if (lamp.car != car)
                continue;
            if (spot)
                out.head = spot->intensity;
            if (point)
                out.tail = point->intensity;
        }
        return out;
    }
    glm::quat rotation(ecs::Entity car, const char* part) {
        return app.world().get<Transform>(parts[car][part])->rotation;
    }
    // Goes through the mesh's present handle, because `prepare` swaps the shared lens for the
    // car's own copy.
    float emissive(ecs::Entity car) {
        const auto* used = app.world().get<engine::mesh::MeshMaterial3d>(tails[car]);
        return app.world()
            .resource<engine::asset::Assets<StandardMaterial>>()
            .get(used->material)
            ->emissive.r;
    }

    VehicleApp app;
    std::map<ecs::Entity, std::map<std::string, ecs::Entity>> parts;
    std::map<ecs::Entity, ecs::Entity> tails;
};

TEST_F(Cars, HeadLampsFollowTheHourAndTheDriver) {
    const ecs::Entity taxi = car(1, 10.0F, driven(7));
    const ecs::Entity empty = car(2, 12.0F, driven(0, "Parked"));
    struct Case {
        float hour;
        float head;
    };
    // Both limits belong to the day: 18.5 and 6.5 give the weak beam, and one hundredth of an hour
    // beyond them gives the strong one.
    for (const Case c : {Case{18.5F, 2'700.0F}, Case{18.51F, 18'000.0F}, Case{6.5F, 2'700.0F},
                         Case{6.49F, 18'000.0F}, Case{12.0F, 2'700.0F}, Case{0.0F, 18'000.0F}}) {
        SCOPED_TRACE(c.hour);
        hour(c.hour);
        app.frame();
        EXPECT_FLOAT_EQ(lamps(taxi).head, c.head);
        EXPECT_FLOAT_EQ(lamps(taxi).tail, 20.0F);
        // Without a driver the head lamps stay off at any of these hours, but the tail lamps still
        // glow.
        EXPECT_FLOAT_EQ(lamps(empty).head, 0.0F);
        EXPECT_FLOAT_EQ(lamps(empty).tail, 20.0F);
    }
    // The brake flag counts only with someone at the wheel, so the empty car's lamps and lens do
    // not change.
    state(taxi).state.braking = true;
    state(empty).state.braking = true;
    app.frame();
    EXPECT_FLOAT_EQ(lamps(taxi).tail, 110.0F);
    EXPECT_FLOAT_EQ(lamps(empty).tail, 20.0F);
    // The lens scales from its base of 30: braking gives 54, and resting gives 13.5.
    EXPECT_FLOAT_EQ(emissive(taxi), 30.0F * 1.8F);
    EXPECT_FLOAT_EQ(emissive(empty), 30.0F * 0.45F);
}

class Quality : public Cars, public ::testing::WithParamInterface<int> {
  protected:
    Quality() : Cars(static_cast<kovali::RenderQuality>(GetParam())) {}
};

// Medium quality, for example, lights the cars at 5 and 20 metres and leaves those at 40, 60 and
// 101 dark.
TEST_P(Quality, OnlyTheNearestCarsWithinAHundredMetresAreLit) {
    const std::size_t lit = GetParam() == static_cast<int>(kovali::RenderQuality::low)      ? 1
                            : GetParam() == static_cast<int>(kovali::RenderQuality::medium) ? 2
                                                                                            : 3;
    // Spawned farthest first: the order of the distances decides, not that of the cars.
    const std::vector<ecs::Entity> cars{car(5, 101.0F, driven(7)), car(4, 60.0F, driven(7)),
                                        car(3, 40.0F, driven(7)), car(2, 20.0F, driven(7)),
                                        car(1, 5.0F, driven(7))};
    app.frame();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        // The list runs from farthest to nearest, so the last index is rank 0.
        const std::size_t rank = cars.size() - 1 - i;  // 0 the nearest
        SCOPED_TRACE(rank);
        const bool on = rank < lit && rank < 4;
        EXPECT_FLOAT_EQ(lamps(cars[i]).head, on ? 2'700.0F : 0.0F);
        EXPECT_FLOAT_EQ(lamps(cars[i]).tail, on ? 20.0F : 0.0F);
    }
}

INSTANTIATE_TEST_SUITE_P(Renders, Quality,
                         ::testing::Values(static_cast<int>(kovali::RenderQuality::low),
                                           static_cast<int>(kovali::RenderQuality::medium),
                                           static_cast<int>(kovali::RenderQuality::high)),
                         [](const auto& info) { return "quality_" + std::to_string(info.param); });

// As the sole car it would win a place at any quality, so distance alone must be what keeps it
// dark.
TEST_F(Cars, ACarBeyondAHundredMetresIsNeverLit) {
    const ecs::Entity far = car(1, 101.0F, driven(7));
    app.frame();
    EXPECT_FLOAT_EQ(lamps(far).head, 0.0F);
    EXPECT_FLOAT_EQ(lamps(far).tail, 0.0F);
}

TEST_F(Cars, DoorsOpenByPhaseAndExitSide) {
    // The quaternion takes w first, so this is no rotation at all.
    const glm::quat closed{1, 0, 0, 0};
    const glm::quat left_open = glm::angleAxis(-0.85F, glm::vec3(0, 1, 0));
    const glm::quat right_open = glm::angleAxis(0.85F, glm::vec3(0, 1, 0));
    struct Case {
        const char* phase;
        std::int32_t exit_side;
        bool left;
        bool right;
    };
    // Entering opens the right door whatever the exit side is, and exiting opens the left one for
    // -1 alone. The phase is case sensitive: "exiting" opens nothing.
    for (const Case c : {Case{"Entering", 0, false, true}, Case{"Entering", -1, false, true},
                         Case{"Exiting", -1, true, false}, Case{"Exiting", 0, false, true},
                         Case{"Exiting", 1, false, true}, Case{"Driving", -1, false, false},
                         Case{"exiting", -1, false, false}}) {
        SCOPED_TRACE(std::string(c.phase) + " " + std::to_string(c.exit_side));
        protocol::VehicleState s = driven(7, c.phase);
        s.exit_side = c.exit_side;
        const ecs::Entity e = car(1, 10.0F, s);
        // Doors swing gradually, so enough frames pass for them to come to rest.
        for (int i = 0; i < 120; ++i)
            app.frame();
        // A quaternion and its negative are the same rotation, hence the absolute value. The limit
        // allows about 0.03 radians of difference.
        const auto near = [](glm::quat a, glm::quat b) {
            return std::abs(glm::dot(a, b)) > 0.9999F;
        };
        EXPECT_TRUE(near(rotation(e, "Door_Left"), c.left ? left_open : closed));
        EXPECT_TRUE(near(rotation(e, "Door_Right"), c.right ? right_open : closed));
        // Removes the car so that the next case starts with closed doors.
        app.world().despawn_recursive(e);
    }
}

TEST_F(Cars, AClosingDoorCoversSixtyThreePercentInATenthOfASecond) {
    const ecs::Entity e = car(1, 10.0F, driven(7, "Entering"));
    // The door has to be fully open first, since the expected angle is a share of 0.85.
    for (int i = 0; i < 180; ++i)
        app.frame();
    state(e).state.phase = "Driving";
    // Six frames make 0.1 s, after which exp(-1) of the opening is left, about 0.31 radians.
    for (int i = 0; i < 6; ++i)
        app.frame(1.0 / 60.0);
    const glm::quat q = rotation(e, "Door_Right");
    // For a turn about y alone, `y` and `w` are the sine and cosine of half the angle.
    const float angle = 2.0F * std::atan2(q.y, q.w);
    EXPECT_NEAR(angle / 0.85F, std::exp(-1.0F), 0.01F);
}

TEST_F(Cars, WheelsPastTheListsAreSteeredButNotSpunAndKeepTheirHeight) {
    protocol::VehicleState s = driven(7);
    s.steering = 0.3F;
    // The lists are shorter than the four wheels on purpose: one rotation and two suspension
    // values.
    s.wheel_rotation = {1.0F};
    s.suspension = {0.1F, 0.2F};
    const ecs::Entity e = car(1, 10.0F, s);
    app.frame();
    const auto placed = [&](const char* wheel) {
        return *app.world().get<Transform>(parts[e][wheel]);
    };
    const auto same = [](glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) > 0.99999F; };
    // Steering is applied outside the spin, so the wheel rolls about its steered axle; the other
    // order would tilt it. Front right has no spin value and is just steered, and rear left does
    // neither.
    EXPECT_TRUE(same(placed("Wheel_FL").rotation, glm::angleAxis(0.3F, glm::vec3(0, 1, 0)) *
                                                      glm::angleAxis(1.0F, glm::vec3(1, 0, 0))));
    EXPECT_TRUE(same(placed("Wheel_FR").rotation, glm::angleAxis(0.3F, glm::vec3(0, 1, 0))));
    EXPECT_TRUE(same(placed("Wheel_RL").rotation, glm::quat(1, 0, 0, 0)));
    // The heights fit rest + 0.3 - suspension: 0.35 + 0.3 - 0.1 = 0.55 and 0.35 + 0.3 - 0.2 =
    // 0.45. Rear left has no value and stays at its rest height.
    EXPECT_FLOAT_EQ(placed("Wheel_FL").translation.y, 0.55F);
    EXPECT_FLOAT_EQ(placed("Wheel_FR").translation.y, 0.45F);
    EXPECT_FLOAT_EQ(placed("Wheel_RL").translation.y, 0.35F);
}

TEST_F(Cars, NarrowCarsShowTheirDriversAndWideOnesHideThem) {
    const auto driver = [&](std::uint32_t id) {
        kovali::Player p;
        p.id = id;
        p.animation = "Driving";
        return app.world().spawn(std::move(p), engine::render::Visibility::Inherited);
    };
    const ecs::Entity narrow_driver = driver(5);
    const ecs::Entity wide_driver = driver(6);
    car(1, 10.0F, driven(5), 0.8F);
    car(2, 12.0F, driven(6), 1.6F);
    app.frame();
    const auto shown = [&](ecs::Entity p) {
        return *app.world().get<engine::render::Visibility>(p);
    };
    EXPECT_EQ(shown(narrow_driver), engine::render::Visibility::Inherited);
    EXPECT_EQ(shown(wide_driver), engine::render::Visibility::Hidden);
    // The car still names this driver, so it is the change of animation that brings the player
    // back into view while climbing out.
    app.world().get_mut<kovali::Player>(wide_driver)->animation = "ExitCar";
    app.frame();
    EXPECT_EQ(shown(wide_driver), engine::render::Visibility::Inherited);
}

TEST_F(Cars, DrivingIsClearedTheFrameTheServerStopsNamingThePlayer) {
    app.frame();
    EXPECT_EQ(app.vehicles().driving, std::nullopt);
    EXPECT_EQ(app.vehicles().status_line, "V enter nearby car (driver door)");
    protocol::VehicleState s = driven(1);
    // The status shows magnitudes: 12.5 m/s is 45 km/h, and 0.456 rounds to 46 %, although both
    // are negative here.
    s.speed_mps = -12.5F;
    s.throttle = -0.456F;
    const ecs::Entity e = car(31, 10.0F, s);
    app.frame();
    EXPECT_EQ(app.vehicles().driving, 31U);
    EXPECT_EQ(app.vehicles().status_line,
              "Sedan | 45 km/h | Driving | Pedal 46% | W gas · release coast · S brake/reverse "
              "· Space brake · V exit");
    // A driver id of 0 must clear both the driven car and its status line within one frame, with
    // no stale text left.
    state(e).state.driver_id = 0;
    app.frame();
    EXPECT_EQ(app.vehicles().driving, std::nullopt);
    EXPECT_EQ(app.vehicles().status_line, "V enter nearby car (driver door)");
}

TEST_F(Cars, CarsFollowTheirPlayback) {
    const ecs::Entity e = car(1, 10.0F, driven(7));
    interpolation::Pose pose;
    pose.position = {3, 0, 4};
    pose.at = 100.0;
    // A single observed pose is enough to move the car: it leaves its spawn point at z = -10 and
    // stands exactly on the pose.
    state(e).playback.observe(pose, 0.0);
    app.frame();
    EXPECT_EQ(app.world().get<Transform>(e)->translation, glm::vec3(3, 0, 4));
}

}  // namespace
