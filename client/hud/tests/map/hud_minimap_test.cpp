// The minimap on the headless HUD with an injected real-time clock: when the ground picture is
// drawn again, which dots and marks show where, how the range follows a driven car, and the
// stage picture.
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <engine/ecs/query.hpp>
#include <engine/render/frame.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/hud/hud_minimap.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/world/show_stage.hpp"
#include "support/hud_app.hpp"

namespace {

using hud_test::HudApp;
using kovali::game_hud::Dot;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::transform::GlobalTransform;
using engine::transform::Transform;

constexpr std::uint32_t me = 1;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The place and look of one visible dot, read back from its UI node. The left and top are the
// node's corner, not the dot's centre, and the size is the node's width alone.
struct Shown {
    float left = 0.0F;
    float top = 0.0F;
    float size = 0.0F;
    ui::Color colour;
};

// Fixture with a local player at the origin and a camera looking along -Z, so +X is right on the
// map. The base class has already inserted the world state when this constructor fills it. Player,
// camera and readiness are set before start(), because the start-up frame already draws the first
// picture from them.
class Minimap : public ::testing::Test, public HudApp {
  public:
    Minimap() {
        world().insert_resource(kovali::Vehicles{});
        world().insert_resource(city_stream::CityStream{});
        mirror().local_player = me;
        set_ready(true);
        local = player(me, {0, 0, 0});
        camera = world().spawn(engine::render::Camera{}, GlobalTransform{});
        start();
    }

    kovali::WorldState& mirror() { return world().resource_mut<kovali::WorldState>(); }

    // Spawns the entity and also enters it in the mirror's player table under its id. Reusing an
    // id would point the table at the new entity and leave the old one in the world.
    ecs::Entity player(std::uint32_t id, glm::vec3 at) {
        kovali::Player p;
        p.id = id;
        const ecs::Entity e = world().spawn(std::move(p), Transform::from_translation(at));
        mirror().players[id] = e;
        return e;
    }
    // Unlike player(), this registers nothing in the mirror. The id is what a test puts in
    // Vehicles::driving to make this the driven car.
    ecs::Entity car(std::uint32_t id, glm::vec3 at, float speed = 0.0F) {
        kovali::Car c;
        c.id = id;
        c.state.speed_mps = speed;
        return world().spawn(std::move(c), Transform::from_translation(at));
    }
    // Turns the camera about +Y by `degrees` from looking along -Z.
    void turn_camera(float degrees) {
        // The rotation is absolute and replaces the camera's whole transform, so two calls do not
        // add up.
        const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
        *world().get_mut<GlobalTransform>(camera) =
            GlobalTransform::from(Transform::from_rotation(q));
    }
    // A frame `seconds` of real time after the last.
    void step(double seconds) {
        // The clock moves before the frame runs, so the systems already see the new time in this
        // update. A step of 0.0 runs a frame with no time passing.
        world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(seconds)));
        frame();
    }
    // The clock time of the last picture, or -1 when none was drawn, so a check for at least 0
    // also proves that a picture exists.
    double built_at() { return hud().map_key ? hud().map_key->built_at : -1.0; }

    // Collects the dots that are not hidden, in the order of their index. Hidden ones are left
    // out, so the size of the result is the number of dots in use.
    std::vector<Shown> dots() {
        std::vector<std::pair<std::size_t, Shown>> found;
        for (auto [dot, node, background, visible] :
             ecs::Query<const Dot&, const ui::Node&, const ui::BackgroundColor&,
                        const ui::UiVisibility&>(world()))
            if (visible.value != ui::Visibility::hidden)
                found.push_back(
                    {dot.index,
                     {node.left.value, node.top.value, node.width.value, background.color}});
        // The query promises no order by index, and the tests compare by position in the list. The
        // projection sorts on the index alone because Shown has no ordering.
        std::ranges::sort(found, {}, &std::pair<std::size_t, Shown>::first);
        std::vector<Shown> shown;
        for (auto& [index, entry] : found)
            shown.push_back(entry);
        return shown;
    }
    // The corner of the first visible node tagged Mark, or nothing when there is no such node or
    // it is hidden. Callers subtract half the mark's size from the expected centre.
    template <class Mark>
    std::optional<std::pair<float, float>> mark() {
        for (auto [node, visible] :
             ecs::Query<const ui::Node&, const ui::UiVisibility&, ecs::With<Mark>>(world()))
            if (visible.value != ui::Visibility::hidden)
                return std::pair{node.left.value, node.top.value};
        return std::nullopt;
    }

    ecs::Entity local;
    ecs::Entity camera;
};

