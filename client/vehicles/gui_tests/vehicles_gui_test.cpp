// The street car and the air-taxi picker in a real window. A generated sedan mirrored from a
// snapshot, driven by the local player at night: its head lamps light the road ahead of it and
// not the road beside it (car_lamps.png). The landing-pad picker with twelve pads: twelve rows
// on the dark card and the selected row's cyan highlight (air_picker.png).
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <engine/input/input_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/ui/embedded_fonts.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>

#include "kovali/air_taxi/air_taxi.hpp"
#include "kovali/assetgen/world_files.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "kovali/vehicles/vehicles_systems.hpp"
#include "support/feature_mirrors.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::transform::Transform;
using kovali::screen_capture::Rgb;

// The id 7 is the key the test later looks up in `Vehicles::cars` and expects in `driving`. Only
// `driver_id` varies between calls: 1 matches the local player, 0 leaves the seat empty, while the
// phase stays "Driving" either way.
protocol::EntityState sedan(std::uint32_t driver) {
    protocol::EntityState entity;
    entity.id = 7;
    entity.name = "Sedan";
    // Position, then a rotation whose last component is 1, then scale. The identity rotation
    // matters, because an all-zero one has no usable length and `snapshot_pose` gives no pose for
    // it.
    entity.transform = protocol::entity_state::Transform{0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    // Has to equal a key of the catalogue's specs, since only catalogued cars are mirrored.
    entity.render = protocol::entity_state::Render{"vehicles/sedan.glb"};
    protocol::VehicleState state;
    state.driver_id = driver;
    state.phase = "Driving";
    state.suspension = {0.3F, 0.3F, 0.3F, 0.3F};
    entity.vehicle = state;
    return entity;
}

// One scratch folder serves as both the app's asset folder and the catalogue root, so the spec and
// the model come from the same generated set.
class CarOnScreen : public render::WorldDrawTest {
  protected:
    void add_asset_sources() override {
        for (const auto& file : kovali::assetgen::vehicle_files()) {
            const auto path = scratch.path() / file.path;
            // An output stream creates the file but not its parent folders, so these have to exist
            // first.
            std::filesystem::create_directories(path.parent_path());
            // The stream is a temporary, so it is flushed and closed at the end of the statement,
            // before anything loads the file.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.bytes.data()),
                       static_cast<std::streamsize>(file.bytes.size()));
        }
        asset_folder = scratch.path().string();
    }
    void add_plugins_before_render() override {
        app.add_plugins(engine::scene::ScenePlugin{});
        app.insert_resource(engine::time::Time{});
        kovali::WorldState world;
        world.world_ready = true;
        world.local_player = 1;
        world.vehicles = {sedan(1)};
        // `Vehicles::revision` starts at 0, so a count of 1 marks this snapshot as not yet
        // mirrored.
        world.snapshot_count = 1;
        world.last_server_tick = 60;
        app.insert_resource(std::move(world));
        support::insert_feature_mirrors(app);
        kovali::Config config;
        config.render_quality = kovali::RenderQuality::low;
        app.insert_resource(kovali::Settings(std::move(config)));
        app.insert_resource(kovali::EnvironmentState{.hour = 22.0F});
        kovali::Vehicles vehicles;
        // The first dereference opens the optional (empty when the file is absent), the second the
        // expected (an error when it is unusable). Both need a value here, so the generated files
        // must already be on disk.
        vehicles.specs = **kovali::vehicles::load_catalog(scratch.path());
        app.insert_resource(std::move(vehicles));
        // Chained because each step uses the previous one's result: `sync` makes the car entity,
        // `prepare` gives its loaded model parts and lamps, and `animate` drives those.
        app.add_systems(engine::app::Update, ecs::chain(ecs::system<&kovali::vehicles::sync>(),
                                                        ecs::system<&kovali::vehicles::prepare>(),
                                                        ecs::system<&kovali::vehicles::animate>()));
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        // A skip inside the base set-up returns only from that function, so it has to be checked
        // again before the world is touched.
        if (IsSkipped())
            return;
        // Almost no ambient light, so that a bright patch of ground must come from the lamps.
        app.world().resource_mut<render::AmbientLight>().brightness = 0.02F;
        app.world().spawn(engine::mesh::Mesh3d{add_mesh(render::plane(80.0F))},
                          engine::mesh::MeshMaterial3d{add_material({0.5F, 0.5F, 0.5F, 1}, false)},
                          Transform{});
        // Behind and above the car, looking down the road ahead of it (-z).
        spawn_camera({0, 5, 7}, {0, 0, -10});
    }
    // Mean brightness of the 7 x 7 pixels where a ground point lands.
    int ground(const render::Image& image, glm::vec3 point) {
        // The point must land at least 3 pixels inside the image. The coordinates are unsigned, so
        // a negative offset wraps around and gives the right pixel only while the result stays at
        // or above 0.
        const glm::uvec2 p = project(views.front(), point);
        int sum = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                // Four values per pixel; the fourth, alpha, is left out of the sum.
                const std::size_t i = ((p.y + dy) * std::size_t{image.width} + (p.x + dx)) * 4;
                sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
            }
        // Divides by the 49 pixels but not by the three channels: a grey of 50, 50, 50 gives 150.
        return sum / 49;
    }

    ScratchFolder scratch;
};

