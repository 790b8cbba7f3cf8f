// Spawned VRM models drawn by the renderer: the default avatar and an MToon copy of it stand in
// front of a camera, and the screenshot shows them where they stand.
#include <thread>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/gl_window.hpp>
#include <engine/render/mesh_conversion.hpp>
#include <engine/render/renderer.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_instance.hpp>
#include <engine/vrm/vrm_plugin.hpp>

#include <kovali/testing/scratch_folder.hpp>

#include "../tests/vrm_files.hpp"

namespace engine::vrm {
namespace {

constexpr int size = 128;

struct Rgb {
    int r, g, b;
};

class VrmRender : public ::testing::Test {
  protected:
    void SetUp() override {
        asset::register_asset_source(app, "user-avatar", scratch.path());
        asset::AssetPlugin assets;
        assets.file_path = testing::default_assets.string();
        app.add_plugins(assets, transform::TransformPlugin{}, mesh::MeshPlugin{},
                        scene::ScenePlugin{}, VrmPlugin{});
        auto opened = render::GlWindow::open(size, size);
        ASSERT_TRUE(opened) << opened.error();
        window.emplace(std::move(*opened));
        auto made = render::Renderer::create(window->get());
        ASSERT_TRUE(made) << made.error();
        renderer.emplace(std::move(*made));
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }
    void settle() {
        auto& server = app.world().resource_mut<asset::AssetServer>();
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 100000 && server.loads_in_flight() > 0; ++i) {
                std::this_thread::yield();
            }
            ASSERT_TRUE(app.update().has_value());
        }
    }
    template <class T>
    const T* get(const asset::Handle<T>& handle) {
        return app.world().resource<asset::Assets<T>>().get(handle);
    }

    render::TextureHandle texture(const std::optional<mesh::TextureRef>& ref, bool srgb) {
        if (!ref) {
            return {};
        }
        const mesh::Image* image = get(ref->image);
        EXPECT_NE(image, nullptr);
        auto uploaded = renderer->add_image(render::to_image_data(*image, ref->sampler, srgb));
        EXPECT_TRUE(uploaded) << uploaded.error();
        return uploaded ? *uploaded : render::TextureHandle{};
    }
    render::MaterialHandle material(const mesh::StandardMaterial& m) {
        render::StandardMaterial out;
        out.base_color = m.base_color;
        out.base_color_texture = texture(m.base_color_texture, true);
        out.metallic = m.metallic;
        out.perceptual_roughness = m.perceptual_roughness;
        out.emissive = m.emissive;
        out.emissive_texture = texture(m.emissive_texture, true);
        out.alpha_mode = static_cast<render::AlphaMode>(m.alpha_mode);
        out.alpha_cutoff = m.alpha_cutoff;
        out.uv_transform = m.uv_transform;
        out.unlit = m.unlit;
        out.double_sided = m.double_sided;
        return renderer->add_material(out);
    }
    // The meshes of the world as draw items, posed by their skins.
    void add_world_meshes(render::Frame& frame) {
        using Meshes =
            ecs::Query<const mesh::Mesh3d&, const mesh::MeshMaterial3d&,
                       const transform::GlobalTransform&, ecs::Maybe<const mesh::SkinnedMesh&>>;
        for (auto [mesh3d, material3d, placed, skin] : Meshes(app.world())) {
            const mesh::Mesh* m = get(mesh3d.mesh);
            const mesh::StandardMaterial* look = get(material3d.material);
            ASSERT_TRUE(m != nullptr && look != nullptr);
            auto data = render::to_mesh_data(*m);
            ASSERT_TRUE(data) << data.error();
            auto uploaded = renderer->add_mesh(*data);
            ASSERT_TRUE(uploaded) << uploaded.error();
            render::DrawItem item(*uploaded, material(*look), placed.matrix());
            if (skin != nullptr) {
                const glm::mat4 to_model = glm::inverse(placed.matrix());
                for (std::size_t j = 0; j < skin->joints.size(); ++j) {
                    const auto* joint =
                        app.world().get<transform::GlobalTransform>(skin->joints[j]);
                    ASSERT_NE(joint, nullptr);
                    item.joints.push_back(to_model * joint->matrix() *
                                          skin->inverse_bind_matrices[j]);
                }
            }
            frame.items.push_back(std::move(item));
        }
    }
    Rgb pixel_at(const render::Image& image, glm::vec3 point, const render::Camera& camera) {
        const glm::mat4 projection =
            glm::perspective(camera.fov_y, 1.0F, camera.near_plane, camera.far_plane);
        const glm::vec4 clip = projection * camera.view * glm::vec4(point, 1.0F);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const auto x = static_cast<std::size_t>((ndc.x * 0.5F + 0.5F) * size);
        const auto y = static_cast<std::size_t>((0.5F - ndc.y * 0.5F) * size);
        const std::size_t at = (y * image.width + x) * 4;
        return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
    }

