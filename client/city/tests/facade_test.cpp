// The facade glow by hour, the hour follower's writes, and which proxy boxes take a facade.
#include "kovali/city/facade.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>

#include "kovali/city/city_spawns.hpp"

namespace {

namespace mesh = engine::mesh;
using engine::asset::AssetEventKind;
using Materials = engine::asset::Assets<mesh::StandardMaterial>;
using kovali::facade::Facade;
using kovali::facade::FacadeLook;

// The expected values are decimals rounded to five places, so the components are compared within
// 1e-4 rather than exactly.
void expect_near(glm::vec4 actual, glm::vec4 expected) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
}

TEST(FacadeGlow, NoonAndMidnightWithAndWithoutAtmosphericLighting) {
    struct Case {
        float hour;
        bool atmospheric;
        glm::vec4 glow;
    };
    // Four rows keep the two inputs apart. The first component follows the flag alone (0.304 off,
    // 0.68204 on), the third follows the hour alone (0 at noon, 1 at midnight), and the second
    // moves with both.
    const Case cases[] = {
        {12.0f, false, {0.304f, 0.1536f, 0.0f, 0.0f}},
        {12.0f, true, {0.68204f, 0.25846f, 0.0f, 0.0f}},
        {0.0f, false, {0.304f, 0.96f, 1.0f, 0.0f}},
        {0.0f, true, {0.68204f, 2.15381f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // A failure inside expect_near reports the helper's own line, so the trace is what tells
        // which hour and flag it came from.
        SCOPED_TRACE(testing::Message() << c.hour << (c.atmospheric ? " on" : " off"));
        const Facade facade = kovali::facade::facade_at(c.hour, c.atmospheric);
        expect_near(facade.glow, c.glow);
        // The look half is the same in all four rows and is compared exactly: hour and flag act on
        // the glow only.
        EXPECT_EQ(facade.look, glm::vec4(1.0f, 0.42f, 0.0f, 0.0f));
    }
}

// Runs the plugin in an app that holds only the environment and a material store. Tests move the
// hour with frame() and learn what was written by counting the store's Modified events.
class FacadeFollower : public testing::Test {
  protected:
    // No asset plugin runs here, so the store is built by hand with a handle core of its own. A
    // failed build is fatal and keeps the test body from running.
    void SetUp() override {
        app.insert_resource(kovali::EnvironmentState{});
        app.insert_resource(Materials(std::make_shared<engine::asset::detail::HandleCore>()));
        app.add_plugins(kovali::facade::FacadePlugin{});
        ASSERT_TRUE(app.build());
    }
    // Both inputs are set on every call, so leaving out the second argument switches atmospheric
    // lighting off again instead of keeping the last value.
    void frame(float hour, bool atmospheric = false) {
        auto& environment = app.world().resource_mut<kovali::EnvironmentState>();
        environment.hour = hour;
        environment.atmospheric_lighting = atmospheric;
        ASSERT_TRUE(app.update());
    }
    Materials& materials() { return app.world().resource_mut<Materials>(); }
    const FacadeLook& look() { return app.world().resource<FacadeLook>(); }
    // Taking the events empties the list, so each call counts the writes since the call before.
    // Materials that were merely added do not count.
    std::size_t modified() {
        std::size_t n = 0;
        for (const auto& event : materials().take_events())
            n += event.kind == AssetEventKind::Modified ? 1 : 0;
        return n;
    }
    engine::app::App app;
};

TEST_F(FacadeFollower, WritesEveryFacadeMaterialOnlyWhenTheQuantisedLookChanges) {
    // Both are made with an empty facade, so the values checked after the frame can only come from
    // the follower.
    const auto a = materials().add(kovali::facade::facade_material({0.5f, 0.5f, 0.5f}, {}));
    const auto b = materials().add(kovali::facade::facade_material({0.2f, 0.3f, 0.4f}, {}));
    // The control: a material without facade values. Were it written too, the first count would be
    // 3.
    const auto plain = materials().add(mesh::StandardMaterial{});
    (void)modified();
    // The look starts at zero, so the first frame writes.
    frame(12.0f);
    EXPECT_EQ(modified(), 2u);
    EXPECT_EQ(look().facade, kovali::facade::facade_at(12.0f, false));
    for (const auto& handle : {a, b}) {
        const auto& values = materials().get(handle)->extension_values;
        // Fatal, because the next two lines index the values: glow sits at 0 and look at 1.
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0], look().facade.glow);
        EXPECT_EQ(values[1], look().facade.look);
    }
    EXPECT_TRUE(materials().get(plain)->extension_values.empty());
    // Through the afternoon the steps agree: nothing is written.
    frame(13.0f);
    frame(14.5f);
    // One count covers both afternoon frames, since nothing drained the events between them.
    EXPECT_EQ(modified(), 0u);
    // Midnight, then the flag flips at the same hour.
    frame(0.0f);
    EXPECT_EQ(modified(), 2u);
    // The hour stays at 0, so the flag alone must cause this write: the glow's second component
    // goes from 0.96 to 2.15381.
    frame(0.0f, true);
    EXPECT_EQ(modified(), 2u);
    expect_near(materials().get(a)->extension_values[0], {0.68204f, 2.15381f, 1.0f, 0.0f});
}

