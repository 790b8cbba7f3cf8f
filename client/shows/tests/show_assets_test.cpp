// The stage's kit: its textures' pixels, its meshes' sizes and the material recipes and cache.
#include "kovali/shows/show_assets.hpp"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/bounds.hpp>
#include <engine/mesh/mesh_plugin.hpp>

namespace {

namespace sv = kovali::show_visuals;
using engine::mesh::AlphaMode;
using sv::Look;
using sv::MatKey;

// The fixture runs the real asset and mesh plugins without a window, so the stores under test are
// ordinary world resources. build_assets fills the mesh and image stores and hands back the
// handles; material() then takes a key, looks in the cache inside assets and adds to the material
// store on a miss. Each test gets its own app, which is why the store sizes below can be exact
// numbers.
class Kit : public ::testing::Test {
  protected:
    // The plugins go in first, because build_assets is handed the mesh and image stores straight
    // out of the world.
    void SetUp() override {
        app.add_plugins(engine::asset::AssetPlugin{}, engine::mesh::MeshPlugin{});
        assets = sv::build_assets(app.world().resource_mut<sv::MeshStore>(),
                                  app.world().resource_mut<sv::ImageStore>());
    }
    sv::MaterialStore& store() { return app.world().resource_mut<sv::MaterialStore>(); }
    // The reference points into the store. The tests finish reading one material before they ask
    // for the next, so none of them relies on the reference outliving an insert.
    const engine::mesh::StandardMaterial& made(const MatKey& key) {
        return *store().get(sv::material(key, assets, store()));
    }

