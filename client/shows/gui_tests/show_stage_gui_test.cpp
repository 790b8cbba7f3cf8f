// The show stage drawn on a real GL context: a test game with one prop of every shape shows
// each of them where it stands, and a blast's flash lights the floor around it without washing
// out the picture.
#include <algorithm>
#include <cstdlib>

#include <glm/gtc/quaternion.hpp>

#include <engine/render/light_units.hpp>
#include <engine/time/time.hpp>

#include "kovali/shows/show_visuals.hpp"
#include "support/props_game.hpp"
#include "support/screen_capture.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace shape = kovali_gameplay::shape;
using show_test::Row;

// The city's exposure at night, when its streets are lit by lamps alone: where a flash shows
// most.
constexpr float night_ev100 = 2.8F;

class ShowStageDraw : public render::WorldDrawTest {
  protected:
    void add_plugins_before_render() override {
        app.insert_resource(engine::time::Time{});
        support::insert_mirrored(app, show_test::ready_world());
        app.insert_resource(show_test::props_rules());
        app.add_plugins(kovali::ShowVisualsPlugin{});
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        app.world().resource_mut<render::AmbientLight>().brightness = 0.0F;
    }
    void show(std::vector<Row> rows, std::vector<kovali_gameplay::Fx> fx = {},
              std::int32_t phase = 3) {
        auto view = show_test::props_view(std::move(rows), 1000);
        view.fx = std::move(fx);
        show_test::show_round(app.world().resource_mut<kovali::ArcadeState>(), std::move(view),
                              phase, "round-1", show_test::props_id);
    }
    void hide() { app.world().resource_mut<kovali::ArcadeState>().round.phase = 0; }
    void save(const render::Image& image, const char* name) {
        const char* folder = std::getenv("KOVALI_TEST_SCREENSHOTS");
        const std::string path = std::string(folder ? folder : ".") + "/" + name;
        EXPECT_TRUE(render::save_image(path, image));
    }
    // Mean of the 3 x 3 pixels around where a point lands.
    int near_brightness(const render::Image& image, glm::vec3 point) {
        const glm::uvec2 p = project(views.front(), point);
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const std::size_t x = std::clamp<std::size_t>(p.x + dx, 0, width - 1);
                const std::size_t y = std::clamp<std::size_t>(p.y + dy, 0, height - 1);
                const std::size_t i = (y * width + x) * 4;
                sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
            }
        }
        return sum / 9;
    }
};

struct Placed {
    Row row;
    glm::vec3 probe;  // a point on the drawn shape, relative to the prop's centre
};

TEST_F(ShowStageDraw, EveryShapeShowsWhereItStands) {
    spawn_camera({0, 14, 13}, {0, 0, 0});
    render::DirectionalLight sun;
    sun.illuminance = 3.0F;
    app.world().spawn(sun, engine::transform::Transform::from_rotation(glm::quatLookAtRH(
                               glm::normalize(glm::vec3(0.3F, -1, -0.4F)), glm::vec3(0, 0, 1))));
    // Six columns of three rows, 4 m apart, in the camera's view.
    std::vector<Placed> placed;
    for (std::uint8_t s = 0; s <= 16; ++s) {
        const glm::vec3 at{-10.0F + 4.0F * static_cast<float>(s % 6), 1.0F,
                           -4.0F + 4.0F * static_cast<float>(s / 6)};
        Row row;
        row.id = 100 + s;
        row.shape = s;
        row.at = {at.x, at.y, at.z};
        row.half = {1.2F, 0.8F, 1.2F};
        row.to = {at.x + 1.5F, at.y + 1.0F, at.z};
        row.color = 0x30c0ff;
        row.emissive = 2.0F;
        row.fill = 0.6F;
        glm::vec3 probe{0.0F};
        switch (s) {
            case shape::ring:
            case shape::disc:
                probe = {1.2F, 0.0F, 0.0F};  // on the rim
                break;
            case shape::hoop:
                probe = {1.1F, 0.0F, 0.0F};  // stands upright, yaw 0: the ring's side
                break;
            case shape::beam:
                probe = {0.75F, 0.5F, 0.0F};  // its middle
                break;
            case shape::flag:
                probe = {0.5F, 2.0F * 0.8F - 0.42F, 0.0F};  // the cloth
                break;
            case shape::streak:
                probe = {-0.42F, 0.0F, -0.12F};  // the left bar
                break;
            case shape::drone:
                probe = {0.0F, 0.0F, 0.96F};  // the eye, facing the camera
                break;
            default:
                break;
        }
        placed.push_back({row, probe});
    }
    std::vector<Row> rows;
    for (const Placed& p : placed)
        rows.push_back(p.row);

    hide();
    settle();
    const render::Image empty = capture();
    show(rows);
    settle();
    const render::Image drawn = capture();
    save(drawn, "show_stage_shapes.png");
    const auto& stage = app.world().resource<kovali::ShowStage>();
    ASSERT_TRUE(stage.replica);
    EXPECT_GE(stage.parts.size(), 17U);
    for (const Placed& p : placed) {
        const glm::vec3 at = glm::vec3(p.row.at.x, p.row.at.y, p.row.at.z) + p.probe;
        EXPECT_GT(near_brightness(drawn, at), near_brightness(empty, at) + 40)
            << "shape " << int(p.row.shape);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShowStageDraw, ABlastLightsTheFloorAroundItWithoutWashingOutTheFrame) {
    const auto camera = spawn_camera({0, 12, 12}, {0, 0, 0});
    app.world().insert(camera, render::Exposure{night_ev100});
    app.world().get_mut<render::Camera>(camera)->tonemapping = render::Tonemapping::AcesFitted;
    // A dark floor 30 m wide whose top is at 0; the blast goes off 2 m left of the middle.
    const std::vector<Row> floor{{.id = 1,
                                  .shape = shape::box,
                                  .at = {0, -0.5F, 0},
                                  .half = {15, 0.5F, 15},
                                  .color = 0x404850,
                                  .emissive = 0.0F,
                                  .solid = true}};
    show(floor);
    settle();
    const render::Image before = capture();
    show(floor, {{1000, kovali_gameplay::FxKind::blast, {-2, 0, 0}, 3.0F, 0xffa040}});
    const render::Image lit = capture();
    save(lit, "show_stage_blast.png");
    const glm::vec3 beside{-2, 0, 2};  // 2 m from the blast, away from its debris
    const glm::vec3 far{9, 0, -6};     // 12.6 m from the light
    EXPECT_GT(near_brightness(lit, beside), near_brightness(before, beside) + 60);
    EXPECT_LT(near_brightness(lit, far) - near_brightness(before, far),
              near_brightness(lit, beside) - near_brightness(before, beside));
    std::size_t white = 0;
    for (std::size_t i = 0; i < lit.rgba.size(); i += 4)
        white += lit.rgba[i] > 250 && lit.rgba[i + 1] > 250 && lit.rgba[i + 2] > 250 ? 1 : 0;
    EXPECT_LT(white, lit.rgba.size() / 4 / 10) << "under a tenth of the frame is white";
    EXPECT_EQ(engine::ecs::Query<const kovali::show_visuals::Flash&>(app.world()).count(), 1U);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