TEST_F(Minimap, PictureIsDrawnAgainOnlyWhenTheViewMovedEnough) {
    step(0.016);
    const double first = built_at();
    ASSERT_GE(first, 0.0);
    EXPECT_EQ(hud().map_range, 90.0F);
    // Standing still with the camera still: nothing until more than 4 s have passed.
    for (int i = 0; i < 39; ++i)
        step(0.1);
    // The clock stands at 0.016 + 39 x 0.1 = 3.916 s after the start-up picture, just short of the
    // limit. The next 0.2 s brings it to 4.116 s.
    EXPECT_EQ(built_at(), first);
    step(0.2);
    EXPECT_GT(built_at(), first);

    // A 2 degree turn waits for 0.1 s since the last picture.
    const double before_turn = built_at();
    // The step before has just redrawn the picture, so its age is 0 here. The two steps below make
    // it 0.05 s and then 0.11 s, either side of the 0.1 s wait.
    turn_camera(2.0F);
    step(0.05);
    EXPECT_EQ(built_at(), before_turn);
    step(0.06);
    EXPECT_GT(built_at(), before_turn);

    // A new city at once.
    const double before_install = built_at();
    // The frame comes only 1 ms after the last picture, so this also shows that a new generation
    // skips the 0.1 s wait.
    world().resource_mut<city_stream::CityStream>().generation += 1;
    step(0.001);
    EXPECT_GT(built_at(), before_install);

    // A range change of more than 1.5 m.
    step(0.2);
    // The 0.2 s before this matter for the last check: a redraw in a step of 0.0 is stamped with
    // the current time, which must already be later than the stamp kept here.
    const double settled = built_at();
    // The stored key is changed instead of the HUD's range, which would be eased back towards its
    // target. With no time passing, the range difference is the only thing that can cause a
    // redraw. A difference of exactly 1.5 m is still tolerated.
    hud().map_key->range = hud().map_range + 1.5F;
    step(0.0);
    EXPECT_EQ(built_at(), settled);
    hud().map_key->range = hud().map_range + 1.6F;
    step(0.0);
    EXPECT_GT(built_at(), settled);
}

TEST_F(Minimap, ThePictureVersionBumpsOnEveryRebuild) {
    // Looks the picture up through its id on each call, so every reading comes from the image as
    // it is stored at that moment.
    const auto version = [&] {
        const auto& image = world().resource<kovali::game_hud::MapImage>();
        return world().resource<ui::UiImages>().get(image.id)->version;
    };
    // The start-up frame drew the first picture.
    ASSERT_TRUE(hud().map_key);
    const std::uint64_t before = version();
    step(0.016);
    EXPECT_EQ(version(), before);
    step(4.1);
    // Exactly one more: a single long frame past the 4 s limit draws once.
    EXPECT_EQ(version(), before + 1);
}

TEST_F(Minimap, NothingMovesWithoutTheLocalPlayer) {
    // The start-up frame has already filled the key, so it is cleared to make any new drawing
    // visible. The player is restored before readiness is taken away, so each half tests one
    // condition alone.
    hud().map_key.reset();
    mirror().local_player.reset();
    step(0.016);
    EXPECT_FALSE(hud().map_key);
    mirror().local_player = me;
    set_ready(false);
    step(0.016);
    EXPECT_FALSE(hud().map_key);
}

