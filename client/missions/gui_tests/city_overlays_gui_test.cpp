// The city overlays in a real window: a mission site's beam and terminal post, a courier drone,
// a police drone with its scan beam, a hack link's node and a tether line, each probed for its
// colour over the dark clear colour. The screenshot is left in the working folder as
// city_overlays.png.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/window/window_plugin.hpp>

#include "kovali/missions/city_hack_visuals.hpp"
#include "kovali/missions/mission_visuals.hpp"
#include "kovali/missions/traversal_visuals.hpp"
#include "kovali/world/world_state.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"

namespace {

namespace render = engine::render;
using engine::transform::Transform;
using kovali::screen_capture::Rgb;

constexpr float width = 1280.0F;
constexpr float height = 800.0F;
const glm::vec3 eye{0, 5, 16};
const glm::vec3 look_at{0, 5, 0};

class OverlaysOnScreen : public testing::Test {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        app_.add_plugins(kovali::screen_window::window(app_), engine::input::InputPlugin{},
                         engine::time::TimePlugin{}, engine::asset::AssetPlugin{},
                         engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                         render::RenderPlugin{});

        kovali::WorldState world;

        kovali::MissionState missions;
        world.world_ready = true;
        world.local_player = 1;
        kovali::mission_state::Site site;
        site.mission_id = "rooftop_run";
        site.door = {-8, 0.95F, 0};
        site.terminal = {-5.5F, 0.95F, -1};
        missions.sites.push_back(site);
        world.couriers.push_back({.id = 40, .position = {-2, 6, 0}});
        kovali::PoliceUnit unit;
        unit.hack = kovali::DroneHack{{3, 0, 0}, 1.0F};
        unit.id = 50;
        unit.position = {3, 8, 0};
        world.police.push_back(unit);
        app_.insert_resource(std::move(world));
        app_.insert_resource(std::move(missions));
        app_.add_plugins(kovali::MissionVisualsPlugin{}, kovali::CityHackVisualsPlugin{},
                         kovali::TraversalVisualsPlugin{});

        kovali::Player hacker;
        hacker.id = 2;
        app_.world().spawn(std::move(hacker), Transform::from_xyz(6, 0, 0),
                           kovali::Hacking{{8.5F, 6, 0}, 1.0F});
        kovali::Player tied;
        tied.id = 3;
        app_.world().spawn(std::move(tied), Transform::from_xyz(9.5F, 0, 0),
                           kovali::Tether{{9.5F, 11, 0}});

        render::Camera camera;
        camera.clear = render::ClearColorConfig::Custom;
        camera.clear_color = {0.02F, 0.03F, 0.06F, 1.0F};
        camera_ = camera;
        const glm::mat4 place = glm::inverse(glm::lookAt(eye, look_at, glm::vec3(0, 1, 0)));
        app_.world().spawn(camera, engine::transform::GlobalTransform(place).to_transform());
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(app_.update().has_value());
    }

    glm::vec2 project(glm::vec3 point) const {
        const glm::mat4 projection =
            glm::perspective(camera_.fov_y, width / height, camera_.near_plane, camera_.far_plane);
        const glm::vec4 clip =
            projection * glm::lookAt(eye, look_at, glm::vec3(0, 1, 0)) * glm::vec4(point, 1.0F);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5F + 0.5F) * width, (0.5F - ndc.y * 0.5F) * height};
    }

    // The brightest pixel within `reach` pixels across of where the point lands: thin bars
    // cover only a few.
    Rgb at(const render::Image& image, glm::vec3 point, int reach = 0) const {
        const glm::vec2 p = project(point);
        Rgb best{-1, -1, -1};
        for (int dx = -reach; dx <= reach; ++dx) {
            const float x = std::clamp(p.x + static_cast<float>(dx), 0.0F, width - 1);
            const Rgb c =
                kovali::screen_capture::pixel(image, x, std::clamp(p.y, 0.0F, height - 1));
            if (c.r + c.g + c.b > best.r + best.g + best.b)
                best = c;
        }
        return best;
    }

    engine::app::App app_;
    render::Camera camera_;
};

TEST_F(OverlaysOnScreen, EachOverlayInItsColour) {
    const render::Image shot = kovali::screen_capture::capture(app_, "city_overlays.png");
    ASSERT_EQ(shot.width, 1280U);

    const Rgb clear = at(shot, {0, 1, 0});
    EXPECT_LT(clear.r + clear.g + clear.b, 40) << "the clear colour: " << clear;

    // The glows are bright enough for the tone mapping to pale them: their hues are probed.
    // The translucent pink beam over the door, above its orb: a dim pink over the clear colour.
    const Rgb beam = at(shot, {-8, 10, 0});
    EXPECT_GT(beam.r, clear.r + 30) << beam;
    EXPECT_GT(beam.r, beam.g + 4) << beam;
    EXPECT_GT(beam.b, beam.g + 4) << beam;
    // The door orb through the beam: a bright pale pink.
    const Rgb orb = at(shot, {-8, 3.65F + 0.95F, 0});
    EXPECT_GT(orb.r, 230) << orb;
    EXPECT_GT(orb.r, orb.g + 8) << orb;
    EXPECT_GT(orb.b, orb.g + 6) << orb;
    // The terminal post: a bright pale cyan.
    const Rgb post = at(shot, {-5.5F, 0.65F, -1});
    EXPECT_GT(post.b, 200) << post;
    EXPECT_GT(post.g, post.r + 12) << post;
    EXPECT_GT(post.b, post.r + 12) << post;

    // The courier's parcel under its body: orange.
    const Rgb parcel = at(shot, {-2, 6 - 0.25F * 1.7F, 0});
    EXPECT_GT(parcel.r, 150) << parcel;
    EXPECT_GT(parcel.r, parcel.b + 80) << parcel;
    EXPECT_GT(parcel.g, parcel.b) << parcel;

    // The police drone's scan beam down to its target: red.
    const Rgb scan = at(shot, {3, 3, 0}, 2);
    EXPECT_GT(scan.r, 150) << scan;
    EXPECT_GT(scan.r, scan.g + 60) << scan;
    EXPECT_GT(scan.r, scan.b + 60) << scan;

    // The hack link's node, full grown 1.3 m short of the point: green.
    const glm::vec3 from{6, 0.5F, 0};
    const glm::vec3 point{8.5F, 6, 0};
    const Rgb node = at(shot, point - glm::normalize(point - from) * 1.3F);
    EXPECT_GT(node.g, 150) << node;
    EXPECT_GT(node.g, node.r + 40) << node;
    EXPECT_GT(node.g, node.b + 20) << node;

    // The tether line up from the player: cyan.
    const Rgb tether = at(shot, {9.5F, 6, 0}, 3);
    EXPECT_GT(tether.g, 120) << tether;
    EXPECT_GT(tether.b, tether.r + 40) << tether;
}

}  // namespace