TEST_F(CarOnScreen, TheDrivenCarsHeadLampsLightTheRoadAhead) {
    settle();
    settle();
    const auto& vehicles = app.world().resource<kovali::Vehicles>();
    // Fatal, because the lookup of car 7 below throws when the car is missing.
    ASSERT_EQ(vehicles.cars.size(), 1U);
    ASSERT_NE(app.world().get<kovali::Prepared>(vehicles.cars.at(7)), nullptr)
        << "the generated model has its wheels, doors and lamps";
    EXPECT_EQ(vehicles.driving, 7U);
    const render::Image image = kovali::screen_capture::capture(app, "car_lamps.png");
    const int ahead = ground(image, {0, 0, -10});
    // Same distance down the road as the first point but 8 units to the side, so the two differ
    // mainly in how the lamps reach them.
    const int beside = ground(image, {8, 0, -10});
    EXPECT_GT(ahead, 150);
    // Up to 40 beside the road the fixed limit of 150 decides, as 3 * 40 + 30 = 150; with 60
    // beside, the road ahead must exceed 210.
    EXPECT_GT(ahead, 3 * beside + 30);
    // The red paint of the body between the lamps and the camera.
    const Rgb body = kovali::screen_capture::pixel(
        image, static_cast<float>(project(views.front(), {0, 0.9F, 1.5F}).x),
        static_cast<float>(project(views.front(), {0, 0.9F, 1.5F}).y));
    EXPECT_GT(body.r, body.g) << body;

    // Nobody at the wheel: the lamps go dark.
    auto& world = app.world().resource_mut<kovali::WorldState>();
    // The id is still 7, so this is the same car with a new state, not a second one.
    world.vehicles = {sedan(0)};
    // Without a new count the changed list would look like the snapshot already mirrored.
    ++world.snapshot_count;
    // One frame is enough, as `animate` runs after `sync` within it.
    app.update().value();
    const render::Image dark = kovali::screen_capture::capture(app, "car_parked.png");
    // Integer division: 200 ahead earlier means the dark road must now stay below 66.
    EXPECT_LT(ground(dark, {0, 0, -10}), ahead / 3);
    EXPECT_TRUE(errors.empty());
}

