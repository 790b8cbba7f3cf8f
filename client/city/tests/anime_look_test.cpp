// The anime look's values per camera, the F11 switch and who carries the look from frame to
// frame, on a headless app.
#include "kovali/city/anime_look.hpp"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>

namespace {

namespace ecs = engine::ecs;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using engine::render::Camera;
using engine::transform::GlobalTransform;
using kovali::anime_look::AnimeLook;
using kovali::anime_look::AnimeLookWanted;

constexpr float pi = 3.14159265358979f;

// The identity matrix stands for an unturned camera at the origin, whose own up is world up.
glm::mat4 level() {
    return glm::mat4(1.0f);
}

// look_for takes the picture size, the night amount from 0 at noon to 1 at full night, the field
// of view in radians and the camera's world matrix.
TEST(AnimeLookValues, FollowThePictureTheHourAndTheCamera) {
    const AnimeLook day = kovali::anime_look::look_for({1280, 800}, 0.0f, pi / 4.0f, level());
    EXPECT_EQ(day.ink, glm::vec4(0.16f, 0.12f, 0.30f, 0.5f));
    EXPECT_EQ(day.line, glm::vec4(1.0f, 45.0f, 170.0f, 0.5f));
    // The last two values are derived: 1280 / 800 = 1.6 is the aspect ratio, and pi / 8 is half
    // the field of view of pi / 4.
    EXPECT_EQ(day.tone, glm::vec4(1.14f, 2.0f, 1.6f, std::tan(pi / 8.0f)));
    EXPECT_EQ(day.up, glm::vec4(0, 1, 0, 0));
    // Noon: no glow on the sky.
    EXPECT_EQ(day.sky, glm::vec4(0.0f));
    const AnimeLook night = kovali::anime_look::look_for({1280, 800}, 1.0f, pi / 4.0f, level());
    EXPECT_EQ(night.sky, glm::vec4(0.13f, 0.035f, 0.12f, 0.0f));
    const AnimeLook dusk = kovali::anime_look::look_for({1280, 800}, 0.5f, pi / 4.0f, level());
    // Half a night gives half the glow: 0.13 * 0.5 = 0.065.
    EXPECT_FLOAT_EQ(dusk.sky.x, 0.065f);
    // Lines grow to 2 px only above 1800 px of height.
    EXPECT_EQ(kovali::anime_look::look_for({3200, 1800}, 0, 1, level()).line.x, 1.0f);
    // The threshold is strict: a height of 1800 still gives 1 px and 1801 gives 2.
    EXPECT_EQ(kovali::anime_look::look_for({3200, 1801}, 0, 1, level()).line.x, 2.0f);
}

TEST(AnimeLookValues, UpIsWorldUpInTheCamerasFrameWhateverItsScale) {
    // Pitched 90 degrees down: world up points back out of the screen.
    const glm::mat4 down = glm::scale(glm::rotate(glm::mat4(1), -pi / 2.0f, {1, 0, 0}), {3, 3, 3});
    // The scale of 3 must not leak into the direction. Up has to come out with length 1, not 3 or
    // 1/3.
    const glm::vec4 up = kovali::anime_look::look_for({1280, 800}, 0, 1, down).up;
    EXPECT_NEAR(up.x, 0.0f, 1e-6f);
    EXPECT_NEAR(up.y, 0.0f, 1e-6f);
    EXPECT_NEAR(up.z, 1.0f, 1e-6f);
    EXPECT_EQ(up.w, 0.0f);
    // Turned about the vertical: still straight up.
    const glm::mat4 turned = glm::translate(glm::rotate(glm::mat4(1), 1.0f, {0, 1, 0}), {4, 5, 6});
    const glm::vec4 still = kovali::anime_look::look_for({1280, 800}, 0, 1, turned).up;
    // Up is a direction, so the camera's position of (4, 5, 6) must have no effect on it.
    EXPECT_NEAR(still.y, 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(still)), 1.0f, 1e-6f);
}

