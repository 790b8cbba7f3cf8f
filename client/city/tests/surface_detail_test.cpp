// Surface detail on named materials: which materials get the maps (once each), which meshes are
// queued for tangents, the progress lines, the per-frame tangent budget and the tangents' sense.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/log/capture.hpp>
#include <engine/mesh/mesh_plugin.hpp>

#include "kovali/city/surface_detail.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using engine::asset::Handle;
using kovali::surface_detail::Detailed;
using kovali::surface_detail::DetailMaps;

// A unit quad facing +z; u runs along +x (along -x when mirrored), v along +y.
mesh::Mesh quad(bool mirrored = false) {
    // Vertices go counter-clockwise from the origin, so both triangles face +z like the normals.
    mesh::Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.normals.assign(4, glm::vec3(0, 0, 1));
    for (const glm::vec3& p : m.positions) {
        // Mirroring flips u only: the corner at x = 0 gets u = 1. Shape and normals stay the same,
        // so a different tangent can come only from the coordinates.
        m.uv0.emplace_back(mirrored ? 1.0F - p.x : p.x, p.y);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// A plain helper instead of a fixture, so a test can build a new app for each of its cases.
class DetailApp {
  public:
    DetailApp() {
        app.add_plugins(engine::asset::AssetPlugin{}, mesh::MeshPlugin{},
                        kovali::surface_detail::SurfaceDetailPlugin{});
        // One frame runs at once, so the maps made at start-up exist before a test reads them or
        // spawns anything.
        step();
    }
    void step() { EXPECT_TRUE(app.update().has_value()); }

    Handle<mesh::StandardMaterial> material(mesh::StandardMaterial m = {}) {
        return app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>().add(m);
    }
    Handle<mesh::Mesh> add_mesh(mesh::Mesh m = quad()) {
        return app.world().resource_mut<engine::asset::Assets<mesh::Mesh>>().add(std::move(m));
    }
    // The three components the plugin works from: the shape to give tangents, the material to
    // change, and the name that decides whether either happens.
    ecs::Entity spawn(const std::string& name, const Handle<mesh::StandardMaterial>& material,
                      const Handle<mesh::Mesh>& shape) {
        return app.world().spawn(mesh::Mesh3d{shape}, mesh::MeshMaterial3d{material},
                                 engine::scene::MaterialName{name});
    }
    // Unchecked like the mesh overload below: a handle that is no longer in the store would be a
    // null dereference.
    const mesh::StandardMaterial& get(const Handle<mesh::StandardMaterial>& h) {
        return *app.world().resource<engine::asset::Assets<mesh::StandardMaterial>>().get(h);
    }
    const mesh::Mesh& get(const Handle<mesh::Mesh>& h) {
        return *app.world().resource<engine::asset::Assets<mesh::Mesh>>().get(h);
    }
    const Detailed& detailed() { return app.world().resource<Detailed>(); }
    const DetailMaps& maps() { return app.world().resource<DetailMaps>(); }

    engine::app::App app;
};

TEST(SurfaceDetail, NamesAreMatchedWholeAndByCase) {
    using kovali::surface_detail::detail_kind;
    using kovali::surface_detail::DetailKind;
    for (const char* panel : {"NTD_trim", "NTD_cyan", "NTD_amber", "NTD_brass"}) {
        EXPECT_EQ(detail_kind(panel), DetailKind::Panel) << panel;
    }
    EXPECT_EQ(detail_kind("NTD_window_dark"), DetailKind::Glass);
    // Near misses: other case, an exporter-style suffix, a trailing space, the bare prefix and the
    // empty string. Matching by prefix or without regard to case would accept some of them.
    for (const char* other : {"ntd_trim", "NTD_Trim", "NTD_trim.001", "NTD_trim ", "NTD_",
                              "NTD_window_dark.002", "window", ""}) {
        EXPECT_FALSE(detail_kind(other)) << other;
    }
}

TEST(SurfaceDetail, MapsAreMadeAtStartUpWithTheirChainsAndSampler) {
    DetailApp app;
    const auto& images = app.app.world().resource<engine::asset::Assets<mesh::Image>>();
    const DetailMaps& maps = app.maps();
    struct Case {
        const Handle<mesh::Image>* image;
        mesh::PixelFormat format;
    };
    // The tone maps hold colour and are sRGB. The normal and finish maps hold plain numbers, which
    // an sRGB format would bend when sampled.
    const Case cases[] = {{&maps.panel_tone, mesh::PixelFormat::Rgba8Srgb},
                          {&maps.panel_normal, mesh::PixelFormat::Rgba8Unorm},
                          {&maps.panel_finish, mesh::PixelFormat::Rgba8Unorm},
                          {&maps.glass_tone, mesh::PixelFormat::Rgba8Srgb}};
    for (const Case& c : cases) {
        const mesh::Image* image = images.get(*c.image);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 512U);
        EXPECT_EQ(image->height, 512U);
        EXPECT_EQ(image->format, c.format);
        // A full chain halves 512 nine times down to 1, which makes 10 levels with the first.
        EXPECT_EQ(image->mip_levels, 10U);
        ASSERT_TRUE(image->sampler);
        // Repeat along u and v lets the maps tile over surfaces whose coordinates leave the 0 to 1
        // range.
        EXPECT_EQ(image->sampler->address_u, mesh::AddressMode::Repeat);
        EXPECT_EQ(image->sampler->address_v, mesh::AddressMode::Repeat);
        EXPECT_EQ(image->sampler->address_w, mesh::AddressMode::ClampToEdge);
        EXPECT_EQ(image->sampler->mipmap_filter, mesh::Filter::Linear);
        EXPECT_EQ(image->sampler->anisotropy_clamp, 8);
        EXPECT_EQ(image->sampler->lod_max_clamp, 32.0F);
    }
}

TEST(SurfaceDetail, PanelsAndDarkWindowsGetTheirMapsOnce) {
    DetailApp app;
    const DetailMaps& maps = app.maps();
    mesh::StandardMaterial textured;
    // The texture is the very image the plugin would assign, so the image check alone proves
    // little. The untouched roughness and reflectance of 0.5 show that the material was skipped.
    textured.base_color_texture =
        mesh::TextureRef{.image = maps.glass_tone, .sampler = {}, .uv_set = 0};
    mesh::StandardMaterial normal_mapped;
    normal_mapped.normal_map_texture =
        mesh::TextureRef{.image = maps.panel_normal, .sampler = {}, .uv_set = 0};
    mesh::StandardMaterial smooth;
    // Already smoother than the 0.12 given to dark windows. It must stay at 0.05, so the finish
    // only ever lowers roughness.
    smooth.perceptual_roughness = 0.05F;

    const auto window_textured = app.material(textured);
    const auto window_plain = app.material();
    const auto window_smooth = app.material(smooth);
    const auto cyan = app.material();
    const auto panel_mapped = app.material(normal_mapped);
    // One material shared by three names that do not match. If any of them were accepted, it would
    // gain a texture.
    const auto variants = app.material();
    const auto window_mesh = app.add_mesh();
    const auto cyan_a = app.add_mesh();
    const auto cyan_b = app.add_mesh();
    const auto mapped_mesh = app.add_mesh();
    const auto variant_mesh = app.add_mesh();
    app.spawn("NTD_window_dark", window_textured, window_mesh);
    app.spawn("NTD_window_dark", window_plain, window_mesh);
    app.spawn("NTD_window_dark", window_smooth, window_mesh);
    app.spawn("NTD_cyan", cyan, cyan_a);
    app.spawn("NTD_cyan", cyan, cyan_b);
    app.spawn("NTD_trim", panel_mapped, mapped_mesh);
    for (const char* name : {"ntd_trim", "NTD_Trim", "NTD_trim.001"}) {
        app.spawn(name, variants, variant_mesh);
    }
    // One frame is enough, because the three panel meshes just fit the budget of three tangent
    // meshes a frame.
    app.step();

    // A dark window with a texture of its own is left as it was.
    EXPECT_EQ(app.get(window_textured).base_color_texture->image, maps.glass_tone);
    EXPECT_EQ(app.get(window_textured).perceptual_roughness, 0.5F);
    EXPECT_EQ(app.get(window_textured).reflectance, 0.5F);
    // Plain dark windows get the glass and a glossier, more reflective finish.
    EXPECT_EQ(app.get(window_plain).base_color_texture->image, maps.glass_tone);
    EXPECT_FALSE(app.get(window_plain).normal_map_texture);
    EXPECT_EQ(app.get(window_plain).perceptual_roughness, 0.12F);
    EXPECT_EQ(app.get(window_plain).reflectance, 0.6F);
    EXPECT_EQ(app.get(window_smooth).perceptual_roughness, 0.05F);
    // Two meshes on one cyan panel material: changed once, both queued.
    EXPECT_EQ(app.get(cyan).base_color_texture->image, maps.panel_tone);
    EXPECT_EQ(app.get(cyan).normal_map_texture->image, maps.panel_normal);
    EXPECT_EQ(app.get(cyan).metallic_roughness_texture->image, maps.panel_finish);
    // A panel with its own normal map keeps it, but its mesh still gets tangents.
    EXPECT_FALSE(app.get(panel_mapped).base_color_texture);
    EXPECT_EQ(app.get(panel_mapped).normal_map_texture->image, maps.panel_normal);
    EXPECT_FALSE(app.get(panel_mapped).metallic_roughness_texture);
    for (const auto* m : {&cyan_a, &cyan_b, &mapped_mesh}) {
        EXPECT_EQ(app.get(*m).tangents.size(), 4U);
    }
    // Windows are never queued; case and suffix variants are not looked at.
    EXPECT_TRUE(app.get(window_mesh).tangents.empty());
    EXPECT_TRUE(app.get(variant_mesh).tangents.empty());
    EXPECT_FALSE(app.get(variants).base_color_texture);
    // Changed materials are window_plain, window_smooth and cyan. The seen set also holds
    // window_textured and panel_mapped, which were looked at and left alone, hence 5. The three
    // seen meshes are those of the panels.
    EXPECT_EQ(app.detailed().materials, 3U);
    EXPECT_EQ(app.detailed().seen_materials.size(), 5U);
    EXPECT_EQ(app.detailed().seen_meshes.size(), 3U);

    // Seen materials are not looked at again, even once their textures are gone.
    auto& store = app.app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    // Taking the texture away makes a second pass visible: it would put the map back.
    store.get_mut(cyan.id())->base_color_texture.reset();
    // A new entity with a new mesh brings the seen material up once more.
    app.spawn("NTD_cyan", cyan, app.add_mesh());
    app.step();
    EXPECT_FALSE(app.get(cyan).base_color_texture);
    EXPECT_EQ(app.detailed().materials, 3U);
}

TEST(SurfaceDetail, MeshesAddedBeforeTheMapsAreNotRevisited) {
    DetailApp app;
    // Start-up has already run, so removing the maps by hand recreates a frame in which entities
    // arrive before the maps do.
    DetailMaps maps = *app.app.world().remove_resource<DetailMaps>();
    const auto trim = app.material();
    const auto shape = app.add_mesh();
    app.spawn("NTD_trim", trim, shape);
    app.step();
    // The entity is no longer new when the maps return, and two further frames do not pick it up.
    // Maps must therefore be present in the frame that first sees an entity.
    app.app.world().insert_resource(std::move(maps));
    app.step();
    app.step();
    EXPECT_FALSE(app.get(trim).base_color_texture);
    EXPECT_TRUE(app.get(shape).tangents.empty());
    // Nothing was marked as seen, so a later entity with this material is not shut out by the
    // early one.
    EXPECT_TRUE(app.detailed().seen_materials.empty());
}

TEST(SurfaceDetail, ProgressIsLoggedAtTheFirstSixteenthAndLaterPowers) {
    DetailApp app;
    engine::log::Capture capture;
    const auto shape = app.add_mesh();
    // Every entity has its own material, as only distinct materials count. Names alternate,
    // starting with the panel.
    for (int i = 0; i < 2048; ++i) {
        app.spawn(i % 2 == 0 ? "NTD_trim" : "NTD_window_dark", app.material(), shape);
    }
    // All 2048 materials are handled in this single frame: the per-frame budget applies to
    // tangents, not to materials.
    app.step();
    std::vector<std::string> lines;
    for (const auto& line : capture.lines()) {
        // Other parts of the app may log during the frame, so only the lines under test are kept.
        if (line.message.starts_with("SURFACE_DETAIL")) {
            EXPECT_EQ(line.level, engine::log::Level::Info);
            lines.push_back(line.message);
        }
    }
    // After 16 each step is eight times the last: 128, then 1024. 2048 is a power of two but gives
    // no line. The 16th material has i = 15, which is odd, so its name is the window's; the first
    // has i = 0 and is a panel.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "SURFACE_DETAIL materials=1 last=NTD_trim",
                         "SURFACE_DETAIL materials=16 last=NTD_window_dark",
                         "SURFACE_DETAIL materials=128 last=NTD_window_dark",
                         "SURFACE_DETAIL materials=1024 last=NTD_window_dark",
                     }));
    EXPECT_EQ(app.detailed().materials, 2048U);
}

