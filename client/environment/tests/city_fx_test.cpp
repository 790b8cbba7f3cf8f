// Dressing ready city pieces: classes for the hourly glow, and which signs, screens, LED bands
// and neon tubes get an animated variant material, over instances of test-made GLBs.
#include <gtest/gtest.h>

#include "kovali/assetgen/glow_models.hpp"
#include "kovali/assetgen/world_files.hpp"
#include "kovali/city/patterns.hpp"
#include "kovali/environment/city_fx.hpp"
#include "support/dress_app.hpp"

namespace {

using dress_app::DressApp;
using dress_app::position_for;
using kovali::assetgen::glow_boxes_model;
using kovali::assetgen::GlowBox;
using kovali::city_fx::VariantKey;
using kovali::city_fx::VariantKeyHash;
using kovali::city_glow::GlowClass;
using kovali::city_glow::Motion;
using kovali::city_glow::MotionKind;
namespace ecs = engine::ecs;

// A grey cube around the origin. The tests vary its name, glow and size, since these steer the
// dressing.
GlowBox glowing(const std::string& name, glm::vec3 emissive, float half = 0.5F) {
    return GlowBox{.material = name,
                   .lo = glm::vec3(-half),
                   .hi = glm::vec3(half),
                   .colour = glm::vec3(0.5F),
                   .emissive = emissive};
}

// Empty means that the entity has no VariantUser, whether its piece was not dressed or the sign
// was left still.
std::optional<Motion> motion_of(DressApp& app, ecs::Entity e) {
    const auto* user = app.user(e);
    return user ? std::optional(user->key.motion) : std::nullopt;
}

TEST(VariantKeys, TickerAndSteadyIgnoreTheirPayload) {
    const VariantKeyHash hash;
    for (const MotionKind kind : {MotionKind::Ticker, MotionKind::Steady}) {
        const VariantKey a{7, {kind, 0}};
        const VariantKey b{7, {kind, 9}};
        EXPECT_EQ(a, b);
        // Equal keys must also hash alike, or an unordered map could store the same look twice.
        EXPECT_EQ(hash(a), hash(b));
    }
    // For Breathe the payload counts, so payloads 0 and 1 lead to separate variants.
    EXPECT_NE((VariantKey{7, {MotionKind::Breathe, 0}}), (VariantKey{7, {MotionKind::Breathe, 1}}));
    EXPECT_NE((VariantKey{7, {MotionKind::Flicker, 0}}), (VariantKey{7, {MotionKind::Breathe, 0}}));
    EXPECT_NE((VariantKey{7, {MotionKind::Ticker, 0}}), (VariantKey{8, {MotionKind::Ticker, 0}}));
}

TEST(CityDressing, NamedMaterialsGetTheirClassesAndMotions) {
    DressApp app;
    // The order of the boxes gives the material numbers, so the third box, nk_ads, is source(2).
    app.write(
        "city/signs/board.glb",
        glow_boxes_model({glowing("NK_ads", glm::vec3(0.0F)), glowing("NK_ads", {0.5F, 0.0F, 0.0F}),
                          glowing("nk_ads", {2.0F, 0.0F, 0.0F}),
                          glowing("NK_fac_shop", {1.0F, 0.5F, 0.0F}),
                          glowing("NK_fac_led", {0.2F, 1.0F, 0.4F})}));
    const auto scene = app.scene("city/signs/board.glb");
    // Loading by label gives the handle of the file's own material, whose id is the key used in
    // classes.
    const auto source = [&](int i) {
        return app.server()
            .load<engine::mesh::StandardMaterial>("city/signs/board.glb#Material" +
                                                  std::to_string(i))
            .id();
    };
    // The root's position enters the seed, which is why the same 12, 0, -8 appears in sign_seed
    // below.
    const ecs::Entity root = app.piece(scene, glm::vec3(12.0F, 0.0F, -8.0F));
    const auto ads = app.named(root, "NK_ads");
    ASSERT_EQ(ads.size(), 2U);
    const auto& classes = app.cache().classes;

    // Not glowing: no class, no slideshow.
    EXPECT_FALSE(app.user(ads[0]));
    EXPECT_FALSE(classes.contains(source(0)));
    // Glowing: a slideshow in the slot of its seed.
    const std::string key = kovali::city_glow::sign_asset("city/signs/board.glb", "NK_ads");
    // The remainder gives slot 0, 1 or 2; a seed of 7, for instance, gives slot 1.
    const auto slot =
        static_cast<std::uint8_t>(kovali::city_glow::sign_seed(key, 0, {12, 0, -8}) % 3);
    EXPECT_EQ(motion_of(app, ads[1]), (Motion{MotionKind::Slideshow, slot}));
    EXPECT_EQ(classes.at(source(1)), GlowClass::Screen);
    // Lower case: classed a screen, but still.
    EXPECT_FALSE(app.user(app.named(root, "nk_ads").at(0)));
    EXPECT_EQ(classes.at(source(2)), GlowClass::Screen);
    // A shopfront is a sign that never moves.
    EXPECT_FALSE(app.user(app.named(root, "NK_fac_shop").at(0)));
    EXPECT_EQ(classes.at(source(3)), GlowClass::Sign);
    // An LED band always scrolls.
    EXPECT_EQ(motion_of(app, app.named(root, "NK_fac_led").at(0)), (Motion{MotionKind::Ticker, 0}));
    EXPECT_EQ(classes.at(source(4)), GlowClass::Screen);
    // One slideshow and one ticker. The dark box, the lower-case one and the shopfront add none.
    EXPECT_EQ(app.fx().variants.size(), 2U);
}

TEST(CityDressing, SourceMaterialsAreClassedNotTheirVariants) {
    DressApp app;
    app.write("city/signs/board.glb",
              glow_boxes_model({glowing("NK_fac_led", {0.2F, 1.0F, 0.4F})}));
    const auto scene = app.scene("city/signs/board.glb");
    auto& store = app.store<engine::mesh::StandardMaterial>();
    // This handle keeps naming the file's material, even after dressing has given the entity
    // another one.
    const auto source =
        app.server().load<engine::mesh::StandardMaterial>("city/signs/board.glb#Material0");
    const ecs::Entity root = app.piece(scene, glm::vec3(0.0F));
    const auto led = app.named(root, "NK_fac_led").at(0);
    ASSERT_TRUE(app.user(led));
    // The entity now points at the variant, so the class has to be looked up under the source id.
    EXPECT_NE(app.material_of(led), source.id());
    EXPECT_EQ(app.cache().classes.at(source.id()), GlowClass::Screen);
    // The variant is a clone: same colours, not yet written.
    const auto& variant = app.fx().variants.at(app.user(led)->key);
    EXPECT_FALSE(variant.written);
    EXPECT_EQ(store.get(variant.material.id())->base_color, store.get(source.id())->base_color);
    EXPECT_EQ(variant.glow_class, GlowClass::Screen);
}

TEST(CityDressing, RootsThatAreNotCityPiecesAreLeftAlone) {
    DressApp app;
    app.write("city/signs/board.glb",
              glow_boxes_model({glowing("NK_fac_led", {0.2F, 1.0F, 0.4F})}));
    const auto scene = app.scene("city/signs/board.glb");
    // With false the root is not a city piece. The same file does get a ticker under a city piece
    // in the test above, so the root alone makes the difference.
    const ecs::Entity root = app.piece(scene, glm::vec3(0.0F), false);
    EXPECT_FALSE(app.user(app.named(root, "NK_fac_led").at(0)));
    // Being left alone also means that no class is recorded, so the hourly glow is not affected
    // either.
    EXPECT_TRUE(app.cache().classes.empty());
    EXPECT_TRUE(app.fx().variants.empty());
}

TEST(CityDressing, NeonSignsDrawTheirMotionFromTheirSeed) {
    DressApp app;
    // One file per half extent, so each has a key of its own.
    struct File {
        const char* path;
        float half;
    };
    // The two sizes lie on either side of a limit: at the same draw of 10 a half extent of 2.5
    // flickers and one of 2.6 breathes.
    for (const File f : {File{"city/neon/a.glb", 2.5F}, File{"city/neon/b.glb", 2.6F}}) {
        app.write(f.path, glow_boxes_model({glowing("neon_sign", {1.0F, 0.2F, 0.7F}, f.half)}));
    }
    struct Case {
        const char* path;
        std::uint32_t r;
        std::optional<MotionKind> kind;
    };
    // The draws probe the limits between the motions: at 35 even the smaller sign breathes, 124
    // still breathes and 125 stays still.
    const Case cases[] = {
        {"city/neon/a.glb", 10, MotionKind::Flicker}, {"city/neon/b.glb", 10, MotionKind::Breathe},
        {"city/neon/a.glb", 35, MotionKind::Breathe}, {"city/neon/a.glb", 124, MotionKind::Breathe},
        {"city/neon/a.glb", 125, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string key = kovali::city_glow::sign_asset(c.path, "neon_sign");
        const glm::vec3 p = position_for(key, 0, c.r);
        // Computed from the same p that the piece is placed at, so the expected payload comes from
        // the seed the dressing itself will use.
        const std::uint32_t seed = kovali::city_glow::sign_seed(key, 0, {p.x, p.y, p.z});
        const ecs::Entity root = app.piece(app.scene(c.path), p);
        const auto neon = app.named(root, "neon_sign").at(0);
        const auto motion = motion_of(app, neon);
        if (c.kind) {
            // The payload is bit 12 of the seed: a seed of 4095 gives 0 and one of 4096 gives 1.
            EXPECT_EQ(motion, (Motion{*c.kind, static_cast<std::uint8_t>((seed >> 12) & 1)}))
                << c.path << " r=" << c.r;
        } else {
            EXPECT_FALSE(motion) << c.path << " r=" << c.r;
        }
        const auto source =
            app.server().load<engine::mesh::StandardMaterial>(std::string(c.path) + "#Material0");
        // Still signs are classed too, because the hourly glow does not depend on having a motion.
        EXPECT_EQ(app.cache().classes.at(source.id()), GlowClass::Neon);
        // A still sign keeps its own material.
        EXPECT_EQ(app.material_of(neon) == source.id(), !c.kind);
    }
}

TEST(CityDressing, ANeonSignWithoutBoundsBreathes) {
    DressApp app;
    app.write("city/neon/a.glb", glow_boxes_model({glowing("neon_sign", {1.0F, 0.2F, 0.7F})}));
    (void)app.scene("city/neon/a.glb");
    const std::string key = kovali::city_glow::sign_asset("city/neon/a.glb", "neon_sign");
    // At a draw of 10 even the larger sign with a half extent of 2.5 flickers in the test above,
    // so breathing here comes from the missing bounds and not from the seed.
    const glm::vec3 p = position_for(key, 0, 10);
    // A hand-built piece: the mesh entity carries no bounds.
    auto material = app.server().load<engine::mesh::StandardMaterial>("city/neon/a.glb#Material0");
    auto mesh = app.store<engine::mesh::Mesh>().add(engine::mesh::Mesh{});
    const ecs::Entity root =
        app.world().spawn(kovali::CityPiece{}, engine::transform::Transform::from_translation(p));
    const ecs::Entity sign =
        app.world().spawn(engine::scene::MaterialName{"neon_sign"},
                          engine::mesh::MeshMaterial3d{material}, engine::mesh::Mesh3d{mesh});
    // The parent link has to exist before the ready event is triggered, because dressing starts at
    // the root and reaches the sign through its children.
    ASSERT_TRUE(app.world().set_parent(sign, root));
    app.world().trigger_targets(engine::scene::WorldInstanceReady{}, root);
    // Checked first, since the next line reads through the optional.
    ASSERT_TRUE(motion_of(app, sign));
    EXPECT_EQ(motion_of(app, sign)->kind, MotionKind::Breathe);
}

TEST(CityDressing, ChoicesFollowTheFileAndTheQuarterMetre) {
    DressApp app;
    app.write("city/neon/a.glb", glow_boxes_model({glowing("neon_sign", {1.0F, 0.2F, 0.7F})}));
    const auto scene = app.scene("city/neon/a.glb");
    const std::string key = kovali::city_glow::sign_asset("city/neon/a.glb", "neon_sign");
    const glm::vec3 p = position_for(key, 0, 10);
    const auto first = motion_of(app, app.named(app.piece(scene, p), "neon_sign").at(0));
    // A shift of 0.1 m stays within the same quarter-metre step as p, so the seed and the motion
    // drawn from it do not change.
    const auto again = motion_of(
        app, app.named(app.piece(scene, p + glm::vec3(0.1F, 0.0F, -0.1F)), "neon_sign").at(0));
    // Two still signs would compare equal as well, so the first must be shown to have a motion.
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    // Half a metre away the seed is another one.
    EXPECT_NE(kovali::city_glow::sign_seed(key, 0, {p.x, p.y, p.z}),
              kovali::city_glow::sign_seed(key, 0, {p.x + 0.5F, p.y, p.z}));
}

TEST(CityDressing, LooksAreSharedAcrossFilesWhileSeedsDiffer) {
    DressApp app;
    GlowBox red = glowing("NK_fac_led", {0.2F, 1.0F, 0.4F});
    red.colour = {1.0F, 0.0F, 0.0F};
    // Differs in base colour alone. The name and the emissive match, and with them the look.
    GlowBox blue = red;
    blue.colour = {0.0F, 0.0F, 1.0F};
    app.write("city/a/led.glb", glow_boxes_model({red}));
    app.write("city/b/led.glb", glow_boxes_model({blue}));
    const auto a =
        app.named(app.piece(app.scene("city/a/led.glb"), glm::vec3(0.0F)), "NK_fac_led").at(0);
    // Dressed second, so it finds the variant that was cloned from the red file.
    const auto b =
        app.named(app.piece(app.scene("city/b/led.glb"), glm::vec3(0.0F)), "NK_fac_led").at(0);
    ASSERT_TRUE(app.user(a) && app.user(b));
    EXPECT_EQ(app.material_of(a), app.material_of(b));
    // Both bands are tickers, whose keys ignore the payload, so different seeds still meet in one
    // entry.
    EXPECT_EQ(app.fx().variants.size(), 1U);
    // The shared variant keeps the first file's colour.
    const auto* shared = app.store<engine::mesh::StandardMaterial>().get(app.material_of(b));
    EXPECT_GT(shared->base_color.r, 0.9F);
    EXPECT_LT(shared->base_color.b, 0.1F);
    EXPECT_NE(kovali::city_glow::sign_seed(
                  kovali::city_glow::sign_asset("city/a/led.glb", "NK_fac_led"), 0, {0, 0, 0}),
              kovali::city_glow::sign_seed(
                  kovali::city_glow::sign_asset("city/b/led.glb", "NK_fac_led"), 0, {0, 0, 0}));
}

TEST(CityDressing, AFullCacheLeavesNewLooksAlone) {
    DressApp app;
    app.write("city/a/led.glb", glow_boxes_model({glowing("NK_fac_led", {0.2F, 1.0F, 0.4F})}));
    const auto scene = app.scene("city/a/led.glb");
    // This band takes one place in the cache, and the loop below fills the rest.
    const auto first = app.named(app.piece(scene, glm::vec3(0.0F)), "NK_fac_led").at(0);
    ASSERT_TRUE(app.user(first));
    auto& materials = app.store<engine::mesh::StandardMaterial>();
    const auto source =
        app.server().load<engine::mesh::StandardMaterial>("city/a/led.glb#Material0");
    // The size of the cache ends the loop, not the number of looks tried, so the place already
    // taken is counted.
    for (std::uint64_t look = 1; app.fx().variants.size() < kovali::city_fx::max_variants; ++look) {
        ASSERT_TRUE(app.fx().variant({look, {MotionKind::Breathe, 0}}, source, {1, 1, 1, 1, 0},
                                     GlowClass::Sign, false, materials));
    }
    // The 33rd look gets nothing; a cached one still gets its material.
    EXPECT_FALSE(app.fx().variant({999999, {MotionKind::Breathe, 0}}, source, {1, 1, 1, 1, 0},
                                  GlowClass::Sign, false, materials));
    // Look 1 was added by the loop. Finding an existing entry needs no room, so a full cache still
    // serves it.
    EXPECT_TRUE(app.fx().variant({1, {MotionKind::Breathe, 0}}, source, {1, 1, 1, 1, 0},
                                 GlowClass::Sign, false, materials));
    // Another position means another seed, but the ticker's key stays the same, so this piece
    // shares the cached variant.
    const auto again = app.named(app.piece(scene, glm::vec3(4.0F, 0.0F, 0.0F)), "NK_fac_led").at(0);
    EXPECT_TRUE(app.user(again));
    // A different emissive makes a new look. The full cache refuses it, so the band gets no
    // VariantUser and the size stays at the maximum.
    app.write("city/a/other.glb", glow_boxes_model({glowing("NK_fac_led", {0.9F, 0.1F, 0.1F})}));
    const auto other =
        app.named(app.piece(app.scene("city/a/other.glb"), glm::vec3(0.0F)), "NK_fac_led").at(0);
    EXPECT_FALSE(app.user(other));
    EXPECT_EQ(app.fx().variants.size(), kovali::city_fx::max_variants);
}

TEST(CityDressing, HighQualityVariantsAreDeferred) {
    DressApp app(kovali::RenderQuality::high);
    app.write("city/a/led.glb", glow_boxes_model({glowing("NK_fac_led", {0.2F, 1.0F, 0.4F})}));
    // Dressing has already switched this entity to its variant, so the method checked below is
    // that of the clone and not of the file's material.
    const auto led =
        app.named(app.piece(app.scene("city/a/led.glb"), glm::vec3(0.0F)), "NK_fac_led").at(0);
    ASSERT_TRUE(app.user(led));
    EXPECT_EQ(
        app.store<engine::mesh::StandardMaterial>().get(app.material_of(led))->opaque_render_method,
        engine::mesh::OpaqueRendererMethod::Deferred);
}

TEST(CityDressing, OnlyTheFirst256EntitiesAreVisitedLastChildFirst) {
    DressApp app;
    // 150 nodes under the root, each with its primitive: 301 entities with the root.
    std::vector<GlowBox> boxes(150, glowing("NK_fac_led", {0.2F, 1.0F, 0.4F}));
    app.write("city/big.glb", glow_boxes_model(boxes));
    const ecs::Entity root = app.piece(app.scene("city/big.glb"), glm::vec3(0.0F));
    const auto& children = *app.world().get<ecs::Children>(root);
    // The count of visited entities below rests on 150 direct children, one per box.
    ASSERT_EQ(children.size(), 150U);
    // The root, then 127 node-and-primitive pairs from the last, then one more node.
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ecs::Entity primitive = (*app.world().get<ecs::Children>(children[i]))[0];
        // The root and the last 127 pairs make 1 + 2 * 127 = 255 entities. The 256th is the node
        // of child 22, whose primitive is then out of reach, so children 23 to 149 are dressed.
        EXPECT_EQ(app.user(primitive) != nullptr, i >= 150 - 127) << i;
    }
}

TEST(CityDressing, ClassesReachTheSurfaceCacheAndItsRefreshList) {
    DressApp app;
    app.write("city/props/lamp.glb",
              kovali::assetgen::lamp_model({0.4F, 4.0F, 0.4F}, glm::vec3(0.3F)));
    const auto scene = app.scene("city/props/lamp.glb");
    const auto head =
        app.server().load<engine::mesh::StandardMaterial>("city/props/lamp.glb#Material1");
    // The weather visuals captured the bright head as a sign.
    app.frame(0.11);
    auto& cache = app.cache();
    // The load events may have captured this material already. Inserting it otherwise gives the
    // test the same start either way.
    if (!cache.surfaces.contains(head.id())) {
        cache.insert(head.id(), *app.store<engine::mesh::StandardMaterial>().get(head.id()), false);
    }
    // No class is recorded for the head yet, so its brightness alone makes it a Sign.
    ASSERT_EQ(cache.surfaces.at(head.id()).glow_class, GlowClass::Sign);
    // Emptied so that an id found here afterwards was put there by the dressing.
    cache.fresh.clear();
    (void)app.piece(scene, glm::vec3(0.0F));
    EXPECT_EQ(app.cache().classes.at(head.id()), GlowClass::Lamp);
    EXPECT_EQ(app.cache().surfaces.at(head.id()).glow_class, GlowClass::Lamp);
    EXPECT_EQ(app.cache().fresh, std::vector{head.id()});
    // The next surface tick rewrites it; a second lamp changes nothing more.
    app.frame(0.11);
    // update_surfaces takes the list over on its tick and leaves an empty one behind.
    EXPECT_TRUE(app.cache().fresh.empty());
    (void)app.piece(scene, glm::vec3(5.0F, 0.0F, 0.0F));
    // The head is classed as Lamp by now, so the second piece brings no change and asks for no
    // rewrite.
    EXPECT_TRUE(app.cache().fresh.empty());
}

}  // namespace
