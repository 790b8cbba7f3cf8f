/*
 * Drives the model the way a client would: observe() hands over the latest server states with a
 * clock time, and tick() advances to a later clock time and returns the sample to show. The tests
 * cover how the hour runs, wraps and glides towards corrections, how weather values ease towards
 * their targets, and how shelter zones reduce exposure. Clock times are plain numbers in seconds,
 * so nothing waits. A model remembers earlier calls, so tests that loop over unrelated rows build
 * a new one for each row.
 */
#include "kovali/environment/environment_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kovali/protocol/velthorium.hpp"

namespace kovali {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A presentation the model accepts: schema version 1, everything switched on and a day of 1,800 s,
// so that one shown hour lasts 75 s. Tests spoil single fields from here.
protocol::EnvironmentPresentationState presentation(float hour, float day_length = 1800.0F,
                                                    bool day_night = true, bool weather = true) {
    protocol::EnvironmentPresentationState p;
    p.schema_version = 1;
    p.time_of_day_hours = hour;
    p.day_length_seconds = day_length;
    p.day_night_enabled = day_night;
    p.weather_enabled = weather;
    p.atmospheric_lighting_enabled = true;
    return p;
}

// Calm, dry weather that the model accepts. The CLEAR profile at full intensity adds no cloud, so
// whatever a test sets is the only source of a change.
protocol::WeatherState weather_state() {
    protocol::WeatherState w;
    w.schema_version = 1;
    w.world_id = "city";
    w.profile_id = "CLEAR";
    w.intensity_basis_points = 10000;
    w.visibility_multiplier = 1.0F;
    return w;
}

// A cube of side 2 * half on the x axis. The attenuation is the share of the weather that still
// gets in, in ten-thousandths: 2000 leaves an exposure of 0.2.
protocol::WeatherShelterZone zone(float cx, float half, std::uint32_t attenuation) {
    protocol::WeatherShelterZone z;
    z.center_x = cx;
    z.half_x = half;
    z.half_y = half;
    z.half_z = half;
    z.attenuation_basis_points = attenuation;
    return z;
}

// The overloads pass null for the states a test does not care about. Tests that need a shelter
// policy call model.observe directly.
struct EnvironmentModelTest : testing::Test {
    EnvironmentModel model;