TEST(SurfaceDetail, TenMeshesGetTangentsThreeAFrameNewestFirst) {
    DetailApp app;
    // Sharing one material keeps the material work to a single change. What is spread over the
    // frames is the meshes.
    const auto trim = app.material();
    std::vector<Handle<mesh::Mesh>> shapes;
    for (int i = 0; i < 10; ++i) {
        shapes.push_back(app.add_mesh());
        app.spawn("NTD_trim", trim, shapes.back());
    }
    // Frame by frame, how many of the first meshes still wait.
    for (const std::size_t waiting : {7U, 4U, 1U, 0U}) {
        app.step();
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            // The newest are served first, so those still waiting are always the lowest indices:
            // with 7 waiting, meshes 0 to 6 have no tangents and 7 to 9 do.
            EXPECT_EQ(app.get(shapes[i]).tangents.empty(), i < waiting)
                << "mesh " << i << " with " << waiting << " waiting";
        }
        ASSERT_EQ(app.detailed().pending_meshes.size(), waiting);
        for (std::size_t i = 0; i < waiting; ++i) {
            // The list keeps spawn order and is used up from its end.
            EXPECT_EQ(app.detailed().pending_meshes[i], shapes[i].id());
        }
    }
}

TEST(SurfaceDetail, MeshesThatCannotTakeTangentsAreDropped) {
    DetailApp app;
    const auto trim = app.material();
    mesh::Mesh no_uv = quad();
    no_uv.uv0.clear();
    mesh::Mesh no_normals = quad();
    no_normals.normals.clear();
    mesh::Mesh has_tangents = quad();
    // Differs from the (1, 0, 0, 1) this quad would be given, so overwriting the existing tangents
    // would show.
    has_tangents.tangents.assign(4, glm::vec4(0, 1, 0, 1));
    mesh::Mesh short_normals = quad();
    // Three normals for four positions: present, but not one per vertex.
    short_normals.normals.pop_back();
    std::vector<Handle<mesh::Mesh>> shapes;
    for (mesh::Mesh* m : {&no_uv, &no_normals, &has_tangents, &short_normals}) {
        shapes.push_back(app.add_mesh(*m));
        app.spawn("NTD_trim", trim, shapes.back());
    }
    app.step();
    // Four meshes need a second frame under the budget of three. Afterwards the list must be
    // empty, so a mesh that cannot be used is dropped and not tried again.
    app.step();
    EXPECT_TRUE(app.detailed().pending_meshes.empty());
    EXPECT_TRUE(app.get(shapes[0]).tangents.empty());
    EXPECT_TRUE(app.get(shapes[1]).tangents.empty());
    EXPECT_EQ(app.get(shapes[2]).tangents, std::vector<glm::vec4>(4, glm::vec4(0, 1, 0, 1)));
    EXPECT_TRUE(app.get(shapes[3]).tangents.empty());
}

