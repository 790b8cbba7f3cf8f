// Palette meshes of ready city pieces: neon fixture children that breathe or flicker, fountain
// water children, and the shared analysis, fixture meshes and water material.
#include <gtest/gtest.h>

#include <tuple>

#include <engine/render/visibility.hpp>
#include <engine/render/world_extraction.hpp>

#include "kovali/assetgen/glow_models.hpp"
#include "kovali/city/patterns.hpp"
#include "kovali/environment/city_palette.hpp"
#include "support/dress_app.hpp"

namespace {

using dress_app::DressApp;
using kovali::assetgen::palette_cell_uv;
using kovali::assetgen::PaletteQuad;
using kovali::city_fx::VariantUser;
using kovali::city_fx::WaterLayer;
using kovali::city_glow::MotionKind;
namespace ecs = engine::ecs;
namespace mesh = engine::mesh;

// The fixture seeds hash this key rather than the bare file path, so a position search has to use
// it. NK_pal is also the node name the tests look up under each piece.
const std::string pal_key(const std::string& path) {
    return kovali::city_glow::sign_asset(path, "NK_pal");
}

// An upright square 0.4 on a side, with at as its lower corner. Every vertex samples the one
// palette cell, and that cell decides what the quad becomes: the tests use 40 for a coloured tube
// and 39 for a plain one.
PaletteQuad neon_quad(glm::vec3 at, int cell) {
    return {
        .corner = at, .edge_a = {0.4F, 0, 0}, .edge_b = {0, 0.4F, 0}, .uv = palette_cell_uv(cell)};
}

// A pool at y 0.45 with a falling-water curtain, a coloured neon tube and a plain one.
std::vector<PaletteQuad> fountain_quads() {
    // Four quads that should end up as three children: each tube becomes a fixture of its own,
    // while pool and curtain share a single water child. The pool spans -1 to 1 in x and z facing
    // up, and the curtain rises from its surface at 0.45 to 0.6.
    return {
        {.corner = {-1, 0.45F, 1},
         .edge_a = {2, 0, 0},
         .edge_b = {0, 0, -2},
         .uv = kovali::assetgen::palette_pool_uv},
        {.corner = {0, 0.45F, 0.3F},
         .edge_a = {0, 0, -0.6F},
         .edge_b = {0, 0.15F, 0},
         .uv = kovali::assetgen::palette_falling_uv},
        neon_quad({5, 2, 0}, 40),
        neon_quad({10, 2, 0}, 39),
    };
}

// Motion depends on a hash of key, fixture number and position, so a test that needs a certain
// outcome searches for a place that yields it. The search walks along x in steps of 0.25, which
// float holds exactly over the whole range, and hands accept the rolls of fixtures 0 and 1, each
// from 0 to 999. The first match is returned, so equal arguments give the same place on every run.
glm::vec3 position_where(const std::string& key, auto accept) {
    for (int i = 0; i < 1000000; ++i) {
        const kovali::city_glow::Vec3 p{0.25F * static_cast<float>(i), 0.0F, 0.0F};
        if (accept(kovali::city_glow::sign_seed(key, 0, p) % 1000,
                   kovali::city_glow::sign_seed(key, 1, p) % 1000)) {
            return {p[0], p[1], p[2]};
        }
    }
    // This failure does not stop the caller: the test goes on with a piece at the origin, so later
    // mismatches in the same run may only follow from this one.
    ADD_FAILURE() << "no position for " << key;
    return glm::vec3(0.0F);
}

// The children of one palette entity, split by whether they carry WaterLayer.
struct Children {
    std::vector<ecs::Entity> fixtures;
    std::vector<ecs::Entity> water;
};

Children children_of(DressApp& app, ecs::Entity palette) {
    Children out;
    // A palette that was given no children may lack the component altogether. Both lists then stay
    // empty, which the tests read as "nothing was dressed".
    if (const auto* kids = app.world().get<ecs::Children>(palette)) {
        for (const ecs::Entity e : *kids) {
            (app.world().get<WaterLayer>(e) ? out.water : out.fixtures).push_back(e);
        }
    }
    return out;
}

// Gives the distance at which the entity stops being drawn, and checks on the way that it is drawn
// from distance 0. A missing range returns 0, which also fails the caller's comparison with 90 or
// 70. The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
float range_end(DressApp& app, ecs::Entity e) {
    const auto* range = app.world().get<engine::render::VisibilityRange>(e);
    EXPECT_TRUE(range && range->start == 0.0F);
    return range ? range->end : 0.0F;
}

TEST(CityPalette, FountainsGetFixturesAndWater) {
    DressApp app;
    app.write("city/plaza.glb",
              kovali::assetgen::palette_model(fountain_quads(), {0.2F, 0.9F, 1.0F}));
    const auto scene = app.scene("city/plaza.glb");
    // A fixture gets a child only when its roll is below 125 of 1000, so both rolls must pass for
    // both tubes to show up. Were the rolls even, about one position in 64 would do.
    const glm::vec3 p = position_where(pal_key("city/plaza.glb"),
                                       [](auto r0, auto r1) { return r0 < 125 && r1 < 125; });
    const ecs::Entity root = app.piece(scene, p);
    const ecs::Entity palette = app.named(root, "NK_pal").at(0);
    const auto source = app.server().load<mesh::StandardMaterial>("city/plaza.glb#Material0");
    EXPECT_EQ(app.material_of(palette), source.id()) << "the palette keeps its own material";
    const Children kids = children_of(app, palette);
    // The counts are asserted, not just expected, because water[0] is indexed below and the loop
    // would pass without checking anything on an empty list.
    ASSERT_EQ(kids.fixtures.size(), 2U);
    ASSERT_EQ(kids.water.size(), 1U);
    for (const ecs::Entity f : kids.fixtures) {
        EXPECT_TRUE(app.user(f));
        EXPECT_EQ(range_end(app, f), 90.0F);
        EXPECT_TRUE(app.world().get<engine::render::NotShadowCaster>(f));
        // A fixture needs a material apart from the palette's, since its glow changes over time
        // while the rest of the piece must keep its look.
        EXPECT_NE(app.material_of(f), source.id());
        EXPECT_FALSE(app.store<mesh::Mesh>()
                         .get(app.world().get<mesh::Mesh3d>(f)->mesh.id())
                         ->positions.empty());
    }
    const ecs::Entity water = kids.water[0];
    // Water is dropped at 70, nearer than the 90 of the fixtures.
    EXPECT_EQ(range_end(app, water), 70.0F);
    EXPECT_TRUE(app.world().get<engine::render::NotShadowCaster>(water));
    ASSERT_TRUE(app.fx().water_material);
    EXPECT_EQ(app.material_of(water), app.fx().water_material->id());
    const auto* water_look = app.store<mesh::StandardMaterial>().get(app.material_of(water));
    EXPECT_EQ(water_look->alpha_mode, mesh::AlphaMode::Blend);
    EXPECT_TRUE(water_look->base_color_texture);
    EXPECT_EQ(app.fx().palettes.size(), 1U);
}

// The water material is there from start-up, handed to the shader warm-up on a mesh with the
// vertex attributes of the fountains' water, and the first fountain's water draws with it.
TEST(CityPalette, TheWaterIsReadiedAtLoadForTheFirstFountain) {
    DressApp app;
    ASSERT_TRUE(app.fx().water_material);
    // Read before any piece is spawned, so the single draw found here can only come from start-up.
    const auto& warm = app.world().resource<engine::render::ShaderWarmupDraws>().draws;
    ASSERT_EQ(warm.size(), 1U);
    EXPECT_EQ(warm[0].material.id(), app.fx().water_material->id());
    EXPECT_TRUE(warm[0].receives_shadows);
    app.write("city/plaza.glb",
              kovali::assetgen::palette_model(fountain_quads(), {0.2F, 0.9F, 1.0F}));
    const auto scene = app.scene("city/plaza.glb");
    // No position search is needed: the water child does not hang on the fixture rolls, and this
    // test ignores the fixtures.
    const Children kids = children_of(app, app.named(app.piece(scene, {0, 0, 0}), "NK_pal").at(0));
    ASSERT_EQ(kids.water.size(), 1U);
    EXPECT_EQ(app.material_of(kids.water[0]), warm[0].material.id());
    // This has to agree with receives_shadows on the warm-up draw; if the two differed, the draw
    // made ready would not be the one the fountain uses.
    EXPECT_FALSE(app.world().get<engine::render::NotShadowReceiver>(kids.water[0]));
    const auto* stand_in = app.store<mesh::Mesh>().get(warm[0].mesh.id());
    const auto* water =
        app.store<mesh::Mesh>().get(app.world().get<mesh::Mesh3d>(kids.water[0])->mesh.id());
    ASSERT_TRUE(stand_in && water);
    // Reduces a mesh to its topology and to which vertex streams it has. Sizes and contents are
    // left out, as the warm-up mesh need not have the shape of a fountain.
    const auto attributes = [](const mesh::Mesh& m) {
        return std::tuple{m.topology,        !m.positions.empty(),    !m.normals.empty(),
                          !m.uv0.empty(),    !m.uv1.empty(),          !m.tangents.empty(),
                          !m.colors.empty(), !m.joint_indices.empty()};
    };
    EXPECT_EQ(attributes(*stand_in), attributes(*water));
}

TEST(CityPalette, PiecesOfOneMeshShareTheAnalysisAndFixtureMeshes) {
    DressApp app;
    app.write("city/plaza.glb",
              kovali::assetgen::palette_model(fountain_quads(), {0.2F, 0.9F, 1.0F}));
    const auto scene = app.scene("city/plaza.glb");
    const glm::vec3 p = position_where(pal_key("city/plaza.glb"),
                                       [](auto r0, auto r1) { return r0 < 125 && r1 < 125; });
    // Both pieces stand at the same place, so their seeds are equal and any difference in mesh or
    // material could only come from missing sharing.
    const Children a = children_of(app, app.named(app.piece(scene, p), "NK_pal").at(0));
    const Children b = children_of(app, app.named(app.piece(scene, p), "NK_pal").at(0));
    ASSERT_EQ(a.fixtures.size(), 2U);
    ASSERT_EQ(b.fixtures.size(), 2U);
    // The entities must differ even though what they draw is shared; otherwise the comparisons
    // below would hold trivially.
    EXPECT_NE(a.fixtures[0], b.fixtures[0]);
    const auto mesh_of = [&](ecs::Entity e) { return app.world().get<mesh::Mesh3d>(e)->mesh.id(); };
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(mesh_of(a.fixtures[i]), mesh_of(b.fixtures[i]));
        EXPECT_EQ(app.material_of(a.fixtures[i]), app.material_of(b.fixtures[i]));
    }
    EXPECT_EQ(mesh_of(a.water.at(0)), mesh_of(b.water.at(0)));
    EXPECT_EQ(app.material_of(a.water.at(0)), app.material_of(b.water.at(0)));
    EXPECT_EQ(app.fx().palettes.size(), 1U);
}