TEST_F(Minimap, DotsForPlayersCarsPadsTaxisAndTheRide) {
    // With a range of 90 m and a half width of 88 px, 10 m lands 9.78 px from the centre. The
    // people, car, pad, taxi and ride below are each placed to test one rule.
    player(7, {10, 0, 0});      // right of the centre
    player(8, {0, 40, -20});    // 40 m up: shown
    player(9, {0, 41, -20});    // 41 m up: not shown
    player(10, {0, 0, 85.5F});  // 0.95 of the range: not shown
    player(11, {-9, 0, 0});
    mission().crew = {11};
    car(50, {0, 0, 9});
    protocol::AirPad pad;
    pad.x = 18;
    mission().air_pads = {pad};
    protocol::EntityState taxi;
    taxi.render = protocol::entity_state::Render{};
    taxi.render->asset_id = "vehicles/airtaxi.glb";
    taxi.transform = protocol::entity_state::Transform{};
    taxi.transform->x = -18;
    mirror().vehicles = {taxi};
    protocol::AirRide ride;
    // A ride out of range is not dropped like a player: its point is held at 0.93 of the half
    // width, 81.84 px right of the centre.
    ride.x = 180;  // twice the range to the right
    mission().air = ride;
    step(0.016);

    const std::vector<Shown> shown = dots();
    ASSERT_EQ(shown.size(), 7u);
    // Turns a place in fractions of the range, with y upwards, into the corner of a dot on the 176
    // px map. The y term is subtracted because top grows downwards. For x = 10/90 and size 6 the
    // left is 88 + 9.78 - 3 = 94.78.
    const auto at = [](float x, float y, float size) {
        return std::pair{88.0F + 88.0F * x - size / 2.0F, 88.0F - 88.0F * y - size / 2.0F};
    };
    struct Want {
        std::pair<float, float> place;
        float size;
        ui::Color colour;
    };
    // Listed in dot index order: players 7, 8 and 11, the car, the pad, the taxi and last the
    // ride. Players 9 and 10 and the local player have no entry.
    const std::vector<Want> wanted = {
        {at(10.0F / 90.0F, 0.0F, 6), 6, ui::Color::srgb(0.97F, 0.98F, 1.0F, 1.0F)},
        {at(0.0F, 20.0F / 90.0F, 6), 6, ui::Color::srgb(0.97F, 0.98F, 1.0F, 1.0F)},
        {at(-9.0F / 90.0F, 0.0F, 8), 8, ui::Color::srgb(1.0F, 0.34F, 0.72F, 1.0F)},
        {at(0.0F, -9.0F / 90.0F, 7), 7, ui::Color::srgb(0.45F, 0.72F, 1.0F, 1.0F)},
        {at(18.0F / 90.0F, 0.0F, 9), 9, ui::Color::srgb(0.24F, 0.94F, 1.0F, 1.0F)},
        {at(-18.0F / 90.0F, 0.0F, 6), 6, ui::Color::srgb(0.7F, 1.0F, 0.95F, 1.0F)},
        {at(0.93F, 0.0F, 9), 9, ui::Color::srgb(1.0F, 0.87F, 0.3F, 1.0F)},
    };
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_NEAR(shown[i].left, wanted[i].place.first, 1e-4) << i;
        EXPECT_NEAR(shown[i].top, wanted[i].place.second, 1e-4) << i;
        EXPECT_EQ(shown[i].size, wanted[i].size) << i;
        EXPECT_EQ(shown[i].colour, wanted[i].colour) << i;
    }

    // Leaving the crew turns the dot white and small; boarding the ride removes its point.
    mission().crew.clear();
    mission().air->aboard = true;
    step(0.016);
    const std::vector<Shown> after = dots();
    ASSERT_EQ(after.size(), 6u);
    // Index 2 is still player 11, since players 7 and 8 come before it and the ride that went was
    // the last entry.
    EXPECT_EQ(after[2].size, 6.0F);
    EXPECT_EQ(after[2].colour, ui::Color::srgb(0.97F, 0.98F, 1.0F, 1.0F));
}