    ScratchFolder scratch;
    app::App app;
    std::optional<render::GlWindow> window;
    std::optional<render::Renderer> renderer;
};

bool is_clear(Rgb c) {
    return c.r <= 2 && c.g <= 2 && c.b <= 2;
}

TEST_F(VrmRender, SpawnedModelsShowWhereTheyStand) {
    // A copy whose MToon colour is pure green.
    testing::write_file(scratch.path() / "green.vrm",
                        testing::edited(testing::default_avatar(), [](nlohmann::json& doc) {
                            nlohmann::json m = testing::mtoon();
                            m["vectorProperties"]["_Color"] = {0.0, 1.0, 0.0, 1.0};
                            m["vectorProperties"]["_MainTex"] = {0.0, 0.0, 1.0, 1.0};
                            m["vectorProperties"]["_EmissionColor"] = {0.0, 0.0, 0.0, 1.0};
                            m["floatProperties"]["_BlendMode"] = 0;
                            testing::vrm_of(doc)["materialProperties"] = {m};
                        }));
    auto& server = app.world().resource_mut<asset::AssetServer>();
    auto plain = server.load<Vrm>("vrms/default_female.vrm");
    auto green = server.load<Vrm>("user-avatar://green.vrm");
    app.world().spawn(transform::Transform::from_xyz(-0.8F, 0, 0), VrmInstance{plain});
    app.world().spawn(transform::Transform::from_xyz(0.8F, 0, 0), VrmInstance{green});
    settle();
    ASSERT_TRUE(server.is_loaded_with_dependencies(plain.untyped_id()))
        << server.load_error(plain.untyped_id()).value_or("");
    ASSERT_TRUE(server.is_loaded_with_dependencies(green.untyped_id()))
        << server.load_error(green.untyped_id()).value_or("");

    render::Frame frame;
    frame.camera.view = glm::lookAt(glm::vec3(0, 1.0F, 5.0F), glm::vec3(0, 1.0F, 0), {0, 1, 0});
    frame.camera.clear_color = {0, 0, 0, 1};
    frame.camera.tonemapping = render::Tonemapping::None;
    frame.ambient.brightness = 0.4F;
    frame.directional_lights.push_back({});
    frame.directional_lights.back().direction = glm::normalize(glm::vec3(0, -0.5F, -1));
    add_world_meshes(frame);
    // Two bodies of one mesh each.
    ASSERT_EQ(frame.items.size(), 2u);
    renderer->render(frame);
    auto image = renderer->read_pixels();
    ASSERT_TRUE(image) << image.error();

    const Rgb plain_chest = pixel_at(*image, {-0.8F, 1.25F, 0}, frame.camera);
    const Rgb plain_head = pixel_at(*image, {-0.8F, 1.62F, 0}, frame.camera);
    const Rgb green_chest = pixel_at(*image, {0.8F, 1.25F, 0}, frame.camera);
    EXPECT_FALSE(is_clear(plain_chest));
    EXPECT_FALSE(is_clear(plain_head));
    EXPECT_FALSE(is_clear(green_chest));
    // The default avatar's pink skin; the MToon colour tints the other one green.
    EXPECT_GT(plain_chest.r, plain_chest.g);
    EXPECT_GT(green_chest.g, green_chest.r);
    EXPECT_GT(green_chest.g, green_chest.b);
    // Between and beside them, at knee height, and above the heads: nothing.
    EXPECT_TRUE(is_clear(pixel_at(*image, {0, 0.5F, 0}, frame.camera)));
    EXPECT_TRUE(is_clear(pixel_at(*image, {-1.9F, 0.5F, 0}, frame.camera)));
    EXPECT_TRUE(is_clear(pixel_at(*image, {0.8F, 2.1F, 0}, frame.camera)));
}

}  // namespace
}  // namespace engine::vrm