TEST(AnimeLookValues, PictureSizeComesFromTheWindowElseIsHd) {
    EXPECT_EQ(kovali::anime_look::picture_size(nullptr), glm::uvec2(1280, 720));
    EXPECT_FLOAT_EQ(
        kovali::anime_look::look_for(kovali::anime_look::picture_size(nullptr), 0, 1, level())
            .tone.z,
        1.7777778f);
    engine::window::Window window;
    window.resolution.physical_width = 640;
    window.resolution.physical_height = 0;
    // A zero height is raised to 1, which keeps the aspect ratio finite: 640 / 1 instead of a
    // division by zero.
    EXPECT_EQ(kovali::anime_look::picture_size(&window), glm::uvec2(640, 1));
}

// An app with the plugin, a keyboard and a clock, the hour at `hour`.
struct LookApp {
    // The default hour is noon, when the sky glow is zero. No window is spawned here, so the
    // picture size is 1280 x 720 unless a test adds one.
    explicit LookApp(float hour = 12.0f) {
        app.insert_resource(ButtonInput<KeyCode>{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(kovali::EnvironmentState{.hour = hour});
        app.add_plugins(kovali::anime_look::AnimeLookPlugin{});
    }
    ecs::World& world() { return app.world(); }
    ecs::Entity camera(const glm::mat4& placed = glm::mat4(1)) {
        return world().spawn(Camera{}, GlobalTransform(placed));
    }
    // Runs one update and then clears the key edges, so a press counts as new for one frame while
    // the key itself stays held until release_f11. ASSERT_TRUE needs a void function and returns
    // from here alone, so the calling test carries on after a failure.
    void frame() {
        ASSERT_TRUE(app.update().has_value());
        world().resource_mut<ButtonInput<KeyCode>>().clear();
    }
    void press_f11() { world().resource_mut<ButtonInput<KeyCode>>().press(KeyCode::F11); }
    void release_f11() { world().resource_mut<ButtonInput<KeyCode>>().release(KeyCode::F11); }
    bool wanted() { return world().resource<AnimeLookWanted>().wanted; }
    engine::app::App app;
};

TEST(AnimeLookApply, EveryCameraButThePortraitCarriesTheLookAfterOneFrame) {
    LookApp look;
    const ecs::Entity main = look.camera();
    const ecs::Entity other = look.camera(glm::rotate(glm::mat4(1), -pi / 2.0f, {1, 0, 0}));
    const ecs::Entity portrait = look.camera();
    // The marker goes on before the first frame, so the system meets this camera as a portrait
    // from the start.
    look.world().insert(portrait, kovali::PortraitCamera{});
    EXPECT_TRUE(look.wanted());
    look.frame();
    ASSERT_NE(look.world().get<AnimeLook>(main), nullptr);
    ASSERT_NE(look.world().get<AnimeLook>(other), nullptr);
    EXPECT_EQ(look.world().get<AnimeLook>(portrait), nullptr);
    // No window: 1280 x 720.
    EXPECT_FLOAT_EQ(look.world().get<AnimeLook>(main)->tone.z, 1280.0f / 720.0f);
    // This camera looks straight down, so its up is +z. The values therefore come from each
    // camera's own GlobalTransform and are not shared.
    EXPECT_NEAR(look.world().get<AnimeLook>(other)->up.z, 1.0f, 1e-6f);
    // A camera spawned later gets it in its first frame.
    const ecs::Entity late = look.camera();
    look.frame();
    EXPECT_NE(look.world().get<AnimeLook>(late), nullptr);
    // The pass reads the values, and only from cameras with the look.
    const auto values = kovali::anime_look::pass_values(look.world(), main);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 5U);
    // Index 2 of the five vectors is the tone. The order matters because the pass receives plain
    // values without names.
    EXPECT_EQ((*values)[2], look.world().get<AnimeLook>(main)->tone);
    EXPECT_FALSE(kovali::anime_look::pass_values(look.world(), portrait));
}

TEST(AnimeLookApply, TheWindowAndTheNightReachTheLook) {
    // Hour 0 is midnight, so the sky must match what look_for gives for a night amount of 1.
    LookApp look(0.0f);
    engine::window::Window window;
    window.resolution.physical_width = 3000;
    window.resolution.physical_height = 1801;
    look.world().spawn(window);
    const ecs::Entity main = look.camera();
    look.frame();
    const AnimeLook* value = look.world().get<AnimeLook>(main);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->line.x, 2.0f);
    EXPECT_FLOAT_EQ(value->tone.z, 3000.0f / 1801.0f);
    EXPECT_EQ(value->sky, glm::vec4(0.13f, 0.035f, 0.12f, 0.0f));
}