TEST_F(Minimap, ThirtyPlayersLeaveNoRoomForCars) {
    for (std::uint32_t i = 0; i < 30; ++i)
        player(100 + i, {static_cast<float>(i), 0, 5});
    car(50, {0, 0, 9});
    step(0.016);
    const std::vector<Shown> shown = dots();
    // The farthest player is about 29.4 m away, well inside the range, so it is the limit of 28
    // dots that drops two players. Players take their dots before cars do, and a car's blue among
    // these would fail the colour check.
    ASSERT_EQ(shown.size(), 28u);
    for (const Shown& dot : shown)
        EXPECT_EQ(dot.colour, ui::Color::srgb(0.97F, 0.98F, 1.0F, 1.0F));
}

TEST_F(Minimap, RangeFollowsTheDrivenCar) {
    EXPECT_FLOAT_EQ(kovali::game_hud::minimap_target_range(std::nullopt), 90.0F);
    EXPECT_FLOAT_EQ(kovali::game_hud::minimap_target_range(20.0F), 183.6F);
    // Reversing widens the view too, and a speed that is not a number falls back to the range on
    // foot.
    EXPECT_FLOAT_EQ(kovali::game_hud::minimap_target_range(-40.0F), 230.0F);
    EXPECT_FLOAT_EQ(kovali::game_hud::minimap_target_range(nan), 90.0F);

    car(60, {0, 0, 0}, 20.0F);
    world().resource_mut<kovali::Vehicles>().driving = 60;
    step(0.2);  // closes 0.3 of the gap
    EXPECT_NEAR(hud().map_range, 90.0F + 0.3F * 93.6F, 1e-3);
    // Both steps fit a share of 1.5 per second: 0.2 s closes 0.3 of the gap, giving 118.08 m, and
    // 2/3 s closes all of it.
    step(2.0 / 3.0);  // a long frame jumps there
    EXPECT_FLOAT_EQ(hud().map_range, 183.6F);
    // The driven car is the centre and gets no dot of its own.
    EXPECT_TRUE(dots().empty());
}

TEST_F(Minimap, ANonFiniteSpeedOrRangeKeepsTheFootRange) {
    car(60, {0, 0, 0}, nan);
    world().resource_mut<kovali::Vehicles>().driving = 60;
    step(0.5);
    EXPECT_EQ(hud().map_range, 90.0F);
    // Easing from NaN would give NaN again on every later frame, so the range has to be replaced,
    // not blended.
    hud().map_range = nan;
    world().resource_mut<kovali::Vehicles>().driving.reset();
    step(0.5);
    EXPECT_EQ(hud().map_range, 90.0F);
}

TEST_F(Minimap, MarksForNorthTheObjectiveAndSites) {
    kovali::mission_state::Site dock;
    dock.door = {0, 0, -45};
    mission().sites = {dock};
    protocol::ArcadeVenue venue;
    venue.enabled = true;
    venue.start = protocol::RoundZone{};
    // 45 m is half the range, so the mark belongs 44 px right of the centre. The dock's door is
    // equally far along -Z and belongs 44 px above it.
    venue.start->center_x = 45;
    arcade().venue = venue;
    step(0.016);
    // -Z is up, so +Z (north) is straight below the centre on the 0.86 circle.
    const auto north = [&] {
        for (const auto& node :
             ecs::Query<const ui::Node&, ecs::With<kovali::game_hud::North>>(world()))
            return std::pair{node.left.value, node.top.value};
        // This fallback matches neither expected coordinate, so a map without the north mark fails
        // the checks below.
        return std::pair{0.0F, 0.0F};
    }();
    EXPECT_FLOAT_EQ(north.first, 88.0F - 5.5F);
    EXPECT_FLOAT_EQ(north.second, 88.0F + 88.0F * 0.86F - 5.5F);
    const auto site = mark<kovali::game_hud::SiteMark>();
    ASSERT_TRUE(site);
    EXPECT_FLOAT_EQ(site->second, 88.0F - 44.0F - 5.5F);
    const auto goal = mark<kovali::game_hud::VenueMark>();
    ASSERT_TRUE(goal);
    EXPECT_FLOAT_EQ(goal->first, 88.0F + 44.0F - 6.0F);

    // Joined: no objective. A running city mission hides the sites.
    arcade().joined = true;
    kovali::MissionView view;
    view.city = true;
    mission().view = view;
    step(0.016);
    EXPECT_FALSE(mark<kovali::game_hud::VenueMark>());
    EXPECT_FALSE(mark<kovali::game_hud::SiteMark>());
}

