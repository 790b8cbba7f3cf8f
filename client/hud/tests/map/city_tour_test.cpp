// The unattended city tour over fake streaming counters, an injected clock and a bridge
// double: which stops it plans, when it asks for each, when a visit counts, and its failures.
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/hud/city_map.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/world/world_state.hpp"

namespace {

using engine::transform::Transform;
using kovali::city_navigation::CityTour;
using kovali::network::BridgeDouble;
using kovali::network::Command;
using kovali::world_contract::presentation::Destination;

constexpr std::uint32_t me = 1;

// All stops share one display name because the tour's lines and its queue identify them by id.
Destination at(std::string id, float x, float z) {
    return {std::move(id), "Place", {x, 0.82F, z}};
}

// The tour's app; a test may run several.
class TourRun {
  public:
    // Call once for each run and before anything else, since `remote` and the resources don't
    // exist until then. No update happens here, so a test can still change the state that the
    // first frame will see.
    void start(std::vector<Destination> destinations,
               std::shared_ptr<const kovali::world_contract::regions::WorldAtlas> atlas = nullptr) {
        kovali::Config config;
        config.smoke_city = true;
        app.insert_resource(kovali::Settings(std::move(config)));
        app.insert_resource(engine::time::RealTime{});
        kovali::WorldState world;
        world.world_ready = true;
        world.assets_ready = true;
        world.local_player = me;
        app.insert_resource(std::move(world));
        city_stream::CityStream city;
        city.presentation.emplace();
        city.presentation->destinations = std::move(destinations);
        // Without an atlas the tour picks stops by distance alone and reports the region as
        // "legacy".
        city.atlas = std::move(atlas);
        // Ten pieces planned and ten ready make the streaming look finished; a test lowers `ready`
        // or raises `loads` to make the tour wait.
        city.stats.planned = 10;
        city.stats.ready = 10;
        app.insert_resource(std::move(city));
        auto [bridge, double_] = BridgeDouble::make();
        app.insert_resource(std::move(bridge));
        remote.emplace(double_);
        kovali::city_navigation::TourLines lines;
        // The tour's output goes to vectors instead of the console. The callbacks hold `this`, so
        // the run must stay at its address while the app is in use.
        lines.out = [this](std::string_view line) { out.emplace_back(line); };
        lines.err = [this](std::string_view line) { err.emplace_back(line); };
        app.insert_resource(std::move(lines));
        kovali::Player p;
        p.id = me;
        local = app.world().spawn(std::move(p), Transform::from_translation({0, 0.8F, 0}));
        app.add_plugins(kovali::city_navigation::CityNavigationPlugin{});
    }

    void frame(double seconds = 0.016) {
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }
    // The server moves the player to the stop and the streaming plans anew.
    void arrive(const std::string& id, float off = 0.5F) {
        // An unknown id ends this helper before the player is moved or the plan counter raised.
        const Destination* d = city().presentation->destination(id);
        ASSERT_NE(d, nullptr);
        // Here the `Transform` is what counts as the player's position, unlike the map's trips,
        // which are confirmed by the pose buffer.
        app.world().get_mut<Transform>(local)->translation = {d->position.x + off, 0.8F,
                                                              d->position.z};
        // A visit needs a plan made after the request, so moving the player alone would never be
        // enough.
        city().stats.plans += 1;
    }
    // Reading empties the list, so a later call shows just newer requests.
    std::vector<std::string> travels() {
        std::vector<std::string> ids;
        for (auto& travel : remote->take_sent<Command::Travel>())
            ids.push_back(travel.destination);
        return ids;
    }
    CityTour& tour() { return app.world().resource_mut<CityTour>(); }
    city_stream::CityStream& city() { return app.world().resource_mut<city_stream::CityStream>(); }

