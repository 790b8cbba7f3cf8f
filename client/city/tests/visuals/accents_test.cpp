// Accent lights in a headless app: which city lights are taken over, and which of them are lit
// around the camera, how brightly and for how long.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "visuals_app.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::transform::Transform;
namespace render = engine::render;
using kovali::RenderQuality;
using visuals_app::VisualsApp;
namespace cv = kovali::city_visuals;

// A started app holding one city piece of generation 0. The piece has a default transform, so the
// positions given to accents below it are also world positions.
struct City {
    explicit City(RenderQuality quality = RenderQuality::medium, bool ready = true)
        : app(quality, ready) {
        app.start();
        piece =
            app.world().spawn(kovali::CityPiece{}, city_stream::VisualGeneration{0}, Transform{});
    }
    // The light hangs below the city piece unless another parent is passed. The default name
    // carries the prefix that gets a light taken over.
    ecs::Entity accent(glm::vec3 at, float lumens = 2000.0F, float range = 10.0F,
                       const char* name = "NT_Accent_Lamp",
                       std::optional<ecs::Entity> parent = {}) {
        const ecs::Entity e = app.world().spawn(
            ecs::Name(name), render::PointLight{.intensity = lumens, .range = range},
            Transform::from_translation(at));
        EXPECT_TRUE(app.world().set_parent(e, parent.value_or(piece)).has_value());
        return e;
    }
    // A light that was taken over has this component only while it is lit, so null means dark. A
    // light that was left alone keeps its own.
    const render::PointLight* light(ecs::Entity e) {
        return app.world().get<render::PointLight>(e);
    }
    // Levels are keyed by the entity's bits. An accent that is not lit has no entry, which reads
    // as 0 here.
    float level(ecs::Entity e) {
        const auto& levels = app.budget().fade.levels;
        const auto it = levels.find(e.to_bits());
        return it == levels.end() ? 0.0F : it->second;
    }
    VisualsApp app;
    ecs::Entity piece;
};

TEST(AccentDiscovery, TakesOverPrefixedLightsUnderACityPiece) {
    City city;
    // Differs from the 0 the piece was spawned with, so the check for 7 below proves that the
    // generation is read from the piece.
    city.app.world().get_mut<city_stream::VisualGeneration>(city.piece)->generation = 7;
    const auto lamp = city.accent({1, 0, 0});
    const auto lower = city.accent({2, 0, 0}, 2000, 10, "nt_accent_lamp");
    const auto loose =
        city.app.world().spawn(ecs::Name("NT_Accent_Loose"), render::PointLight{}, Transform{});
    // A light 64 levels below the piece is found; one 65 levels below is not.
    auto chain = [&](int levels) {
        ecs::Entity top = city.piece;
        for (int i = 1; i < levels; ++i) {
            const auto link = city.app.world().spawn(Transform{});
            EXPECT_TRUE(city.app.world().set_parent(link, top).has_value());
            top = link;
        }
        return city.accent({3, 0, 0}, 2000, 10, "NT_Accent_Deep", top);
    };
    const auto deep = chain(64);
    const auto deeper = chain(65);
    const auto spot = city.app.world().spawn(
        ecs::Name("NT_Accent_Spot"), render::SpotLight{.intensity = 500, .inner_angle = 0.1F},
        Transform{});
    ASSERT_TRUE(city.app.world().set_parent(spot, city.piece).has_value());
    city.app.state().world_ready = false;  // nothing is lit again
    city.app.frame();

    // Taking a light over moves it: the whole light is kept in ImportedAccent and the component is
    // removed from the entity. Had the world stayed ready, the lamp could be lit again and the
    // null check below would no longer show the removal.
    const auto* imported = city.app.world().get<cv::ImportedAccent>(lamp);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->generation, 7U);
    EXPECT_EQ(std::get<render::PointLight>(imported->light).intensity, 2000.0F);
    EXPECT_EQ(city.light(lamp), nullptr);
    EXPECT_NE(city.app.world().get<cv::ImportedAccent>(deep), nullptr);
    const auto* spot_accent = city.app.world().get<cv::ImportedAccent>(spot);
    ASSERT_NE(spot_accent, nullptr);
    EXPECT_EQ(std::get<render::SpotLight>(spot_accent->light).inner_angle, 0.1F);
    EXPECT_EQ(city.app.world().get<render::SpotLight>(spot), nullptr);
    // One light for each reason to be left alone: the prefix is matched with its case, a city
    // piece must be above the light, and the climb to it is limited.
    for (const auto untouched : {lower, loose, deeper}) {
        EXPECT_EQ(city.app.world().get<cv::ImportedAccent>(untouched), nullptr);
        EXPECT_NE(city.light(untouched), nullptr);
    }
}

