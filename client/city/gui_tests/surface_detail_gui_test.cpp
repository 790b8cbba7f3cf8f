// Surface detail on a real GL context: a lit "NTD_trim" wall shows its panel seams as darker
// lines where its texture coordinates cross a panel edge; a wall under a name that only looks
// alike stays even.
#include <algorithm>
#include <string>
#include <vector>

#include <engine/render/visibility.hpp>

#include "kovali/city/surface_detail.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace mesh = engine::mesh;
using engine::transform::Transform;

class SurfaceDetailDraw : public render::WorldDrawTest {
  protected:
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        app.add_plugins(kovali::surface_detail::SurfaceDetailPlugin{});
        app.world().resource_mut<render::AmbientLight>().brightness = 0.5F;
        render::DirectionalLight sun;
        sun.direction = glm::normalize(glm::vec3(0.2F, -0.3F, -1.0F));
        sun.illuminance = 2.0F;
        app.world().spawn(sun, Transform{});
        spawn_camera({0, 0, 3.5F}, {0, 0, 0});
    }

    // A 4 x 2 m wall facing the camera whose texture coordinates run from (0.3, 0.15) at its
    // top left to (0.7, 0.35) at its bottom right, so one vertical seam (u = 0.5) runs down its
    // middle and one horizontal seam (v = 0.25) across it.
    void wall(const std::string& material_name) {
        mesh::Mesh m;
        m.positions = {{-2, 1, 0}, {-2, -1, 0}, {2, -1, 0}, {2, 1, 0}};
        m.normals.assign(4, glm::vec3(0, 0, 1));
        m.uv0 = {{0.3F, 0.15F}, {0.3F, 0.35F}, {0.7F, 0.35F}, {0.7F, 0.15F}};
        m.indices = {0, 1, 2, 0, 2, 3};
        mesh::StandardMaterial material;
        material.base_color = glm::vec4(0.7F, 0.7F, 0.7F, 1.0F);
        material.perceptual_roughness = 0.8F;
        app.world().spawn(
            mesh::Mesh3d{app.world().resource_mut<engine::asset::Assets<mesh::Mesh>>().add(m)},
            mesh::MeshMaterial3d{
                app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>().add(
                    material)},
            engine::scene::MaterialName{material_name}, Transform{});
    }

    // The darkest pixel across a seam and the median on the panels either side of it.
    struct Probe {
        int seam = 0;
        int panel = 0;
    };
    Probe vertical_seam(const render::Image& image) {
        std::vector<int> seam;
        std::vector<int> panel;
        for (const float y : {0.3F, 0.5F, 0.7F}) {
            int darkest = 1000;
            for (float x = -0.12F; x <= 0.12F; x += 0.01F)
                darkest = std::min(darkest, render::brightness(at(image, {x, y, 0})));
            seam.push_back(darkest);
            for (const float x : {-1.2F, -0.8F, 0.8F, 1.2F})
                panel.push_back(render::brightness(at(image, {x, y, 0})));
        }
        return {*std::max_element(seam.begin(), seam.end()), median(panel)};
    }
    Probe horizontal_seam(const render::Image& image) {
        std::vector<int> seam;
        std::vector<int> panel;
        for (const float x : {-1.2F, -0.6F, 0.6F, 1.2F}) {
            int darkest = 1000;
            for (float y = -0.12F; y <= 0.12F; y += 0.01F)
                darkest = std::min(darkest, render::brightness(at(image, {x, y, 0})));
            seam.push_back(darkest);
            for (const float y : {-0.5F, 0.5F})
                panel.push_back(render::brightness(at(image, {x, y, 0})));
        }
        return {*std::max_element(seam.begin(), seam.end()), median(panel)};
    }
    static int median(std::vector<int> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
};

TEST_F(SurfaceDetailDraw, ALitTrimWallIsDarkerOnItsSeams) {
    wall("NTD_trim");
    settle();
    const render::Image image = capture();
    const Probe down = vertical_seam(image);
    const Probe across = horizontal_seam(image);
    // Lit panels, and every seam crossing clearly darker than the panels beside it.
    EXPECT_GT(down.panel, 150);
    EXPECT_LT(down.seam * 10, down.panel * 8) << down.seam << " vs " << down.panel;
    EXPECT_LT(across.seam * 10, across.panel * 8) << across.seam << " vs " << across.panel;
    EXPECT_TRUE(errors.empty());
}

TEST_F(SurfaceDetailDraw, AWallUnderALookAlikeNameStaysEven) {
    wall("NTD_trim.001");
    settle();
    const render::Image image = capture();
    const Probe down = vertical_seam(image);
    const Probe across = horizontal_seam(image);
    EXPECT_GT(down.panel, 150);
    EXPECT_GT(down.seam * 10, down.panel * 9) << down.seam << " vs " << down.panel;
    EXPECT_GT(across.seam * 10, across.panel * 9) << across.seam << " vs " << across.panel;
    EXPECT_TRUE(errors.empty());
}

}  // namespace
