// City glass and camera transmission in a headless app over the real glTF loader.
#include <fstream>

#include <gtest/gtest.h>

#include <engine/ecs/system.hpp>

#include "glb_builder.hpp"
#include "support/asset_files.hpp"
#include "visuals_app.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::transform::Transform;
namespace mesh = engine::mesh;
namespace render = engine::render;
using kovali::RenderQuality;
using visuals_app::VisualsApp;

// Alpha, metallic, roughness and blend mode are all set to values that differ from what city glass
// must end up with, so a property that was not converted shows in the checks.
nlohmann::json glass(double ior, double thickness) {
    return {{"name", "glass"},
            {"pbrMetallicRoughness",
             {{"baseColorFactor", {0.2, 0.3, 0.4, 0.4}},
              {"metallicFactor", 1.0},
              {"roughnessFactor", 0.7}}},
            {"alphaMode", "BLEND"},
            {"extensions",
             {{"KHR_materials_transmission", {{"transmissionFactor", 1.0}}},
              {"KHR_materials_ior", {{"ior", ior}}},
              {"KHR_materials_volume", {{"thicknessFactor", thickness}}}}}};
}

// Materials 0 to 3: the example glass, a dense one, a thin one, and plain paint.
std::vector<std::uint8_t> shop_glb() {
    GlbBuilder b;
    // A list of plain strings becomes a JSON array, while the nested pairs in glass() become
    // objects.
    b.json["extensionsUsed"] = {"KHR_materials_transmission", "KHR_materials_ior",
                                "KHR_materials_volume"};
    // The order of these calls fixes the indices that the tests pass to load().
    b.add("materials", glass(1.5, 0.3));
    b.add("materials", glass(2.4, 0.0));
    b.add("materials", glass(1.0, 0.05));
    // Blended like the glass but without the transmission extension, so blending alone must not
    // get it treated as glass.
    b.add("materials", {{"name", "paint"}, {"alphaMode", "BLEND"}});
    return b.glb();
}

// Writes the same file to three paths, so any difference between the loaded materials comes from
// the path alone.
struct Shop {
    explicit Shop(RenderQuality quality) : app(quality) {
        for (const char* path :
             {"city/parts/shop.glb", "vehicles/car.glb", "City/parts/shop.glb"}) {
            asset_files::write(app.asset_root() / path, shop_glb());
        }
        app.start();
    }
    // The part after # picks one material out of the file. The reference points into the asset
    // store, and each caller finishes with it before loading the next material.
    const mesh::StandardMaterial& load(const std::string& file, int index) {
        auto handle =
            app.server().load<mesh::StandardMaterial>(file + "#Material" + std::to_string(index));
        // Holding the handle keeps the material in use after this call returns, and lets a test
        // reach the latest one through handles.back().
        handles.push_back(handle);
        // The load has to finish within these four rounds, or the lookup below gives null and the
        // check fails.
        for (int i = 0; i < 4; ++i)
            app.settle();
        const auto* m =
            app.world().resource<engine::asset::Assets<mesh::StandardMaterial>>().get(handle);
        EXPECT_NE(m, nullptr);
        // Returned when the load failed, so the test goes on to report its checks instead of
        // dereferencing null. It is static because the function returns a reference.
        static const mesh::StandardMaterial none;
        return m != nullptr ? *m : none;
    }
    VisualsApp app;
    std::vector<engine::asset::Handle<mesh::StandardMaterial>> handles;
};

// Thickness is held between 0.01 and 0.08 and the index of refraction between 1.3 and 1.8. The
// example glass keeps its 1.5 but comes down from 0.3 to 0.08 in thickness; the dense one goes
// from 2.4 to 1.8 and from 0 up to 0.01.
TEST(CityMaterials, CityGlassIsDrawnOpaqueWithClampedOptics) {
    Shop shop(RenderQuality::medium);
    const mesh::StandardMaterial& m = shop.load("city/parts/shop.glb", 0);
    EXPECT_FLOAT_EQ(m.ior, 1.5F);
    EXPECT_FLOAT_EQ(m.thickness, 0.08F);
    EXPECT_EQ(m.alpha_mode, mesh::AlphaMode::Opaque);
    // The colour is kept and only alpha changes, from 0.4 to 1, to match the opaque mode.
    EXPECT_EQ(m.base_color, glm::vec4(0.2F, 0.3F, 0.4F, 1.0F));
    EXPECT_EQ(m.cull_mode, mesh::CullMode::None);
    EXPECT_EQ(m.reflectance, 0.5F);
    EXPECT_EQ(m.perceptual_roughness, 0.0F);
    EXPECT_EQ(m.metallic, 0.0F);
    EXPECT_EQ(m.opaque_render_method, mesh::OpaqueRendererMethod::Forward);
    const mesh::StandardMaterial& dense = shop.load("city/parts/shop.glb", 1);
    EXPECT_FLOAT_EQ(dense.ior, 1.8F);
    EXPECT_FLOAT_EQ(dense.thickness, 0.01F);
    EXPECT_FLOAT_EQ(shop.load("city/parts/shop.glb", 2).ior, 1.3F);
}

