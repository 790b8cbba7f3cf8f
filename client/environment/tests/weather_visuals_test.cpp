// The weather visuals' start-up: the cloud texture, the plugin's resources and the entities it
// spawns, hidden until the first post-update.
#include "kovali/environment/weather_visuals.hpp"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <engine/ecs/system.hpp>
#include <engine/render/visibility.hpp>

#include "support/weather_app.hpp"

namespace {

namespace ecs = engine::ecs;
namespace render = engine::render;
using namespace kovali::weather_visuals;
using weather_app::WeatherApp;

constexpr std::size_t size = cloud_texture_size;

// 64-bit FNV-1a: each byte is mixed in by exclusive or, then multiplied, with unsigned overflow
// wrapping modulo 2^64. The result depends on the order of the bytes, not just on their values.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const std::uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ULL;
    }
    return h;
}

// Pixels are four bytes each, row after row, and the first byte stands for the grey. Callers
// subtract two results without wrapping, because the bytes are promoted to int first.
std::uint8_t grey(const std::vector<std::uint8_t>& p, std::size_t row, std::size_t col) {
    return p[(row * size + col) * 4];
}

TEST(CloudTexture, IsTheSameBytesOnEveryRun) {
    const auto pixels = cloud_texture_pixels();
    ASSERT_EQ(pixels.size(), size * size * 4);
    // The fixed hash ties the texture to exact bytes, so even a changed rounding in its generator
    // fails here. The second call below catches state carried over from the first.
    EXPECT_EQ(fnv1a(pixels), 0x43f43e366e02f70dULL);
    EXPECT_EQ(pixels, cloud_texture_pixels());
}

TEST(CloudTexture, TilesAcrossBothEdges) {
    const auto p = cloud_texture_pixels();
    // The largest difference between neighbours inside the texture sets the limit for the wrapped
    // edges. If it were 6, an edge pair of 210 and 216 would pass and 210 and 217 would fail.
    int largest_step = 0;
    for (std::size_t r = 0; r < size; ++r) {
        for (std::size_t c = 0; c + 1 < size; ++c) {
            largest_step = std::max(largest_step, std::abs(grey(p, r, c) - grey(p, r, c + 1)));
            // Swapping the indices walks down the columns, so one pair of loops covers both
            // directions.
            largest_step = std::max(largest_step, std::abs(grey(p, c, r) - grey(p, c + 1, r)));
        }
    }
    for (std::size_t i = 0; i < size; ++i) {
        EXPECT_LE(std::abs(grey(p, i, size - 1) - grey(p, i, 0)), largest_step) << "row " << i;
        EXPECT_LE(std::abs(grey(p, size - 1, i) - grey(p, 0, i)), largest_step) << "column " << i;
    }
}

TEST(CloudTexture, ClearSkyBelowTheCoverThresholdAndBoundedValues) {
    const auto p = cloud_texture_pixels();
    bool some_clear = false;
    bool some_cloud = false;
    for (std::size_t i = 0; i < size * size; ++i) {
        const std::uint8_t g = p[i * 4];
        const std::uint8_t a = p[i * 4 + 3];
        EXPECT_EQ(p[i * 4 + 1], g);
        EXPECT_EQ(p[i * 4 + 2], g);
        ASSERT_GE(g, 205);
        ASSERT_LE(a, 220);
        // Grey 205 + 45 s: s at most 0.4 gives grey at most 223, and then no cover.
        if (g < 223) {
            ASSERT_EQ(a, 0) << "pixel " << i;
        }
        // Both kinds of pixel must occur, or a uniform texture could meet the bounds above without
        // showing any clouds.
        some_clear = some_clear || a == 0;
        some_cloud = some_cloud || a > 0;
    }
    EXPECT_TRUE(some_clear);
    EXPECT_TRUE(some_cloud);
}

TEST(WeatherVisualsPlugin, KeepsResourcesInsertedBeforeIt) {
    WeatherApp app;
    SurfaceCache cache;
    cache.next_update = 42.0;
    app.app().insert_resource(std::move(cache));
    app.app().insert_resource(WeatherMotion{.cloud_scroll = {0.25F, 0.5F}, .rain_drift = {3, 4}});
    // No frame follows start-up, so the values read below are what adding the plugin left, not
    // what an update made of them.
    app.start();
    EXPECT_EQ(app.cache().next_update, 42.0);
    EXPECT_EQ(app.motion().cloud_scroll, glm::vec2(0.25F, 0.5F));
    EXPECT_EQ(app.motion().rain_drift, glm::vec2(3, 4));
}

// What the update stage saw of the weather entities, before any post-update had run.
struct Seen {
    int entities = 0;
    int hidden = 0;
};

// Visits everything that has a visibility. The layer is a null pointer on an entity without one,
// and the rain is a plain flag, so other entities fall through uncounted.
void look(ecs::ResMut<Seen> seen,
          ecs::Query<const render::Visibility&, ecs::Maybe<const CloudLayer&>, ecs::Has<RainField>>
              entities) {
    // Keeps the first sighting: in a later frame the post-update would already have changed the
    // visibility.
    if (seen->entities > 0) {
        return;
    }
    for (auto [visibility, layer, rain] : entities) {
        if (layer != nullptr || rain) {
            ++seen->entities;
            seen->hidden += visibility == render::Visibility::Hidden ? 1 : 0;
        }
    }
}

TEST(WeatherVisualsPlugin, SpawnsTwoLayersAndTheRainHiddenUntilThePostUpdate) {
    WeatherApp app;
    app.app().insert_resource(Seen{});
    app.app().add_systems(engine::app::Update, ecs::system<&look>());
    app.start();
    app.camera({0, 2, 0});
    // Weather, rain and a camera are all present, so the entities have reason to be shown. The
    // system in Update still has to count them hidden, while the query after the same frame finds
    // the layers visible.
    app.state().weather = true;
    app.state().rain = 1.0F;
    app.frame();
    const Seen& seen = app.world().resource<Seen>();
    // Two cloud layers and one rain field.
    EXPECT_EQ(seen.entities, 3);
    EXPECT_EQ(seen.hidden, 3);
    ASSERT_NE(app.world().get_resource<WeatherMeshes>(), nullptr);
    int layers = 0;
    for (auto [layer, visibility] :
         ecs::Query<const CloudLayer&, const render::Visibility&>(app.world())) {
        ++layers;
        EXPECT_TRUE(layer.height == 550.0F || layer.height == 950.0F);
        EXPECT_EQ(visibility, render::Visibility::Visible);
    }
    EXPECT_EQ(layers, 2);
}

}  // namespace