    // Declared before assets, so it is destroyed after it: the handles go while the world that
    // holds their stores still exists.
    engine::app::App app;
    sv::ShowAssets assets;
};

TEST_F(Kit, TheCacheGivesOneMaterialPerKey) {
    // In order: look, colour, glow in quarter steps, opacity in tenths, then the tile counts
    // across and up.
    const MatKey grid{Look::Grid, 0x19d3ff, 4, 10, 3, 3};
    const auto first = sv::material(grid, assets, store());
    EXPECT_EQ(sv::material(grid, assets, store()), first);
    EXPECT_EQ(store().size(), 1U);
    // One differing field must be enough for a material of its own. The tile count ends up in the
    // material's uv_transform, so two counts sharing one material would draw the same grid.
    MatKey wider = grid;
    wider.tiles_x = 4;
    EXPECT_NE(sv::material(wider, assets, store()), first);
    EXPECT_EQ(store().size(), 2U);
    // The cache grows in step with the store: two keys, two entries, although material() was
    // called three times.
    EXPECT_EQ(assets.materials.size(), 2U);
}

TEST_F(Kit, Recipes) {
    struct Case {
        const char* name;
        MatKey key;
        AlphaMode mode;
        bool unlit;
        bool back_faces;
    };
    // Opacity turns Framed, Panel and Plain from opaque to blended as soon as it drops below 10.
    // The other looks ignore it for their mode: Glass and Wash blend even at 10, Grid and Metal
    // stay opaque even at 3, Glow adds.
    const Case cases[] = {
        {"Framed opaque at 10 tenths",
         {Look::Framed, 0xff0000, 4, 10},
         AlphaMode::Opaque,
         false,
         false},
        {"Framed blended at 9", {Look::Framed, 0xff0000, 4, 9}, AlphaMode::Blend, false, false},
        {"Panel opaque", {Look::Panel, 0xff0000, 4, 10}, AlphaMode::Opaque, false, false},
        {"Glass always blends", {Look::Glass, 0xff0000, 4, 10}, AlphaMode::Blend, false, false},
        {"Wash always blends", {Look::Wash, 0xff0000, 4, 10}, AlphaMode::Blend, true, true},
        {"Grid never blends", {Look::Grid, 0xff0000, 4, 3}, AlphaMode::Opaque, false, false},
        {"Metal never blends", {Look::Metal, 0xff0000, 4, 3}, AlphaMode::Opaque, false, false},
        {"Plain blends when translucent",
         {Look::Plain, 0xff0000, 4, 5},
         AlphaMode::Blend,
         false,
         false},
        {"Glow adds", {Look::Glow, 0xff0000, 4, 10}, AlphaMode::Add, true, true},
    };
    for (const Case& c : cases) {
        const auto& m = made(c.key);
        EXPECT_EQ(m.alpha_mode, c.mode) << c.name;
        EXPECT_EQ(m.unlit, c.unlit) << c.name;
        // Back faces show through the cull mode alone; double_sided stays false even for Wash and
        // Glow.
        EXPECT_EQ(m.cull_mode == engine::mesh::CullMode::None, c.back_faces) << c.name;
        EXPECT_FALSE(m.double_sided) << c.name;
        // The patterns hang on the emissive texture, so the base colour has none.
        EXPECT_FALSE(m.base_color_texture) << c.name;
    }
}

TEST_F(Kit, GlowStrengths) {
    // Pure red is linear 1; a quarter step of emissive is 0.25.
    EXPECT_EQ(made({Look::Framed, 0xff0000, 0, 10}).emissive, glm::vec3(0)) << "no glow";
    // Four quarter steps make a glow of 1, at full opacity: 1 * 1 * 2.4.
    EXPECT_NEAR(made({Look::Framed, 0xff0000, 4, 10}).emissive.r, 2.4F, 1e-5F);
    EXPECT_NEAR(made({Look::Framed, 0xff0000, 4, 1}).emissive.r, 2.4F * 0.2F, 1e-5F)
        << "below a fifth the glow counts a fifth";
    // Above the floor the opacity scales the glow directly: 2.4 * 0.5.
    EXPECT_NEAR(made({Look::Framed, 0xff0000, 4, 5}).emissive.r, 1.2F, 1e-5F);
    // Plain has a weaker factor: two quarter steps are 0.5, and 0.5 * 2.2 gives 1.1.
    EXPECT_NEAR(made({Look::Plain, 0xff0000, 2, 10}).emissive.r, 1.1F, 1e-5F);
    // An unlit look carries its strength in the base colour: eight quarter steps are 2, times the
    // opacity 0.5.
    EXPECT_NEAR(made({Look::Glow, 0xff0000, 8, 5}).base_color.r, 1.0F, 1e-5F);
    EXPECT_NEAR(made({Look::Wash, 0xff0000, 0, 5}).base_color.r, 0.5F, 1e-5F);
    // Glass stays see-through at full opacity, with an alpha of 0.46 instead of 1.
    EXPECT_NEAR(made({Look::Glass, 0xff0000, 0, 10}).base_color.a, 0.46F, 1e-5F);
    const auto& framed = made({Look::Framed, 0xff0000, 0, 10});
    EXPECT_NEAR(framed.base_color.r, 0.047F, 1e-5F) << "the dark tint";
    EXPECT_NEAR(framed.base_color.b, 0.024F, 1e-5F);
    EXPECT_EQ(framed.emissive_texture->image, assets.frame);
    EXPECT_EQ(made({Look::Panel, 0xff0000, 0, 10}).emissive_texture->image, assets.panel);
}

TEST_F(Kit, GridRepeatsByItsTileCounts) {
    // Zero tile counts mean untiled. They must give the identity, since a scale of zero would
    // squeeze the whole texture into one point.
    const auto& once = made({Look::Grid, 0xffffff, 4, 10, 0, 0});
    EXPECT_EQ(once.uv_transform, glm::mat3(1.0F));
    EXPECT_EQ(once.emissive_texture->image, assets.grid);
    const auto& tiled = made({Look::Grid, 0xffffff, 4, 10, 3, 5});
    // The far corner of the UV square lands on (3, 5), so the texture runs three times across and
    // five times up.
    EXPECT_EQ(tiled.uv_transform * glm::vec3(1, 1, 1), glm::vec3(3, 5, 1));
    // The tiled UVs pass 1, so a clamping sampler would smear the last texel instead of repeating.
    EXPECT_EQ(tiled.emissive_texture->sampler.address_u, engine::mesh::AddressMode::Repeat);
    EXPECT_EQ(made({Look::Framed, 0xffffff, 4, 10, 3, 5}).uv_transform, glm::mat3(1.0F))
        << "only the grid repeats";
}

TEST(ShowTextures, FrameEdgesAndDepths) {
    const auto frame = sv::texture_greys(sv::Texture::Frame);
    ASSERT_EQ(frame.size(), 64U * 64U);
    // Rows lie one after another: i is the column and j the row.
    const auto at = [&frame](int i, int j) { return frame[std::size_t(j) * 64 + std::size_t(i)]; };
    for (int k = 0; k < 64; ++k) {
        // The border is two texels wide on all four sides; walking k along both axes covers the
        // corners as well.
        for (int edge : {0, 1, 62, 63}) {
            EXPECT_EQ(at(edge, k), 255) << edge << "," << k;
            EXPECT_EQ(at(k, edge), 255) << k << "," << edge;
        }
    }
    // Greys are sampled at texel centres and cut down, not rounded: 2.5/64 is 0.0391, 0.0509 * 5
    // is 0.2547, and of 255 that is 64.9, stored as 64.
    EXPECT_EQ(at(2, 32), 64) << "(0.09 - 2.5/64) * 5 of full";
    EXPECT_EQ(at(5, 32), 5) << "still within 0.09 of the edge";
    EXPECT_EQ(at(6, 32), 0) << "past 0.09 of the width";
    EXPECT_EQ(at(32, 32), 0);
    const auto grid = sv::texture_greys(sv::Texture::Grid);
    EXPECT_EQ(grid[32], 229);
    EXPECT_EQ(grid[64 * 32 + 1], 229);
    EXPECT_EQ(grid[64 * 32 + 2], 5);
    const auto panel = sv::texture_greys(sv::Texture::Panel);
    EXPECT_EQ(panel[64 * 32 + 2], 255) << "rim";
    // Cut down again: 0.45 * 255 is 114.75 and 0.12 * 255 is 30.6.
    EXPECT_EQ(panel[64 * 32 + 13], 114) << "the inner frame, 0.45";
    EXPECT_EQ(panel[64 * 32 + 32], 30) << "the field, 0.12";
    const auto image = sv::texture_image(sv::Texture::Frame);
    EXPECT_EQ(image.width, 64U);
    EXPECT_EQ(image.rgba.size(), 64U * 64U * 4U);
    EXPECT_EQ(image.rgba[3], 255);
    EXPECT_EQ(image.format, engine::mesh::PixelFormat::Rgba8Srgb);
    ASSERT_TRUE(image.sampler);
    EXPECT_EQ(image.sampler->lod_max_clamp, 0.0F) << "no mips";
    EXPECT_EQ(image.sampler->min_filter, engine::mesh::Filter::Linear);
    EXPECT_EQ(image.sampler->address_u, engine::mesh::AddressMode::Repeat);
}

TEST(ShowMeshes, Sizes) {
    struct Case {
        sv::MeshKind kind;
        glm::vec3 half;
    };
    const Case cases[] = {
        {sv::MeshKind::Cube, glm::vec3(0.5F)},
        {sv::MeshKind::Sphere, glm::vec3(1.0F)},
        {sv::MeshKind::Cylinder, glm::vec3(1.0F)},
        // The tube's top is a flat between two of its segments' corners.
        {sv::MeshKind::ThinTorus, {1.035F, 0.035F * std::cos(glm::pi<float>() / 6), 1.035F}},
        {sv::MeshKind::Torus, {1.0F, 0.05F * std::cos(glm::pi<float>() / 10), 1.0F}},
        {sv::MeshKind::Cone, glm::vec3(1.0F)},
    };
    for (const Case& c : cases) {
        // The boxes are measured on the generated vertices, so a change in segment count shows
        // here as well as a change in radius.
        const auto box = engine::mesh::compute_aabb(sv::stage_mesh(c.kind));
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->half_extents().x, c.half.x, 2e-3F) << int(c.kind);
        // The tolerance is smaller than the gap between a tube's radius and its flat top (0.035
        // against 0.0303, 0.05 against 0.0476), so a different segment layout is noticed.
        EXPECT_NEAR(box->half_extents().y, c.half.y, 2e-3F) << int(c.kind);
        EXPECT_NEAR(glm::length(box->center()), 0.0F, 1e-4F) << int(c.kind);
    }
    EXPECT_EQ(sv::stage_mesh(sv::MeshKind::Icosahedron).positions.size() % 12, 0U);
}

}  // namespace