class PickerOnScreen : public testing::Test {
  protected:
    void SetUp() override {
        // Comes before the window plugin is added, and the skip also keeps the test body from
        // running.
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        app_.add_plugins(kovali::screen_window::window(app_), engine::input::InputPlugin{},
                         engine::time::TimePlugin{}, engine::asset::AssetPlugin{},
                         engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                         engine::scene::ScenePlugin{}, render::RenderPlugin{}, ui::UiPlugin{});
        (void)app_.world().resource_mut<ui::Fonts>().insert(ui::default_font_id(),
                                                            ui::chakra_petch_medium_ttf());
        support::MirroredWorld world;
        world.world_ready = true;
        world.local_player = 1;
        // Ids run from 100 to 111, names from "Pad 1" to "Pad 12", and x from 150 to 1140.
        for (std::uint32_t i = 0; i < 12; ++i) {
            protocol::AirPad pad;
            pad.id = 100 + i;
            pad.name = "Pad " + std::to_string(i + 1);
            pad.x = 150.0F + 90.0F * static_cast<float>(i);
            pad.fare = i;
            world.mission.air_pads.push_back(pad);
        }
        protocol::EntityState taxi;
        taxi.id = 50;
        // Two units from the player, who stands at the origin, so that the parked taxi counts as
        // within reach.
        taxi.transform = protocol::entity_state::Transform{2, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        taxi.render = protocol::entity_state::Render{std::string(kovali::air_taxi_model)};
        // The vehicle state has to be set before its phase can be written through `->`.
        taxi.vehicle = protocol::VehicleState{};
        taxi.vehicle->phase = "parked";
        world.vehicles = {taxi};
        world.snapshot_count = 1;
        support::insert_mirrored(app_, std::move(world));
        app_.insert_resource(kovali::Settings(kovali::Config{}));
        kovali::Player player;
        // Equal to `world.local_player`, which makes this entity the local player.
        player.id = 1;
        app_.world().spawn(std::move(player), Transform{});
        app_.add_plugins(kovali::AirTaxiPlugin{});
        render::Camera camera;
        camera.clear = render::ClearColorConfig::Custom;
        camera.clear_color = {0.3F, 0.3F, 0.32F, 1.0F};
        app_.world().spawn(camera, ui::IsDefaultUiCamera{}, Transform::from_xyz(0, 2, 10));
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(app_.update().has_value());
        auto& air = app_.world().resource_mut<kovali::AirView>();
        // Checks that the taxi was found within reach before the picker is opened by hand, without
        // key input.
        ASSERT_TRUE(air.ready);
        air.picker = true;
        // Counts from 0, so this is the third row, "Pad 3".
        air.selected = 2;
        // Gives the rows time to be built and laid out, since the test reads their computed nodes.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(app_.update().has_value());
    }

    ui::ComputedNode row(std::size_t index) {
        for (auto [id, node] :
             ecs::Query<const kovali::Row&, const ui::ComputedNode&>(app_.world()))
            if (id.index == index)
                return node;
        // An index without a row yields a default node, which the callers read like any other.
        return {};
    }
    engine::app::App app_;
};

TEST_F(PickerOnScreen, TwelveRowsWithTheSelectedOneHighlighted) {
    const render::Image image = kovali::screen_capture::capture(app_, "air_picker.png");
    std::size_t shown = 0;
    // Looks four indices past the twelve pads, so surplus rows would raise the count.
    for (std::size_t i = 0; i < 16; ++i)
        shown += row(i).visible ? 1 : 0;
    EXPECT_EQ(shown, 12U);
    // The card: dark blue, nearly opaque, over the grey backdrop.
    const Rgb card = kovali::screen_capture::pixel(image, 850.0F - 30.0F, 110.0F);
    EXPECT_LT(card.r, 30) << card;
    EXPECT_LT(card.b, 40) << card;
    const Rgb backdrop = kovali::screen_capture::pixel(image, 300.0F, 400.0F);
    EXPECT_GT(backdrop.r, 60) << backdrop;
    // A plain row shows the card; the selected one a cyan tint: more green and blue than red.
    const glm::vec2 plain = row(5).position + glm::vec2(row(5).size.x - 6.0F, 4.0F);
    // Takes `position` as the top left corner and samples 6 pixels in from the right edge and 4
    // down, near the corner, away from the middle of the row.
    const glm::vec2 chosen = row(2).position + glm::vec2(row(2).size.x - 6.0F, 4.0F);
    const Rgb normal = kovali::screen_capture::pixel(image, plain.x, plain.y);
    const Rgb lit = kovali::screen_capture::pixel(image, chosen.x, chosen.y);
    // Measured against the plain row, so the card's own colour cancels out: with 20 there, the
    // selected row needs at least 41.
    EXPECT_GT(lit.g, normal.g + 20) << lit << " against " << normal;
    EXPECT_GT(lit.b, normal.b + 20) << lit << " against " << normal;
    EXPECT_LT(lit.r, lit.g) << lit;
    // Twelve pads fill indices 0 to 11, so 12 is the first beyond them.
    EXPECT_FALSE(row(12).visible);
}

}  // namespace