    engine::app::App app;
    // Optional because the double comes into being together with its bridge in `start()`.
    std::optional<BridgeDouble> remote;
    std::vector<std::string> out;
    std::vector<std::string> err;
    engine::ecs::Entity local;
};

// Joining the two lets a test use `start()` and `frame()` directly, and still create further
// `TourRun` objects when it needs a second app.
class Tour : public ::testing::Test, public TourRun {};

TEST_F(Tour, VisitsTheFarStopsThenComesBackNear) {
    // The player starts near the origin. The stops at 1500, 2000 and 3000 count as distant and are
    // visited first; the one at 500 is kept for the way back.
    start({at("near", 500, 0), at("mid", 1500, 0), at("far", 0, -2000), at("edge", -3000, 0)});
    frame();
    // Planned and first request in the same frame.
    EXPECT_EQ(travels(), std::vector<std::string>{"mid"});
    ASSERT_EQ(out, std::vector<std::string>{"CITY_TRAVEL_REQUEST destination=mid"});
    EXPECT_EQ(remote->input_version(), 1u);
    std::vector<std::string> expected_stops{"mid", "far", "edge", "near"};
    for (std::size_t i = 0; i < expected_stops.size(); ++i) {
        const std::string& stop = expected_stops[i];
        if (i > 0) {
            // The pause lies between these two steps: 2.9 seconds is too short, 3.1 is enough for
            // the next request.
            frame(2.9);  // the pause after a visit
            EXPECT_TRUE(travels().empty()) << stop;
            frame(0.2);
            EXPECT_EQ(travels(), std::vector<std::string>{stop});
        }
        // Drops the request line, so that what follows in `out` can be just the visit line.
        out.clear();
        arrive(stop);
        // The wait must be exceeded, not just reached. The visit is then logged at 2.1 seconds,
        // the figure expected in its line below.
        frame(2.0);  // exactly 2 s after the request: not yet
        EXPECT_TRUE(out.empty()) << stop;
        frame(0.1);
        ASSERT_EQ(out.size(), 1u) << stop;
        EXPECT_TRUE(
            out[0].starts_with(fmt::format("CITY_VISIT destination={} region=legacy "
                                           "metadata_ready=false position=Vec3(",
                                           stop)))
            << out[0];
        EXPECT_NE(out[0].find(" ready=10/10 visit_seconds=2.1"), std::string::npos) << out[0];
    }
    out.clear();
    // Completion also waits for the pause after the last visit. No region is verified because this
    // run has no atlas.
    frame(3.1);
    EXPECT_EQ(out, std::vector<std::string>{"CITY_TOUR_COMPLETE visits=4 verified_regions=0"});
    EXPECT_TRUE(tour().complete);
    EXPECT_TRUE(err.empty());
}

// Being at the stop long enough is not sufficient. The test removes the obstacles one by one:
// first the old plan, then a load in flight.
TEST_F(Tour, NoVisitBeforeTheStreamingPlannedAnew) {
    start({at("a", 1500, 0), at("b", 0, 1500), at("c", -1500, 0), at("home", 10, 0)});
    frame();
    ASSERT_EQ(travels(), std::vector<std::string>{"a"});
    // Written by hand instead of through `arrive()`, which would also raise the plan counter. The
    // player stands 2.5 units from the stop, near enough for the visit counted at the end.
    app.world().get_mut<Transform>(local)->translation = {1502.5F, 0.8F, 0};
    frame(5.0);
    EXPECT_EQ(tour().visits, 0u);
    city().stats.plans += 1;
    city().stats.loads = 1;  // a load in flight: the scene is not ready
    frame();
    EXPECT_EQ(tour().visits, 0u);
    city().stats.loads = 0;
    frame();
    EXPECT_EQ(tour().visits, 1u);
}

TEST_F(Tour, PlanningFailures) {
    using kovali::world_contract::regions::WorldAtlas;
    using kovali::world_contract::regions::WorldRegion;
    // Filled while still mutable and then handed over as a pointer to const, the form in which the
    // city holds its atlas.
    const auto atlas = [](std::vector<WorldRegion> regions) {
        auto a = std::make_shared<WorldAtlas>();
        a->regions = std::move(regions);
        return std::shared_ptr<const WorldAtlas>(a);
    };
    // The last two pairs are the lowest and highest x and z, so west covers x from -2000 to 0 and
    // z from -500 to 500.
    const WorldRegion west{"west", "West", "", "", {-2000, -500}, {0, 500}};
    const WorldRegion east{"east", "East", "", "", {0, -500}, {2000, 500}};
    const WorldRegion north{"north", "North", "", "", {-2000, -1500}, {2000, -500}};
    struct Case {
        std::vector<Destination> destinations;
        std::shared_ptr<const WorldAtlas> atlas;
        std::string line;
    };
    // One distant stop is too few. In the second case west and east each have a stop but north has
    // none. In the third the single region is covered, yet one stop still doesn't make a tour.
    const std::vector<Case> cases = {
        {{at("near", 10, 0), at("far", 1500, 0)},
         nullptr,
         "CITY_TOUR_FAILED too few distant destinations"},
        {{at("w", -1000, 0), at("e", 1000, 0)},
         atlas({west, east, north}),
         "CITY_TOUR_FAILED missing regional destination"},
        {{at("e", 1000, 0)}, atlas({east}), "CITY_TOUR_FAILED too few distant destinations"},
    };
    for (const Case& c : cases) {
        // A fresh run for each case, because a failed tour stays failed. Comparing the whole of
        // `err` also checks that the failure is reported once.
        TourRun run;
        run.start(c.destinations, c.atlas);
        run.frame();
        EXPECT_EQ(run.err, std::vector<std::string>{c.line});
        EXPECT_TRUE(run.tour().failed);
        EXPECT_TRUE(run.travels().empty());
    }
}

TEST_F(Tour, RegionalStopsAreNearestEachRegionsMiddle) {
    using kovali::world_contract::regions::WorldAtlas;
    using kovali::world_contract::regions::WorldRegion;
    auto a = std::make_shared<WorldAtlas>();
    a->regions = {{"west", "West", "", "", {-2000, -500}, {0, 500}},
                  {"east", "East", "", "", {0, -500}, {2000, 500}}};
    // West's middle is (-1000, 0): "w_mid" lies 10 away and "w_edge" 900. East's middle is (1000,
    // 0), from which "e_mid" and "e_tie" are both 10 away, and the one listed first is taken.
    start({at("w_edge", -100, 0), at("w_mid", -1000, 10), at("e_mid", 990, 0), at("e_tie", 1010, 0),
           at("home", 20, 0)},
          a);
    frame();
    EXPECT_EQ(travels(), std::vector<std::string>{"w_mid"});
    std::vector<std::string> queue;
    // The first stop has already left the queue when its request went out, so what remains is the
    // east stop and then the stop near the start.
    for (const Destination& d : tour().queue)
        queue.push_back(d.id);
    EXPECT_EQ(queue, (std::vector<std::string>{"e_mid", "home"}));
    arrive("w_mid");
    frame(2.5);
    EXPECT_EQ(tour().verified_regions, (std::set<std::string>{"west"}));
    ASSERT_FALSE(out.empty());
    // The visit line is the last one written, after the request line for the same stop.
    EXPECT_NE(out.back().find("region=west metadata_ready=true"), std::string::npos) << out.back();
}

TEST_F(Tour, ARefusedRequestFailsSilentlyAndAStopTimesOut) {
    start({at("a", 1500, 0), at("b", 0, 1500), at("c", -1500, 0), at("home", 10, 0)});
    // Refusal is set before the first frame, as that frame both plans the tour and sends its first
    // request. The tour then counts as failed with no line on either output.
    remote->refuse(true);
    frame();
    EXPECT_TRUE(tour().failed);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(err.empty());

    TourRun slow;
    slow.start({at("a", 1500, 0), at("b", 0, 1500), at("c", -1500, 0), at("home", 10, 0)});
    slow.frame();
    // The player never moves. At 90 seconds the stop is still allowed; the limit has to be passed,
    // which the next 0.1 does.
    slow.frame(90.0);
    EXPECT_FALSE(slow.tour().failed);
    slow.frame(0.1);
    EXPECT_EQ(slow.err, std::vector<std::string>{"CITY_TOUR_FAILED destination=a timeout"});
}

TEST_F(Tour, FailedDetailAssetsEndTheTour) {
    // One stop would normally fail as too few distant destinations. Getting the asset failure
    // instead shows that failed assets are checked before planning. The number in the line is the
    // count of failed assets.
    start({at("a", 1500, 0)});
    city().failed_assets.insert("city/broken.glb");
    frame();
    EXPECT_EQ(err, std::vector<std::string>{"CITY_TOUR_FAILED detail_assets=1"});
}

TEST_F(Tour, WaitsForTheWorldWithoutFailing) {
    start({at("a", 1500, 0), at("b", 0, 1500), at("c", -1500, 0), at("home", 10, 0)});
    app.world().resource_mut<kovali::WorldState>().assets_ready = false;
    frame();
    // Lowered before the assets are declared ready, so no frame in between sees everything
    // finished. The first frame thus waits on the assets and the second on the tenth piece.
    city().stats.ready = 9;  // a piece still to spawn
    app.world().resource_mut<kovali::WorldState>().assets_ready = true;
    frame();
    EXPECT_TRUE(travels().empty());
    // Waiting leaves the tour unplanned, so the stops are chosen once the world is complete, in
    // the same frame as the first request.
    EXPECT_FALSE(tour().planned);
    city().stats.ready = 10;
    frame();
    EXPECT_EQ(travels(), std::vector<std::string>{"a"});
}

TEST(TourTexts, SlugsScreenshotNamesAndPositions) {
    using namespace kovali::city_navigation;
    // The slash and the space each become an underscore, so an id can't add a folder to the
    // screenshot's path. Letters, digits, hyphens and underscores stay.
    EXPECT_EQ(slug("east/market 2"), "east_market_2");
    EXPECT_EQ(slug("Stop-9_x"), "Stop-9_x");
    EXPECT_EQ(stop_screenshot("shots/run.png", "east/market 2"),
              std::filesystem::path("shots/run-east_market_2.png"));
    // The slug goes between the stem and the extension; without an extension it is simply
    // appended.
    EXPECT_EQ(stop_screenshot("shots/run", "a"), std::filesystem::path("shots/run-a.png"));
    EXPECT_EQ(stop_screenshot("shot.jpg", "a"), std::filesystem::path("shot-a.jpg"));
    // Numbers use the fewest digits that still identify the float, never an exponent, and always a
    // decimal point. 123456789 isn't representable as a float, and its nearest neighbour prints as
    // 123456790.0. Negative zero keeps its sign.
    const std::vector<std::pair<glm::vec3, std::string>> cases = {
        {{12.5F, 1.0F, -40.25F}, "Vec3(12.5, 1.0, -40.25)"},
        {{0.1F, -0.0F, 123456789.0F}, "Vec3(0.1, -0.0, 123456790.0)"},
        {{0.00001F, 1e16F, 3.0F}, "Vec3(0.00001, 10000000000000000.0, 3.0)"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(vec3_text(v), text);
}

}  // namespace