TEST_F(Minimap, ArrowPointsAlongTheHeading) {
    world().get_mut<Transform>(local)->rotation =
        glm::angleAxis(std::numbers::pi_v<float> / 2.0F, glm::vec3(0, 1, 0));  // +Z to +X
    step(0.016);
    for (const auto& rotation :
         ecs::Query<const ui::UiRotation&, ecs::With<kovali::game_hud::Arrow>>(world()))
        EXPECT_NEAR(rotation.radians, std::numbers::pi_v<float> / 2.0F, 1e-5);
}

TEST_F(Minimap, StageModeDrawsTheStageAndItsGoal) {
    kovali::ShowStage stage;
    // Each solid is a centre and half extents: a wall 6 m square on a floor 120 m square.
    stage.solids = {{{0, 1.0F, 0}, {3, 1.0F, 3}}, {{0, -0.7F, 0}, {60, 0.5F, 60}}};
    world().insert_resource(std::move(stage));
    kovali::MissionView view;
    view.show.origin = {10, 0, 0};
    kovali_gameplay::Pawn pawn;
    pawn.id = me;
    // Pawn goals are relative to the show's origin: -10 + 10 puts this one at x = 0, 45 m ahead of
    // the player. The pawn is matched to the local player by its id.
    pawn.goal = kovali_gameplay::Vec3{-10, 0, -45};
    view.show.pawns = {pawn};
    mission().view = view;
    kovali::mission_state::Site dock;
    mission().sites = {dock};
    // Entering stage mode alone does not redraw; the next redraw shows the stage.
    step(4.1);
    const auto& image = world().resource<kovali::game_hud::MapImage>();
    const ui::UiPicture* picture = world().resource<ui::UiImages>().get(image.id);
    ASSERT_NE(picture, nullptr);
    const auto at = [&](std::size_t row, std::size_t column) {
        // Rows of 176 pixels with 4 bytes each, the last of which is not compared. Row 88, column
        // 40 starts at (88 x 176 + 40) x 4 = 62112.
        const std::size_t i = (row * 176 + column) * 4;
        return std::array{picture->rgba[i], picture->rgba[i + 1], picture->rgba[i + 2]};
    };
    // A pixel covers about 1.02 m. The centre lies within the wall's 3 m, while column 40 is about
    // 49 m to the left, past the wall but still on the floor.
    EXPECT_EQ(at(88, 88), (std::array<std::uint8_t, 3>{52, 42, 104}));  // the wall
    EXPECT_EQ(at(88, 40), (std::array<std::uint8_t, 3>{78, 70, 132}));  // the floor
    const auto goal = mark<kovali::game_hud::VenueMark>();
    ASSERT_TRUE(goal);
    EXPECT_FLOAT_EQ(goal->first, 88.0F - 6.0F);
    EXPECT_FLOAT_EQ(goal->second, 88.0F - 44.0F - 6.0F);
    EXPECT_FALSE(mark<kovali::game_hud::SiteMark>());
}

}  // namespace