// Writing an equal value again would still mark the component as changed, so the system has to
// compare before it writes.
TEST(AnimeLookApply, AnUnchangedCameraIsNotMarkedChanged) {
    LookApp look;
    const ecs::Entity main = look.camera();
    look.frame();
    look.frame();
    // Counts the entities whose AnimeLook was written after the given tick, up to the present one.
    const auto changed = [&](ecs::Tick since) {
        return ecs::Query<ecs::Entity, ecs::Changed<AnimeLook>>(look.world(), since,
                                                                look.world().change_tick())
            .count();
    };
    // Taken after two frames, so the first insertion of the look lies before this tick and is not
    // counted.
    ecs::Tick before = look.world().change_tick();
    look.frame();
    EXPECT_EQ(changed(before), 0U);
    // A turned camera is written again.
    look.world().insert(main, GlobalTransform(glm::rotate(glm::mat4(1), 0.3f, {1, 0, 0})));
    // Taken after the transform is replaced, so the count covers just what the next frame writes.
    before = look.world().change_tick();
    look.frame();
    EXPECT_EQ(changed(before), 1U);
}

TEST(AnimeLookToggle, APressFlipsOnceAHeldKeyNotAgainAndOffRemovesTheLook) {
    LookApp look;
    const ecs::Entity main = look.camera();
    look.frame();
    ASSERT_NE(look.world().get<AnimeLook>(main), nullptr);
    look.press_f11();
    // The flip and the removal of the component must both happen inside this one update.
    look.frame();
    EXPECT_FALSE(look.wanted());
    // Gone within the frame of the press.
    EXPECT_EQ(look.world().get<AnimeLook>(main), nullptr);
    EXPECT_FALSE(kovali::anime_look::pass_values(look.world(), main));
    // Held over later frames: no further flips.
    look.press_f11();
    // The key was not released in between, so pressing it again must not count as a new press.
    look.frame();
    look.frame();
    EXPECT_FALSE(look.wanted());
    look.release_f11();
    // The release gets a frame of its own, after which the next press is a fresh one and flips the
    // look back on.
    look.frame();
    look.press_f11();
    look.frame();
    EXPECT_TRUE(look.wanted());
    EXPECT_NE(look.world().get<AnimeLook>(main), nullptr);
}

TEST(AnimeLookToggle, PostsANoticeForTheChatAtEachFlip) {
    LookApp look;
    // The notice is stamped with the real-time clock, so moving it to 3 s makes the expected stamp
    // 3.0.
    look.world().resource_mut<engine::time::RealTime>().advance_by(std::chrono::seconds(3));
    engine::ecs::MessageCursor cursor;
    // The cursor lives outside the lambda and moves on with each read, so a call returns just the
    // notices posted since the call before.
    const auto notices = [&] {
        std::vector<kovali::ChatNotice> seen;
        for (const kovali::ChatNotice& notice :
             engine::ecs::MessageReader<kovali::ChatNotice>(
                 &look.world().resource<engine::ecs::Messages<kovali::ChatNotice>>(), &cursor)
                 .read())
            seen.push_back(notice);
        return seen;
    };
    look.press_f11();
    look.frame();
    const auto first = notices();
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].text, "Anime look off (F11)");
    EXPECT_DOUBLE_EQ(first[0].at, 3.0);
    look.frame();
    EXPECT_TRUE(notices().empty());  // a held key flips nothing
    look.release_f11();
    look.frame();
    look.press_f11();
    look.frame();
    const auto second = notices();
    // Two frames passed since the last read, one for the release and one for the press. A single
    // notice shows that the release posted none.
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(second[0].text, "Anime look on (F11)");
}

TEST(AnimeLookPlugin, OffersItsPassToTheRenderPlugin) {
    LookApp look;
    const auto& passes = look.world().resource<engine::render::CameraPasses>().passes;
    ASSERT_EQ(passes.size(), 1U);
    EXPECT_EQ(passes[0].name, "anime_look");
    // The pass is handed over as shader source, and this function signature has to appear in it
    // word for word.
    EXPECT_NE(passes[0].fragment_glsl.find("vec4 pass_color(vec2 uv)"), std::string::npos);
    EXPECT_FALSE(passes[0].reads_normals);
}

}  // namespace