    void observe(const protocol::EnvironmentPresentationState& p, double clock) {
        model.observe(&p, nullptr, nullptr, clock);
    }
    void observe(const protocol::EnvironmentPresentationState& p, const protocol::WeatherState& w,
                 double clock) {
        model.observe(&p, &w, nullptr, clock);
    }
};

TEST_F(EnvironmentModelTest, MissingOrForeignPresentationResets) {
    auto rainy = weather_state();
    rainy.precipitation = 1.0F;
    // 0 stands for no presentation at all and 2 for a schema the model does not know. Both must
    // clear an evening hour and rain that were already showing, back to a default sample.
    for (const int schema : {0, 2}) {
        observe(presentation(18.0F), rainy, 0.0);
        model.tick(30.0);
        auto other = presentation(18.0F);
        other.schema_version = static_cast<std::uint32_t>(schema);
        if (schema == 0) {
            model.observe(nullptr, &rainy, nullptr, 31.0);
        } else {
            observe(other, rainy, 31.0);
        }
        const EnvironmentSample sample = model.tick(32.0);
        EXPECT_EQ(sample, EnvironmentSample{}) << "schema " << schema;
    }
}

TEST_F(EnvironmentModelTest, ServerHourIsWrappedAndDefaulted) {
    struct Row {
        float server;
        float shown;
    };
    // The day cycle is off, so the result is the server's hour alone: wrapped into 0..24, or noon
    // when it is not a number.
    for (const Row row : {Row{25.0F, 1.0F}, Row{-1.0F, 23.0F}, Row{nan, 12.0F}}) {
        EnvironmentModel fresh;
        const auto p = presentation(row.server, 1800.0F, /*day_night=*/false);
        fresh.observe(&p, nullptr, nullptr, 5.0);
        EXPECT_FLOAT_EQ(fresh.tick(5.0).hour, row.shown) << row.server;
    }
}

TEST_F(EnvironmentModelTest, DayLengthIsClampedOrDefaulted) {
    // A quarter of a day after the observation shows how long the model takes a day to be.
    struct Row {
        float length;
        double day;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Row row : {Row{0.0F, 1800.0}, Row{-1.0F, 1800.0}, Row{nan, 1800.0}, Row{inf, 1800.0},
                          Row{0.5F, 1.0}, Row{1e9F, 604800.0}}) {
        EnvironmentModel fresh;
        const auto p = presentation(6.0F, row.length);
        fresh.observe(&p, nullptr, nullptr, 0.0);
        // A quarter day adds 6 h to the starting 6 h, and the extra 0.1 h moves the result off 12,
        // which is also the fallback hour, so a stuck clock cannot pass. The usable range runs
        // from 1 s to 604,800 s; zero, negative and non-finite lengths count as 1,800 s.
        EXPECT_NEAR(fresh.tick(row.day / 4.0 + 0.1 * row.day / 24.0).hour, 12.1, 1e-3)
            << row.length;
    }
}

TEST_F(EnvironmentModelTest, HourRunsOnWithTheDayCycle) {
    observe(presentation(6.0F), 0.0);
    // 450 s is a quarter of the 1,800 s day, so 6 h are added.
    EXPECT_NEAR(model.tick(450.0).hour, 12.0F, 1e-4);
    // Without the cycle the hour stays.
    EnvironmentModel still;
    const auto p = presentation(6.0F, 1800.0F, false);
    still.observe(&p, nullptr, nullptr, 0.0);
    EXPECT_FLOAT_EQ(still.tick(450.0).hour, 6.0F);
}

TEST_F(EnvironmentModelTest, LaterServerHourGlidesInsteadOfJumping) {
    // With a day of a million seconds the cycle adds less than 0.0001 h in 2.5 s, so nearly all
    // movement seen here is the glide itself.
    auto p = presentation(10.0F, 1e6F);
    observe(p, 0.0);
    model.tick(0.0);
    p.time_of_day_hours = 10.5F;
    observe(p, 0.0);
    // The server is now half an hour ahead, yet the shown hour starts from where it was. The
    // difference then fades with time, and after 2.5 s at most 0.01 h of it is left.
    const float at_once = model.tick(0.0).hour;
    EXPECT_NEAR(at_once, 10.0F, 1e-3);
    const float half_second = model.tick(0.5).hour;
    EXPECT_GT(half_second, 10.2F);
    EXPECT_LT(half_second, 10.5F);
    EXPECT_NEAR(model.tick(2.5).hour, 10.5F, 0.01F);
}

TEST_F(EnvironmentModelTest, CorrectionAcrossMidnightTakesTheShortWay) {
    auto p = presentation(23.9F, 1e6F);
    observe(p, 0.0);
    p.time_of_day_hours = 0.1F;
    observe(p, 0.0);
    // The correction is -0.2 h: the shown hour stays just below midnight, never near 12.
    const float moment = model.tick(0.1).hour;
    EXPECT_GT(moment, 23.9F);
    // The upper bound is the largest float below 24, the highest hour the model shows.
    EXPECT_LE(moment, 23.999998F);
    EXPECT_NEAR(model.tick(5.0).hour, 0.1F, 1e-3);
}

TEST_F(EnvironmentModelTest, DayNightSwitchJumps) {
    auto p = presentation(10.0F);
    observe(p, 0.0);
    // The hour moves by 10 h here. A change of the switch is taken as a new state rather than a
    // correction, so it is not glided over.
    p.day_night_enabled = false;
    p.time_of_day_hours = 20.0F;
    observe(p, 0.0);
    EXPECT_FLOAT_EQ(model.tick(0.0).hour, 20.0F);
}

TEST_F(EnvironmentModelTest, HourThatWouldRoundTo24IsCappedBelowIt) {
    // 23 h plus just under one hour of a 24-hour day: 23.99999997 h, which rounds to 24 in
    // single precision.
    observe(presentation(23.0F, 86400.0F), 0.0);
    // Floats near 24 are about 0.0000019 apart, and 23.999998 is the last one below it. Without
    // the cap the hour would leave the range 0 <= hour < 24.
    EXPECT_FLOAT_EQ(model.tick(3599.9999).hour, 23.999998F);
}

TEST_F(EnvironmentModelTest, SheltersTakeTheFirst32UsableZones) {
    protocol::WeatherPolicyState policy;
    policy.schema_version = 1;
    policy.shelter_zones.push_back(zone(0.0F, -1.0F, 0));  // negative half extent: skipped
    policy.shelter_zones.push_back(zone(nan, 1.0F, 0));    // not finite: skipped
    // Thirty good zones after the two bad ones fill the limit of 32, since skipped zones count
    // towards it as well. That leaves 30 in use.
    for (int i = 2; i < 32; ++i) {
        policy.shelter_zones.push_back(zone(100.0F * i, 1.0F, 5000));
    }
    policy.shelter_zones.push_back(zone(0.0F, 1.0F, 2000));  // the 33rd: never considered
    const auto p = presentation(12.0F);
    model.observe(&p, nullptr, &policy, 0.0);
    EXPECT_EQ(model.shelters().size(), 30U);
    // The origin lies inside the negative zone's centre and the 33rd zone only, so full exposure
    // shows that neither was taken. The point at 200 is the centre of the zone made with i = 2.
    EXPECT_FLOAT_EQ(model.local_exposure({0.0F, 0.0F, 0.0F}), 1.0F);
    EXPECT_FLOAT_EQ(model.local_exposure({200.0F, 0.0F, 0.0F}), 0.5F);
}

TEST_F(EnvironmentModelTest, LocalExposureTakesTheSmallestOfOverlappingShelters) {
    protocol::WeatherPolicyState policy;
    policy.schema_version = 1;
    policy.shelter_zones = {zone(0.0F, 2.0F, 8000), zone(1.0F, 2.0F, 2000),
                            zone(10.0F, 1.0F, 20000)};
    const auto p = presentation(12.0F);
    model.observe(&p, nullptr, &policy, 0.0);
    // The first zone covers x from -2 to 2 and the second from -1 to 3. At 0.5 both apply and the
    // lower share, 0.2, wins; they are not multiplied. At -2 only the first one applies.
    EXPECT_FLOAT_EQ(model.local_exposure({0.5F, 0.0F, 0.0F}), 0.2F);
    EXPECT_FLOAT_EQ(model.local_exposure({-2.0F, 2.0F, -2.0F}), 0.8F);  // on the faces: inside
    EXPECT_FLOAT_EQ(model.local_exposure({10.0F, 0.0F, 0.0F}), 1.0F);   // capped at 10000
    EXPECT_FLOAT_EQ(model.local_exposure({nan, 0.0F, 0.0F}), 1.0F);
    // Weather off: everything is exposed.
    const auto dry = presentation(12.0F, 1800.0F, true, false);
    // The policy is the same as before, so the change to full exposure comes from the weather
    // switch alone.
    model.observe(&dry, nullptr, &policy, 0.0);
    EXPECT_FLOAT_EQ(model.local_exposure({0.5F, 0.0F, 0.0F}), 1.0F);
}

TEST_F(EnvironmentModelTest, WeatherTargets) {
    // One set of server values and the wind and cloud they should settle on; what names the row in
    // failure messages.
    struct Row {
        const char* what;
        float precipitation, visibility, wind_x, wind_z, speed, gust;
        const char* profile;
        std::uint32_t intensity;
        glm::vec3 wind;
        float cloud;
    };
    // The first row's direction (3, 4) is limited to (1, 1) before it is normalised, so the wind
    // blows along the diagonal; normalising first would give (0.6, 0.8). Speed 20 with gust 20
    // ends at the 30 m/s cap, about 21.2 on each axis.
    const float w = 30.0F / std::sqrt(2.0F);
    // Cloud has several sources. Any profile other than the exact text CLEAR gives 0.75 at full
    // intensity, full rain gives 0.95, and a visibility of 0.2 gives 1 - 0.2 = 0.8. Rows for rain
    // and visibility set the intensity to 0 to keep the profile out of it.
    const Row rows[] = {
        {"clamped before normalising, speed capped", 0, 1, 3, 4, 20, 20, "CLEAR", 0, {w, 0, w}, 0},
        {"clear profile", 0, 1, 0, 0, 0, 0, "CLEAR", 10000, {0, 0, 0}, 0},
        {"profile names are case-sensitive", 0, 1, 0, 0, 0, 0, "clear", 10000, {0, 0, 0}, 0.75F},
        {"rain clouds", 1, 1, 0, 0, 0, 0, "CLEAR", 0, {0, 0, 0}, 0.95F},
        {"low visibility", 0, 0.2F, 0, 0, 0, 0, "CLEAR", 0, {0, 0, 0}, 0.8F},
        {"not finite", nan, nan, nan, nan, nan, nan, "CLEAR", 0, {0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        EnvironmentModel fresh;
        auto weather = weather_state();
        weather.precipitation = row.precipitation;
        weather.visibility_multiplier = row.visibility;
        weather.wind_x = row.wind_x;
        weather.wind_z = row.wind_z;
        weather.wind_speed = row.speed;
        weather.gust = row.gust;
        weather.profile_id = row.profile;
        weather.intensity_basis_points = row.intensity;
        const auto p = presentation(12.0F);
        fresh.observe(&p, &weather, nullptr, 0.0);
        // Ten minutes of easing settle every value on its target.
        for (int s = 1; s <= 600; ++s)
            fresh.tick(s);
        // One tick of 600 s would not do for the loop above, because a single gap counts as 60 s
        // at most. current() reads the last result without moving the clock.
        const EnvironmentSample sample = fresh.current();
        EXPECT_NEAR(sample.wind.x, row.wind.x, 1e-3) << row.what;
        EXPECT_NEAR(sample.wind.z, row.wind.z, 1e-3) << row.what;
        EXPECT_EQ(sample.wind.y, 0.0F) << row.what;
        EXPECT_NEAR(sample.cloud, row.cloud, 1e-4) << row.what;
        EXPECT_NEAR(sample.rain, std::isnan(row.precipitation) ? 0.0F : row.precipitation, 1e-4)
            << row.what;
    }
}

TEST_F(EnvironmentModelTest, WeatherEasesOutOrDropsAtOnce) {
    auto rainy = weather_state();
    rainy.precipitation = 1.0F;
    observe(presentation(12.0F), rainy, 0.0);
    // Two steps of a minute bring the rain practically to 1, so the fade below starts from a known
    // level.
    model.tick(60.0);
    model.tick(120.0);
    const float rain_before = model.current().rain;
    ASSERT_GT(rain_before, 0.99F);

    // Another weather schema: the targets go to 0 and the values ease out.
    auto foreign = rainy;
    foreign.schema_version = 2;
    observe(presentation(12.0F), foreign, 120.0);
    // One second after the last tick, with a time constant of 3 s, exp(-1/3) or about 72% of the
    // rain is left.
    const float after_one_second = model.tick(121.0).rain;
    EXPECT_NEAR(after_one_second, rain_before * std::exp(-1.0F / 3.0F), 1e-4);

    // Weather switched off: everything is 0 at once.
    observe(presentation(12.0F, 1800.0F, true, false), rainy, 122.0);
    // The message still reports full rain, but the switch overrides it and no easing takes place.
    const EnvironmentSample dry = model.tick(123.0);
    EXPECT_EQ(dry.rain, 0.0F);
    EXPECT_EQ(dry.cloud, 0.0F);
    EXPECT_EQ(dry.wetness, 0.0F);
    EXPECT_EQ(dry.wind, glm::vec3(0.0F));
}

TEST_F(EnvironmentModelTest, WetnessBuildsFastAndDriesSlowly) {
    auto rainy = weather_state();
    rainy.precipitation = 1.0F;
    observe(presentation(12.0F), rainy, 0.0);
    // Steps of one second let the wetness follow the rain as it builds up, as it would in a
    // running client.
    for (int s = 1; s <= 60; ++s)
        model.tick(s);
    EXPECT_GT(model.current().wetness, 0.9F);
    auto dry = weather_state();
    observe(presentation(12.0F), dry, 60.0);
    for (int s = 61; s <= 120; ++s)
        model.tick(s);
    // The rain has faded over 20 of its time constants, while wetness has gone through just one:
    // at least 0.9 * exp(-1), about 0.33, remains.
    EXPECT_LT(model.current().rain, 0.01F);
    EXPECT_GT(model.current().wetness, 0.3F);  // tau 60 s: still damp after a minute
}

TEST_F(EnvironmentModelTest, ClockGoingBackwardsAdvancesNothingAndLongGapsCountAsAMinute) {
    auto rainy = weather_state();
    rainy.precipitation = 1.0F;
    observe(presentation(12.0F), rainy, 100.0);
    model.tick(100.0);
    model.tick(50.0);  // backwards
    // The tick at 100 only sets the starting point and the one at 50 counts as no time, so the
    // rain has not begun to rise.
    EXPECT_EQ(model.current().rain, 0.0F);
    model.tick(400.0);  // a five-minute gap eases as 60 s
    // 60 s over a time constant of 3 s gives the exponent -20.
    EXPECT_NEAR(model.current().rain, 1.0F - std::exp(-20.0F), 1e-5);
}

TEST_F(EnvironmentModelTest, AnotherWorldStartsFromNothing) {
    auto rainy = weather_state();
    rainy.precipitation = 1.0F;
    observe(presentation(12.0F), rainy, 0.0);
    model.tick(60.0);
    auto elsewhere = rainy;
    // The world id is what triggers the reset. Without it the rain would still be near 1 and would
    // ease out, since the tick uses the same clock time as the last one.
    elsewhere.world_id = "harbour";
    elsewhere.precipitation = 0.0F;
    observe(presentation(3.0F), elsewhere, 60.0);
    const EnvironmentSample sample = model.tick(60.0);
    EXPECT_EQ(sample.rain, 0.0F);
    EXPECT_FLOAT_EQ(sample.hour, 3.0F);  // a jump, not a glide
}

}  // namespace
}  // namespace kovali