// The second argument holds the keys that still exist, the third is the budget and the last is the
// frame time. One frame of 0.07 s moves a level by 0.2, so a full fade takes 0.35 s.
TEST(FadeBudget, AdvancesByTheFrameShareOfTheFade) {
    cv::FadeBudget fade;
    const std::vector<std::uint64_t> one{5};
    const std::set<std::uint64_t> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    fade.advance(one, all, 8, 0.07F);
    EXPECT_FLOAT_EQ(fade.levels.at(5), 0.2F);
    // Four more steps of 0.2 bring the level from 0.2 to 1.0.
    for (int i = 0; i < 4; ++i)
        fade.advance(one, all, 8, 0.07F);
    EXPECT_FLOAT_EQ(fade.levels.at(5), 1.0F);
    // Nothing is selected now, so key 5 fades out at the same rate instead of vanishing.
    fade.advance({}, all, 8, 0.07F);
    EXPECT_FLOAT_EQ(fade.levels.at(5), 0.8F);
    // A long frame counts as half a second: a new accent starts fully lit.
    fade.advance(std::vector<std::uint64_t>{6}, all, 8, 1.0F);
    // Half a second exceeds the 0.35 s fade, so key 6 reaches 1 in one step and is held there. By
    // the same step key 5 falls from 0.8 to nothing and its entry is erased.
    EXPECT_EQ(fade.levels.at(6), 1.0F);
    EXPECT_FALSE(fade.levels.contains(5));
    // A frame time that is not a number moves nothing and lights nothing new.
    fade.advance(std::vector<std::uint64_t>{7}, all, 8, std::numeric_limits<float>::quiet_NaN());
    // Key 6 is not selected here, yet it neither fades nor goes, and key 7 gets no entry.
    EXPECT_EQ(fade.levels.size(), 1U);
    EXPECT_EQ(fade.levels.at(6), 0.0F + 1.0F);
    // Keys gone from the world drop at once.
    fade.advance(std::vector<std::uint64_t>{6}, {1}, 8, 0.07F);
    // Key 6 is selected but is not among the existing keys, so it goes without a fade.
    EXPECT_TRUE(fade.levels.empty());
}

// With the smaller budget the surplus keys are removed in the same call, although one fade step
// would have left them at 0.8. Eight distinct keys with 1 as the smallest and 8 as the largest can
// only be 1 to 8.
TEST(FadeBudget, AShrunkBudgetDropsTheLargestKeysAtOnce) {
    cv::FadeBudget fade;
    std::vector<std::uint64_t> keys;
    std::set<std::uint64_t> all;
    for (std::uint64_t k = 1; k <= 32; ++k) {
        keys.push_back(k);
        all.insert(k);
    }
    fade.advance(keys, all, 32, 1.0F);
    ASSERT_EQ(fade.levels.size(), 32U);
    fade.advance(keys, all, 8, 0.07F);
    ASSERT_EQ(fade.levels.size(), 8U);
    EXPECT_EQ(fade.levels.begin()->first, 1U);
    EXPECT_EQ(fade.levels.rbegin()->first, 8U);
}

// The accents stand 3 m apart and the farthest is about 57 m away, inside the 85 m entry distance,
// so only the budget of eight limits them. Ten frames of 0.07 s last twice as long as a fade.
TEST(AccentUpdate, LowQualityLightsEightOfTwenty) {
    City city(RenderQuality::low);
    city.app.camera({0, 0, 0});
    for (int i = 0; i < 20; ++i)
        city.accent({static_cast<float>(i) * 3.0F, 0, 5});
    for (int i = 0; i < 10; ++i)
        city.app.frame(0.07);
    EXPECT_EQ(city.app.stats().imported_accents, 20U);
    EXPECT_EQ(city.app.stats().active_accents, 8U);
    EXPECT_EQ(city.app.budget().fade.levels.size(), 8U);
}

TEST(AccentUpdate, EntersWithin85MetresAndStaysTo105) {
    City city;
    const auto camera = city.app.camera({0, 0, 0});
    // At 90 m this accent lies between the two limits: a lit one would stay on there, but an unlit
    // one must not start.
    const auto far = city.accent({90, 0, 0});
    const auto near = city.accent({50, 0, 0});
    city.app.frame(1.0);
    EXPECT_EQ(city.level(far), 0.0F);
    EXPECT_EQ(city.level(near), 1.0F);
    EXPECT_NE(city.light(near), nullptr);
    EXPECT_EQ(city.light(far), nullptr);
    city.app.move(camera, {-50, 0, 0});  // 100 m from the lit one
    city.app.frame(0.07);
    EXPECT_EQ(city.level(near), 1.0F);
    city.app.move(camera, {-60, 0, 0});  // 110 m, and far enough to select again
    city.app.frame(0.07);
    // Past 105 m the accent leaves by fading, so a single frame takes it to 0.8.
    EXPECT_FLOAT_EQ(city.level(near), 0.8F);
}