TEST(CityPalette, FixtureSeedsPickTheirMotion) {
    DressApp app;
    app.write("city/small.glb",
              kovali::assetgen::palette_model({neon_quad({0, 2, 0}, 40)}, {1, 0.3F, 0.8F}));
    app.write("city/plain.glb",
              kovali::assetgen::palette_model({neon_quad({0, 2, 0}, 39)}, {1, 0.3F, 0.8F}));
    // One roll and the motion it should lead to; an empty kind means the tube gets no child.
    struct Case {
        const char* path;
        std::uint32_t r;
        std::optional<MotionKind> kind;
    };
    // The rows sit around the limits. A roll of 10 flickers on the coloured tube but breathes on
    // the plain one, 35 breathes on the coloured one as well, 124 is the last roll that moves and
    // 125 the first that does not.
    const Case cases[] = {
        {"city/small.glb", 10, MotionKind::Flicker}, {"city/plain.glb", 10, MotionKind::Breathe},
        {"city/small.glb", 35, MotionKind::Breathe}, {"city/small.glb", 124, MotionKind::Breathe},
        {"city/small.glb", 125, std::nullopt},
    };
    for (const Case& c : cases) {
        // Only the first roll matters, as each mesh has one tube. The search is repeated for each
        // row because the path is part of the hash.
        const glm::vec3 p =
            position_where(pal_key(c.path), [&](auto r0, auto) { return r0 == c.r; });
        const ecs::Entity palette = app.named(app.piece(app.scene(c.path), p), "NK_pal").at(0);
        const Children kids = children_of(app, palette);
        EXPECT_TRUE(kids.water.empty());
        if (!c.kind) {
            EXPECT_TRUE(kids.fixtures.empty()) << c.path << " r=" << c.r;
            continue;
        }
        ASSERT_EQ(kids.fixtures.size(), 1U) << c.path << " r=" << c.r;
        EXPECT_EQ(app.user(kids.fixtures[0])->key.motion.kind, *c.kind) << c.path << " r=" << c.r;
    }
}

