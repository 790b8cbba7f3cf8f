// The facade material on a real GL context: a tall cube at midnight shows warm lit windows well
// above its wall, none at noon; a small cube stays plain; a low one has no lit sign band.
#include <algorithm>
#include <vector>

#include <engine/mesh/shapes.hpp>
#include <engine/render/visibility.hpp>

#include "kovali/city/facade.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace mesh = engine::mesh;
using engine::transform::Transform;

class FacadeDraw : public render::WorldDrawTest {
  protected:
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        // Moonlight: the facade's own light carries the picture.
        app.world().resource_mut<render::AmbientLight>().brightness = 0.05F;
    }

    void daylight() {
        app.world().resource_mut<render::AmbientLight>().brightness = 0.5F;
        render::DirectionalLight sun;
        sun.direction = glm::normalize(glm::vec3(-0.3F, -1.0F, -0.6F));
        sun.illuminance = 2.0F;
        app.world().spawn(sun, Transform{});
    }

    // A unit cube scaled to `size`, standing on the ground at `x`, in the facade of `hour`.
    void cube(glm::vec3 size, float hour, float x = 0.0F) {
        auto& materials = app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
        auto material = materials.add(kovali::facade::facade_material(
            {0.62F, 0.6F, 0.58F}, kovali::facade::facade_at(hour, false)));
        app.world().spawn(
            mesh::Mesh3d{app.world().resource_mut<engine::asset::Assets<mesh::Mesh>>().add(
                mesh::shapes::cuboid(glm::vec3(0.5F)))},
            mesh::MeshMaterial3d{material},
            Transform::from_xyz(x, size.y / 2.0F, 0.0F).with_scale(size));
    }

    // Pixels of the wall facing +z between heights and across, split by warm and bright.
    struct Probe {
        int median = 0;
        int warm_lit = 0;
        int pixels = 0;
        int brightest = 0;
    };
    Probe probe(const render::Image& image, float x, glm::vec3 size, float low, float high,
                float inset = 2.0F) {
        const glm::uvec2 a = project(views.front(), {x - size.x / 2 + inset, high, size.z / 2});
        const glm::uvec2 b = project(views.front(), {x + size.x / 2 - inset, low, size.z / 2});
        std::vector<int> levels;
        std::vector<render::Color8> colours;
        for (std::uint32_t y = a.y; y < b.y; ++y) {
            for (std::uint32_t x = a.x; x < b.x; ++x) {
                const std::size_t i = (std::size_t{y} * image.width + x) * 4;
                const render::Color8 c{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
                colours.push_back(c);
                levels.push_back(render::brightness(c));
            }
        }
        Probe out;
        out.pixels = static_cast<int>(levels.size());
        if (levels.empty())
            return out;
        std::vector<int> sorted = levels;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        out.median = sorted[sorted.size() / 2];
        out.brightest = *std::max_element(levels.begin(), levels.end());
        for (const render::Color8& c : colours) {
            if (render::brightness(c) > out.median + 90 && c.r > c.b + 30)
                ++out.warm_lit;
        }
        return out;
    }
};

TEST_F(FacadeDraw, ATallCubeShowsWarmLitWindowsAtMidnightAndNoneAtNoon) {
    const glm::vec3 size{20, 40, 20};
    spawn_camera({0, 14, 50}, {0, 14, 10});
    cube(size, 0.0F);
    settle();
    // Above the shop zone and below any media wall, away from the corners.
    const Probe night = probe(capture(), 0.0F, size, 6.0F, 20.0F);
    ASSERT_GT(night.pixels, 1000);
    EXPECT_GT(night.warm_lit, night.pixels / 50) << "median " << night.median;
    EXPECT_GT(night.brightest, night.median + 150);

    auto& materials = app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    const kovali::facade::Facade noon = kovali::facade::facade_at(12.0F, false);
    std::vector<engine::asset::AssetId<mesh::StandardMaterial>> ids;
    materials.for_each([&](auto id, const mesh::StandardMaterial&) { ids.push_back(id); });
    for (auto id : ids)
        materials.get_mut(id)->extension_values = {noon.glow, noon.look};
    daylight();
    const Probe day = probe(capture(), 0.0F, size, 6.0F, 20.0F);
    EXPECT_LT(day.warm_lit, day.pixels / 500) << "median " << day.median;
    EXPECT_TRUE(errors.empty());
}

TEST_F(FacadeDraw, ASmallCubeShowsNoWindowsAndALowOneNoSignBand) {
    spawn_camera({0, 2.5F, 9}, {0, 2.0F, 0});
    cube({2, 2, 2}, 0.0F, -2.6F);
    cube({6, 4, 6}, 0.0F, 3.2F);
    settle();
    const render::Image image = capture();
    // Plain cladding: nothing on the small wall shines above it.
    const glm::vec3 small{2, 2, 2};
    const Probe plain = probe(image, -2.6F, small, 0.2F, 1.8F, 0.2F);
    ASSERT_GT(plain.pixels, 100);
    EXPECT_LT(plain.brightest, plain.median + 90);
    EXPECT_EQ(plain.warm_lit, 0);
    // The low cube: where a shop's sign band would be lit (3.3 m up) the wall stays unlit.
    const glm::vec3 low{6, 4, 6};
    const Probe band = probe(image, 3.2F, low, 3.35F, 3.75F, 0.5F);
    ASSERT_GT(band.pixels, 20);
    EXPECT_LT(band.brightest, band.median + 90);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
