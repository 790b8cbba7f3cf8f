// The hack target offer: its gates, its candidates and their order, and the text of the pick,
// in a headless app with the hack overlays' plugin.
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/missions/city_hack_visuals.hpp"
#include "support/mission_app.hpp"

namespace {

namespace chv = kovali::city_hack_visuals;
using engine::transform::Transform;

// Starts with everything an offer needs except a candidate: an aim along +z and a player with id 1
// at the origin. Couriers and police drones go into the mirrored state, while cars are entities
// with a transform, so the helpers fill two different sources.
struct OfferApp : mission_test::FeatureApp {
    OfferApp() : FeatureApp(kovali::CityHackVisualsPlugin{}) {
        world().insert_resource(kovali::Aim{});  // looking along +z
        player(1, "me", {0, 0, 0});
    }
    void courier(glm::vec3 at, bool dark = false) {
        state().couriers.push_back({.id = 40, .position = at, .dark = dark});
    }
    void police(glm::vec3 at, bool jammed = false) {
        kovali::PoliceUnit unit;
        unit.id = 50;
        unit.position = at;
        unit.jammed = jammed;
        state().police.push_back(unit);
    }
    // The defaults describe a car that can be offered once it is fast enough: driving, with a
    // nonzero driver id and not hacked. A case then changes just the argument it is about.
    void car(glm::vec3 at, float speed, std::string phase = "Driving", std::uint32_t driver = 7,
             bool hacked = false) {
        kovali::Car car;
        car.state.driver_id = driver;
        car.state.phase = std::move(phase);
        car.state.speed_mps = speed;
        car.state.hacked = hacked;
        world().spawn(std::move(car), Transform::from_translation(at));
    }
    // Plants a stale text before the frame, so an empty result proves that the offer was cleared
    // in that frame and not merely never written.
    std::optional<std::string_view> offered() {
        world().resource_mut<kovali::HackOffer>().text = "stale";
        frame();
        return world().resource<kovali::HackOffer>().text;
    }
};

// Dead ahead of the eye, 0.5 m above the player.
constexpr glm::vec3 ahead{0, 0.5F, 10};

// A courier dead ahead is on offer in the first case, and the other cases change one thing about
// that setup. A result of nullopt can therefore only come from the gate named in the case.
TEST(HackOffer, EachGateAloneOffersNothing) {
    struct Case {
        const char* name;
        // Runs after the courier is placed and before the frame. It is a plain function pointer,
        // so the lambdas in the table cannot capture anything.
        void (*given)(OfferApp&);
        std::optional<std::string_view> text;
    };
    const std::vector<Case> cases = {
        {"all gates open", [](OfferApp&) {}, chv::courier_prompt},
        {"no aim", [](OfferApp& a) { a.world().remove_resource<kovali::Aim>(); }, std::nullopt},
        {"driving", [](OfferApp& a) { a.world().insert_resource(kovali::Vehicles{.driving = 9}); },
         std::nullopt},
        {"on foot among cars", [](OfferApp& a) { a.world().insert_resource(kovali::Vehicles{}); },
         chv::courier_prompt},
        {"a mission view",
         [](OfferApp& a) {
             // Even a city mission's view withholds the offer, so the gate is whether a view is
             // present and not which kind it is.
             kovali::MissionView view;
             view.city = true;
             a.mission().view = std::move(view);
         },
         std::nullopt},
        {"world not ready", [](OfferApp& a) { a.state().world_ready = false; }, std::nullopt},
        {"enrolled in a city game", [](OfferApp& a) { a.arcade().joined = true; }, std::nullopt},
        {"a hack lock run out but still stored",
         [](OfferApp& a) {
             // A minute passes in one frame, yet the lock is still stored and still blocks. What
             // counts is that a lock is held, not how much time it has left.
             a.mission().hack_lock = kovali::mission_state::HackLock{2, 0.0};
             a.frame({}, 60.0);
         },
         std::nullopt},
        {"no local player id", [](OfferApp& a) { a.state().local_player.reset(); }, std::nullopt},
        {"no entity for the local player", [](OfferApp& a) { a.state().local_player = 2; },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferApp app;
        app.courier(ahead);
        c.given(app);
        EXPECT_EQ(app.offered(), c.text);
    }
}

// Candidates are filtered by their own state, by reach and by direction, and a tie is settled by
// kind. No gate is closed here, so each nullopt is down to the candidate.
TEST(HackOffer, CandidatesAndTheirTexts) {
    // A car's point is 0.4 m above its translation.
    const glm::vec3 car_ahead = ahead - glm::vec3{0, 0.4F, 0};
    struct Case {
        const char* name;
        // The second argument is the translation that puts a car's point exactly on the aim, (0,
        // 0.1, 10). Cases without a car ignore it.
        void (*given)(OfferApp&, glm::vec3);
        std::optional<std::string_view> text;
    };
    // The speed limit takes in 2 m/s itself and looks at the magnitude, so reversing at 3 m/s
    // counts. A NaN speed fails the comparison and the car is left out.
    const std::vector<Case> cases = {
        {"nothing about", [](OfferApp&, glm::vec3) {}, std::nullopt},
        {"a dark courier", [](OfferApp& a, glm::vec3) { a.courier(ahead, true); }, std::nullopt},
        {"a jammed police drone", [](OfferApp& a, glm::vec3) { a.police(ahead, true); },
         std::nullopt},
        {"a police drone", [](OfferApp& a, glm::vec3) { a.police(ahead); }, chv::police_prompt},
        {"a car at 2 m/s", [](OfferApp& a, glm::vec3 at) { a.car(at, 2.0F); }, chv::car_prompt},
        {"a car at 1.9 m/s", [](OfferApp& a, glm::vec3 at) { a.car(at, 1.9F); }, std::nullopt},
        {"a car reversing at 3 m/s", [](OfferApp& a, glm::vec3 at) { a.car(at, -3.0F); },
         chv::car_prompt},
        {"a car at NaN m/s",
         [](OfferApp& a, glm::vec3 at) { a.car(at, std::numeric_limits<float>::quiet_NaN()); },
         std::nullopt},
        {"a car not driving", [](OfferApp& a, glm::vec3 at) { a.car(at, 5.0F, "Parked"); },
         std::nullopt},
        {"a driverless car", [](OfferApp& a, glm::vec3 at) { a.car(at, 5.0F, "Driving", 0); },
         std::nullopt},
        {"a hacked car", [](OfferApp& a, glm::vec3 at) { a.car(at, 5.0F, "Driving", 7, true); },
         std::nullopt},
        {"a car 1.7 m below the aim once lifted",
         [](OfferApp& a, glm::vec3 at) {
             // The car stands at y -1.6, so its point is at -1.2, which is 1.7 m under the aim at
             // 10 m. The offer therefore accepts a car this far off the exact line.
             a.car(at - glm::vec3{0, 1.7F, 0}, 5.0F);
         },
         chv::car_prompt},
        {"a courier and a police drone tied",
         [](OfferApp& a, glm::vec3) {
             // Both are at the same point and the drone is added first, so the courier wins by its
             // kind and not by having come earlier.
             a.police(ahead);
             a.courier(ahead);
         },
         chv::courier_prompt},
        {"a car and a police drone tied",
         [](OfferApp& a, glm::vec3 at) {
             // As above, the drone comes first and shares the car's point after the 0.4 m lift,
             // and the car is preferred.
             a.police(ahead);
             a.car(at, 5.0F);
         },
         chv::car_prompt},
        {"a courier at 25 m",
         [](OfferApp& a, glm::vec3) {
             // Reach differs by kind: at 25 m a courier is still offered, while a car is already
             // out at 24.5 m and a police drone at 22.5 m.
             a.courier({0, 0.5F, 25});
         },
         chv::courier_prompt},
        {"a car at 23.5 m",
         [](OfferApp& a, glm::vec3) {
             // At y 0.1 the lifted point is level with the eye, so the distance along the aim is
             // exactly 23.5 m. Together with the next case this puts a car's reach between 23.5 m
             // and 24.5 m.
             a.car({0, 0.1F, 23.5F}, 5.0F);
         },
         chv::car_prompt},
        {"a car at 24.5 m",
         [](OfferApp& a, glm::vec3) {
             a.car({0, 0.1F, 24.5F}, 5.0F);
         },
         std::nullopt},
        {"a police drone at 21.5 m",
         [](OfferApp& a, glm::vec3) {
             // With the next case, this places a police drone's reach between 21.5 m and 22.5 m.
             a.police({0, 0.5F, 21.5F});
         },
         chv::police_prompt},
        {"a police drone at 22.5 m",
         [](OfferApp& a, glm::vec3) {
             a.police({0, 0.5F, 22.5F});
         },
         std::nullopt},
        {"a courier behind",
         [](OfferApp& a, glm::vec3) {
             // Only 10 m away and well within reach, so it is the direction that rules it out.
             a.courier({0, 0.5F, -10});
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferApp app;
        c.given(app, car_ahead);
        EXPECT_EQ(app.offered(), c.text);
    }
}

// Both candidates stand 10 m from the eye at right angles to the starting aim and to each other,
// so each turn of the aim can pick out only one of them.
TEST(HackOffer, AimTurnsTheRay) {
    OfferApp app;
    app.courier({10, 0.5F, 0});  // along +x: yaw a quarter turn
    app.police({0, 10.5F, 0});   // straight up
    EXPECT_EQ(app.offered(), std::nullopt);
    app.world().resource_mut<kovali::Aim>().yaw = std::numbers::pi_v<float> / 2;
    EXPECT_EQ(app.offered(), chv::courier_prompt);
    // The yaw keeps its quarter turn, which makes no difference once the aim points straight up.
    // The courier is now at a right angle to the ray and drops out.
    app.world().resource_mut<kovali::Aim>().pitch = std::numbers::pi_v<float> / 2;
    EXPECT_EQ(app.offered(), chv::police_prompt);
}

}  // namespace