TEST(SurfaceDetail, AQuadsTangentRunsAlongUWithTheBitangentsSense) {
    struct Case {
        bool mirrored;
        glm::vec4 tangent;
    };
    // The bitangent is cross(normal, tangent) times w and must follow v, here +y. With tangent +x
    // the cross product is +y, so w is 1. Mirrored, the tangent is -x and the cross product -y, so
    // w has to be -1.
    const Case cases[] = {{false, {1, 0, 0, 1}}, {true, {-1, 0, 0, -1}}};
    for (const Case& c : cases) {
        // A new app for each case, so neither quad meets meshes or materials left from the other.
        DetailApp app;
        const auto shape = app.add_mesh(quad(c.mirrored));
        app.spawn("NTD_brass", app.material(), shape);
        app.step();
        const auto& tangents = app.get(shape).tangents;
        ASSERT_EQ(tangents.size(), 4U);
        for (const glm::vec4& t : tangents) {
            EXPECT_NEAR(t.x, c.tangent.x, 1e-5F) << c.mirrored;
            EXPECT_NEAR(t.y, c.tangent.y, 1e-5F) << c.mirrored;
            EXPECT_NEAR(t.z, c.tangent.z, 1e-5F) << c.mirrored;
            // w is a sign and not a measured length, so it is compared exactly while the direction
            // gets a tolerance.
            EXPECT_EQ(t.w, c.tangent.w) << c.mirrored;
        }
    }
}

}  // namespace