TEST(CityPalette, MeshesThatCannotBeAnalysedGiveNothing) {
    // Positions, normals and uv0 are all filled in, so the topology is the only ground for
    // refusing this mesh.
    mesh::Mesh lines;
    lines.topology = mesh::PrimitiveTopology::LineList;
    lines.positions = {{0, 0, 0}, {1, 0, 0}};
    lines.normals = {{0, 1, 0}, {0, 1, 0}};
    lines.uv0 = {{0, 0}, {0, 0}};
    EXPECT_FALSE(kovali::city_fx::analyze_mesh(lines));
    mesh::Mesh bare;
    // A plain triangle without normals is refused; adding them below, with nothing else changed,
    // makes it acceptable.
    bare.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    bare.uv0 = {{0, 0}, {0, 0}, {0, 0}};
    EXPECT_FALSE(kovali::city_fx::analyze_mesh(bare));
    bare.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const auto analysis = kovali::city_fx::analyze_mesh(bare);
    ASSERT_TRUE(analysis) << "an unindexed triangle list is read in order";
    // A successful analysis may still find nothing: all uvs are at 0,0, which is neither a neon
    // cell nor water.
    EXPECT_TRUE(analysis->fixtures.empty());
    EXPECT_FALSE(analysis->water);
}

TEST(CityPalette, WaterFollowsTheHourAndDrifts) {
    engine::asset::Assets<mesh::Image> images(
        std::make_shared<engine::asset::detail::HandleCore>());
    mesh::StandardMaterial water = kovali::city_fx::water_material(images);
    EXPECT_EQ(images.size(), 1U);
    EXPECT_EQ(water.cull_mode, mesh::CullMode::None);
    EXPECT_FLOAT_EQ(water.perceptual_roughness, 0.15F);
    kovali::EnvironmentState state;
    state.hour = 12.0F;
    kovali::city_fx::pose_water(water, state, 10.0);
    EXPECT_FLOAT_EQ(water.base_color.a, 1.0F);
    // Column 2 of the matrix holds the uv offset. After 10 s, 0.13 along x fits a drift of 0.013 a
    // second; along y, 0.2 a second fits both checks, with two whole turns wrapping to 0 here and
    // 2.5 s giving 0.5 below.
    EXPECT_FLOAT_EQ(water.uv_transform[2][0], 0.13F);
    EXPECT_FLOAT_EQ(water.uv_transform[2][1], 0.0F);
    state.hour = 0.0F;
    kovali::city_fx::pose_water(water, state, 2.5);
    // Midnight lowers the opacity from 1 to 0.55, and the water then gives off light of its own.
    EXPECT_FLOAT_EQ(water.base_color.a, 0.55F);
    EXPECT_FLOAT_EQ(water.uv_transform[2][1], 0.5F);
    EXPECT_FLOAT_EQ(water.emissive.g, 0.85F * 0.3F);
}

}  // namespace