TEST_F(FacadeFollower, AMaterialMadeBetweenChangesStartsWithItsFramesLookAndFollowsTheNext) {
    // A frame has to run first, otherwise the look handed to box_material would still be the zero
    // one.
    frame(0.0f);
    city_stream::CityAssets assets;
    const city_stream::ProxyBox box{{0, 10, 0}, {10, 10, 10}, {0.5f, 0.55f, 0.58f}, false};
    // The box is 20 m in each direction and flagged as a building, so it takes a facade. It gets
    // the current look at creation, hence the check before another frame has run.
    const auto made = city_stream::box_material(assets, materials(), box, true, &look().facade);
    EXPECT_EQ(materials().get(made)->extension_values[0], look().facade.glow);
    frame(12.0f);
    EXPECT_EQ(materials().get(made)->extension_values[0],
              kovali::facade::facade_at(12.0f, false).glow);
}

TEST(FacadeBoxes, OwnBuildingBoxesOfFacadeSizeShareAFacadePerColourKey) {
    Materials store(std::make_shared<engine::asset::detail::HandleCore>());
    city_stream::CityAssets assets;
    const Facade night = kovali::facade::facade_at(0.0f, false);
    const glm::vec3 grey{0.5f, 0.55f, 0.58f};
    struct Case {
        const char* name;
        // Half extents, so the limits in the names are twice these numbers: 1.2 gives 2.4 m high,
        // 1.19 gives 2.38 m. In the second row one side is 4 m and the other 1 m, so a single long
        // side is enough.
        glm::vec3 half;
        bool roof;
        bool building;
        bool with_look;
        bool facade;
    };
    const Case cases[] = {
        {"tall building box", {10, 20, 10}, false, true, true, true},
        {"2.4 m high, 4 m across", {2, 1.2f, 0.5f}, false, true, true, true},
        {"under 2.4 m high", {10, 1.19f, 10}, false, true, true, false},
        {"under 4 m across", {1.99f, 10, 1.99f}, false, true, true, false},
        {"roof dressing", {10, 20, 10}, true, true, true, false},
        {"not a building", {10, 20, 10}, false, false, true, false},
        {"no facade plugin", {10, 20, 10}, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The centre is raised by the half height, which stands the box on the ground at y = 0.
        const city_stream::ProxyBox box{{0, c.half.y, 0}, c.half, grey, c.roof};
        const auto handle = city_stream::box_material(assets, store, box, c.building,
                                                      c.with_look ? &night : nullptr);
        const mesh::StandardMaterial* material = store.get(handle);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(kovali::facade::is_facade_material(*material), c.facade);
        if (c.facade) {
            EXPECT_EQ(material->base_color, mesh::srgb(grey.r, grey.g, grey.b));
            EXPECT_EQ(material->perceptual_roughness, 0.8f);
            EXPECT_EQ(material->extension_values, (std::vector{night.glow, night.look}));
        } else {
            // Roughness tells the two kinds of material apart as well: 0.75 for an ordinary box,
            // 0.8 for a facade.
            EXPECT_EQ(material->perceptual_roughness, 0.75f);
        }
    }
    // One facade material for every box of the key, a new one for another colour.
    EXPECT_EQ(assets.facade_materials.size(), 1u);
    const city_stream::ProxyBox other{{0, 10, 0}, {10, 10, 10}, {0.2f, 0.2f, 0.2f}, false};
    // The returned handle is not needed. Only the number of cached facade materials shows that the
    // new colour did not reuse the grey one.
    city_stream::box_material(assets, store, other, true, &night);
    EXPECT_EQ(assets.facade_materials.size(), 2u);
}

}  // namespace