TEST(CityMaterials, PlainCityMaterialsGoDeferredOnHighOnly) {
    for (const RenderQuality quality :
         {RenderQuality::low, RenderQuality::medium, RenderQuality::high}) {
        SCOPED_TRACE(static_cast<int>(quality));
        Shop shop(quality);
        const mesh::StandardMaterial& paint = shop.load("city/parts/shop.glb", 3);
        // Only the render method depends on the quality. The blend mode from the file stays, as
        // the check after this one shows.
        EXPECT_EQ(paint.opaque_render_method, quality == RenderQuality::high
                                                  ? mesh::OpaqueRendererMethod::Deferred
                                                  : mesh::OpaqueRendererMethod::Forward);
        EXPECT_EQ(paint.alpha_mode, mesh::AlphaMode::Blend);
        // Glass stays forward at every quality.
        EXPECT_EQ(shop.load("city/parts/shop.glb", 0).opaque_render_method,
                  mesh::OpaqueRendererMethod::Forward);
    }
}

// High quality matters here: it would turn city paint to Deferred, so finding Forward proves that
// these files were passed over. "City" with a capital is another folder, as the path is matched
// with its case.
TEST(CityMaterials, OtherFoldersAndLaterChangesAreLeftAlone) {
    Shop shop(RenderQuality::high);
    for (const char* file : {"vehicles/car.glb", "City/parts/shop.glb"}) {
        SCOPED_TRACE(file);
        const mesh::StandardMaterial& m = shop.load(file, 0);
        EXPECT_EQ(m.alpha_mode, mesh::AlphaMode::Blend);
        EXPECT_FLOAT_EQ(m.thickness, 0.3F);
        EXPECT_EQ(shop.load(file, 3).opaque_render_method, mesh::OpaqueRendererMethod::Forward);
    }
    // Loaded last, so handles.back() below is this glass, which the conversion has already made
    // opaque.
    shop.load("city/parts/shop.glb", 0);
    auto& store = shop.app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    // Undoes part of the conversion by hand. The two frames that follow give the plugin the chance
    // to convert again, and it must not, because a material is adjusted once when it loads and
    // later edits win.
    store.get_mut(shop.handles.back().id())->alpha_mode = mesh::AlphaMode::Blend;
    shop.app.frame();
    shop.app.frame();
    EXPECT_EQ(store.get(shop.handles.back())->alpha_mode, mesh::AlphaMode::Blend);
}

// Lives in the world as a resource, so the total carries over from frame to frame.
struct TransmissionChanges {
    int count = 0;
};

// Counts an entity once per run in which its component was added or written, even if the written
// values were the same. That makes needless writes visible.
void count_transmission_changes(
    ecs::Query<ecs::Entity, ecs::Changed<render::ScreenSpaceTransmission>> changed,
    ecs::ResMut<TransmissionChanges> changes) {
    for (const ecs::Entity entity : changed) {
        (void)entity;
        ++changes->count;
    }
}

TEST(CameraTransmission, FollowsQualityAndAtmosphericLighting) {
    struct Row {
        RenderQuality quality;
        bool atmospheric;
        std::uint32_t steps;
        render::TransmissionQuality level;
    };
    // Two steps need both high quality and atmospheric lighting; every other row has one. The
    // level follows the quality alone.
    const Row rows[] = {
        {RenderQuality::high, true, 2, render::TransmissionQuality::High},
        {RenderQuality::high, false, 1, render::TransmissionQuality::High},
        {RenderQuality::medium, true, 1, render::TransmissionQuality::Medium},
        {RenderQuality::low, true, 1, render::TransmissionQuality::Low},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(row.quality) << row.atmospheric);
        VisualsApp app(row.quality);
        app.start();
        app.environment().atmospheric_lighting = row.atmospheric;
        const auto camera = app.camera({0, 0, 0});
        // Also a camera, but marked as a portrait one, and it must not receive the component.
        const auto portrait =
            app.world().spawn(render::Camera{}, kovali::PortraitCamera{}, Transform{});
        app.frame();
        const auto* t = app.world().get<render::ScreenSpaceTransmission>(camera);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->steps, row.steps);
        EXPECT_EQ(t->quality, row.level);
        EXPECT_EQ(app.world().get<render::ScreenSpaceTransmission>(portrait), nullptr);
    }
}

TEST(CameraTransmission, WritesOnlyWhenTheSettingsChange) {
    VisualsApp app(RenderQuality::high);
    app.app().insert_resource(TransmissionChanges{});
    // The count is read after a single frame below, so the counter has to run after the system
    // that writes the setting. It is therefore placed in Last.
    app.app().add_systems(engine::app::Last, ecs::system<&count_transmission_changes>());
    app.start();
    app.environment().atmospheric_lighting = true;
    const auto camera = app.camera({0, 0, 0});
    app.frame();
    app.frame();
    app.frame();
    // Three frames give one change, the insertion itself. Writing the same settings again each
    // frame would have given three.
    const int settled = app.world().resource<TransmissionChanges>().count;
    EXPECT_EQ(settled, 1);
    // At high quality this lowers the steps from 2 to 1, a real change, so exactly one more write
    // is expected.
    app.environment().atmospheric_lighting = false;
    app.frame();
    EXPECT_EQ(app.world().get<render::ScreenSpaceTransmission>(camera)->steps, 1U);
    EXPECT_EQ(app.world().resource<TransmissionChanges>().count, settled + 1);
}

}  // namespace