TEST(AccentUpdate, DimmedByDayAndWithoutAtmosphericLighting) {
    struct Row {
        float hour;
        bool atmospheric;
        float intensity;
    };
    // Noon scales the light by 0.12 and missing atmospheric lighting by 0.1, and the two multiply:
    // 2000 * 0.12 * 0.1 = 24. Midnight with atmospheric lighting leaves the 2000 lumens as they
    // are.
    const Row rows[] = {{12, true, 240}, {12, false, 24}, {0, true, 2000}, {0, false, 200}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.hour << " " << row.atmospheric);
        City city;
        city.app.camera({0, 0, 0});
        const auto lamp = city.accent({5, 0, 0});
        city.app.environment().hour = row.hour;
        city.app.environment().atmospheric_lighting = row.atmospheric;
        city.app.frame(1.0);
        ASSERT_NE(city.light(lamp), nullptr);
        // The tolerance is relative, since the expected values range from 24 to 2000.
        EXPECT_NEAR(city.light(lamp)->intensity, row.intensity, row.intensity * 1e-5F);
        EXPECT_EQ(city.light(lamp)->radius, 0.12F);
        EXPECT_FALSE(city.light(lamp)->shadows);
    }
}

TEST(AccentUpdate, CrowdsShareAndImportsAreClamped) {
    City city;
    city.app.camera({0, 0, 0});
    // Midnight with atmospheric lighting applies no dimming, so the numbers below show sharing and
    // clamping alone.
    city.app.environment().hour = 0.0F;
    city.app.environment().atmospheric_lighting = true;
    const auto a = city.accent({5, 0, 0});
    const auto b = city.accent({5, 0, 0});
    const auto bright = city.accent({40, 0, 0}, 100000, 40);
    const auto tiny = city.accent({-40, 0, 0}, 2000, 1);
    city.app.frame(1.0);
    // Two lights of 2000 lumens at the same spot get half each. The bright one is 35 m away from
    // them and shows its full clamped 80000, so it shares with nobody.
    EXPECT_FLOAT_EQ(city.light(a)->intensity, 1000.0F);
    EXPECT_FLOAT_EQ(city.light(b)->intensity, 1000.0F);
    EXPECT_FLOAT_EQ(city.light(bright)->intensity, 80000.0F);
    EXPECT_EQ(city.light(bright)->range, 18.0F);
    // The range is limited from both sides: 40 comes down to 18 and 1 goes up to 3.
    EXPECT_EQ(city.light(tiny)->range, 3.0F);
}

// Contrast with leaving by distance: one frame of 0.07 s would only dim a fading lamp to 0.8, but
// here its light is already gone after that frame and the counts are zero.
TEST(AccentUpdate, WorldNotReadyOrANewCityGoesDarkAtOnce) {
    for (const bool new_city : {false, true}) {
        SCOPED_TRACE(new_city ? "new generation" : "world not ready");
        City city;
        city.app.camera({0, 0, 0});
        const auto lamp = city.accent({5, 0, 0});
        city.app.frame(1.0);
        ASSERT_NE(city.light(lamp), nullptr);
        if (new_city) {
            // The piece still carries generation 0, so its accents now belong to a city that is no
            // longer current.
            city.app.city().generation = 1;
        } else {
            city.app.state().world_ready = false;
        }
        city.app.frame(0.07);
        EXPECT_EQ(city.light(lamp), nullptr);
        EXPECT_EQ(city.app.stats().active_accents, 0U);
        EXPECT_EQ(city.app.stats().imported_accents, 0U);
    }
}

// Distances are taken from the origin when there is no camera: 80 m is inside the 85 m entry
// distance and 200 m is not.
TEST(AccentUpdate, WithoutACameraTheOriginCounts) {
    City city;
    const auto near = city.accent({0, 0, 80});
    const auto far = city.accent({0, 0, 200});
    city.app.frame(1.0);
    EXPECT_EQ(city.level(near), 1.0F);
    EXPECT_EQ(city.level(far), 0.0F);
    EXPECT_EQ(city.app.budget().selected_from, glm::vec3(0.0F));
}

}  // namespace
