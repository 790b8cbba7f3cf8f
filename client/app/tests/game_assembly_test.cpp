/*
 * Builds the client application without a window and checks that its resources, plugins and
 * systems stand where the frame needs them. Most tests go through assemble and then take one of
 * two paths: they call build and read the order of a schedule, or they call update to run whole
 * frames and examine the printed lines and the resources. Systems are looked up by their
 * registered names, so a renamed system fails these tests even if it behaves as before. The
 * start-up tests use StartupRun, which also collects render errors. Each test makes its own app,
 * so no state passes from one to the next through the world.
 */
#include "kovali/app/game.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/light_clustering.hpp>
#include <engine/render/mesh_allocator.hpp>
#include <engine/render/render_error.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_plugin.hpp>

#include "client_core/prediction.hpp"
#include "kovali/air_taxi/air_taxi.hpp"
#include "kovali/app/render_startup.hpp"
#include "kovali/app/setup.hpp"
#include "kovali/app/smoke.hpp"
#include "kovali/avatars/avatar_plugin.hpp"
#include "kovali/chat/chat_plugin.hpp"
#include "kovali/city/anime_look.hpp"
#include "kovali/city/city_mips.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/city_streaming_plugin.hpp"
#include "kovali/city/city_visuals.hpp"
#include "kovali/city/facade.hpp"
#include "kovali/city/foliage_reshape.hpp"
#include "kovali/city/surface_detail.hpp"
#include "kovali/city/vegetation_visuals.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/companion/muse.hpp"
#include "kovali/companion/muse_plugin.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/companion/npc_plugin.hpp"
#include "kovali/companion/pcm_stream.hpp"
#include "kovali/controls/camera.hpp"
#include "kovali/controls/controls.hpp"
#include "kovali/controls/controls_plugin.hpp"
#include "kovali/controls/mouse_look.hpp"
#include "kovali/environment/sky.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/environment/world_environment.hpp"
#include "kovali/games/city_games.hpp"
#include "kovali/homes/homes_panel.hpp"
#include "kovali/hud/city_map.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/game_hud.hpp"
#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/hud/status_line.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/missions/city_hack_visuals.hpp"
#include "kovali/missions/jobs.hpp"
#include "kovali/missions/mission_markers.hpp"
#include "kovali/missions/mission_visuals.hpp"
#include "kovali/missions/traversal_visuals.hpp"
#include "kovali/motion/world_interpolate.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/shows/arena_visuals.hpp"
#include "kovali/shows/game_narration.hpp"
#include "kovali/shows/show_visuals.hpp"
#include "kovali/shows/street_fight_visuals.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/vehicles/vehicles_plugin.hpp"
#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/portable_mesh_buffers.hpp"
#include "kovali/world/world_receive.hpp"

namespace {

namespace app = engine::app;

// Start-up output without the narration's start-up line, which counts the voice manifests.
std::string without_announcer(std::string out) {
    // The line counts only at the very start of the output or right after a newline, so the same
    // word in the middle of another line is left alone. Output without such a line comes back
    // unchanged.
    const std::size_t at = out.starts_with("ANNOUNCER_READY ") ? 0 : out.find("\nANNOUNCER_READY ");
    if (at != std::string::npos) {
        // Steps over the newline that the search matched, so that the line before keeps its end.
        // For "A\nANNOUNCER_READY 3\nB\n", at is 1 and line is 2; the next newline is at 19, so 18
        // characters go and "A\nB\n" remains.
        const std::size_t line = at == 0 ? 0 : at + 1;
        out.erase(line, out.find('\n', line) + 1 - line);
    }
    return out;
}

kovali::Config smoke_config(double seconds) {
    // Goes through the real command-line parser, so the option's name and number format are tested
    // too. A value of 20 is passed as "20.000000".
    const std::vector<std::string> args{"--smoke-test-seconds", std::to_string(seconds)};
    auto config = kovali::Config::parse(args);
    EXPECT_TRUE(config);
    // A failed parse has already been recorded by the expectation above. The default config only
    // lets the calling test run on without reading an empty result.
    return config ? std::move(*config) : kovali::Config{};
}

// The application without the engine's window and asset plugins: resources and the systems of
// the assembly, on a clock the test owns.
void assemble(app::App& app, kovali::Config config) {
    // The three assembly steps keep this order: resources first, then the plugins that use them,
    // then the app's own systems. The empty arguments mean that a test which needs faces or a
    // radio connection has to call insert_resources itself.
    kovali::game::insert_resources(app, std::move(config), std::nullopt, {}, {});
    // What the render plugin inserts before the feature plugins.
    app.insert_resource(engine::render::MeshAllocatorSettings{});
    kovali::game::add_feature_plugins(app);
    kovali::game::add_systems(app);
    app.insert_resource(engine::time::RealTime{});
    app.add_message<app::AppExit>();
}

TEST(GameAssembly, ResourcesCarryTheWholeConfig) {
    app::App app;
    auto config = smoke_config(20);
    // The name is set after parsing, while the seconds come from the command line. Finding both in
    // Settings shows that the whole config was carried over and not only the parsed option.
    config.name = "Ada";
    assemble(app, config);
    const auto& settings = app.world().resource<kovali::Settings>();
    EXPECT_EQ(settings.config.name, "Ada");
    EXPECT_EQ(settings.config.smoke_test_seconds, 20.0);
    const auto& smoke = app.world().resource<kovali::Smoke>();
    EXPECT_FALSE(smoke.finished);
    EXPECT_EQ(smoke.screenshot_outcome, kovali::ScreenshotOutcome::Pending);
    EXPECT_TRUE(app.world().contains_resource<kovali::avatar::Library>());
}

TEST(GameAssembly, FacesAndSpeechStreamsJoinTheApp) {
    app::App app;
    std::vector<kovali::muse::FaceSpec> faces(2);
    // Only the second of the two faces gets a head, so reading "Head" back at index 1 checks the
    // order of the list as well as its content.
    faces[1].head = "Head";
    // Called directly, because assemble passes an empty faces argument.
    kovali::game::insert_resources(app, smoke_config(20), std::nullopt, {}, {std::move(faces)});
    const auto& inserted = app.world().resource<kovali::muse::Faces>().specs;
    ASSERT_EQ(inserted.size(), 2U);
    EXPECT_EQ(inserted[1].head, "Head");

    app.insert_resource(engine::audio::AudioOutput::manual(48'000));
    app.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                    engine::audio::AudioPlugin{});
    // Runs after the asset and audio plugins are in place, since the stream type is registered
    // with the engine's asset storage that the check below looks for.
    kovali::game::register_audio_sources(app);
    EXPECT_TRUE(
        app.world().contains_resource<engine::asset::Assets<kovali::pcm_stream::PcmStream>>());
}

TEST(GameAssembly, FeaturePluginsServeVrmModelsOnTheEngineAssets) {
    // The first app has none of the engine's asset plugins, and the feature plugins must still add
    // the VRM plugin to it. The second app gets the asset, transform, mesh and scene plugins
    // before assemble, and only there is the storage for VRM models expected.
    app::App bare;
    assemble(bare, smoke_config(20));
    EXPECT_TRUE(bare.is_plugin_added<engine::vrm::VrmPlugin>());

    app::App app;
    app.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                    engine::mesh::MeshPlugin{}, engine::scene::ScenePlugin{});
    assemble(app, smoke_config(20));
    EXPECT_TRUE(app.world().contains_resource<engine::asset::Assets<engine::vrm::Vrm>>());
    EXPECT_TRUE(app.build());
}

TEST(GameAssembly, SmokeRunsLastInTheUpdateChain) {
    app::App app;
    assemble(app, smoke_config(20));
    // The order is read after build has succeeded. The same holds in the other tests that look at
    // a schedule.
    ASSERT_TRUE(app.build());
    const auto order = app.schedule(app::Update).order();
    ASSERT_FALSE(order.empty());
    // With the smoke system at the end, its summary can report what the other Update systems did
    // in the same frame.
    EXPECT_EQ(order.back(), "kovali::smoke::smoke");
    // The chunks around the moved local player are kept right after the environment update,
    // and the city streams right after them.
    const auto environment = std::ranges::find(order, "kovali::world::update_environment");
    ASSERT_NE(environment, order.end());
    // Keeps the two steps below inside the list. A distance of 3 to the end is the smallest that
    // passes, and then environment + 2 is the last system.
    ASSERT_GT(order.end() - environment, 2);
    EXPECT_EQ(*(environment + 1), "world_chunks::update");
    EXPECT_EQ(*(environment + 2), "city_stream::update");
    EXPECT_TRUE(app.world().contains_resource<world_chunks::WorldChunks>());
    // The frame's network events are applied before Update.
    const auto pre = app.schedule(app::PreUpdate).order();
    EXPECT_NE(std::ranges::find(pre, "kovali::world::receive"), pre.end());
}

// The HUD's show/hide choice and the HUD join the app with the services they read, and the
// panel rule runs once per frame after Update.
TEST(GameAssembly, TheHudAndItsServicesJoinTheApp) {
    app::App app;
    // Made by the test and not by assemble, which passes no radio connection. The file name
    // checked below shows that the connection with its preference path reached the world.
    auto radio = kovali::RadioConnection::make("https://city.example", std::nullopt);
    kovali::game::insert_resources(app, smoke_config(20), std::nullopt, {}, {}, radio);
    EXPECT_EQ(app.world().resource<kovali::RadioConnection>().preference_path.filename(),
              "radio-preferences.json");
    for (bool present : {app.world().contains_resource<kovali::Navigation>(),
                         app.world().contains_resource<kovali::NpcUi>(),
                         app.world().contains_resource<kovali::Muse>(),
                         app.world().contains_resource<kovali::Vehicles>()})
        EXPECT_TRUE(present);
    // The same place as in assemble: after the resources and before the feature plugins. The clock
    // and the exit message are left out here, because this test builds the app but never runs a
    // frame.
    app.insert_resource(engine::render::MeshAllocatorSettings{});
    kovali::game::add_feature_plugins(app);
    kovali::game::add_systems(app);
    // The panel rule's own resource comes with its plugin, every panel closed.
    EXPECT_TRUE(app.is_plugin_added<kovali::PanelFocusPlugin>());
    ASSERT_TRUE(app.world().contains_resource<kovali::PanelFocus>());
    EXPECT_EQ(app.world().resource<kovali::PanelFocus>(), kovali::PanelFocus{});
    EXPECT_TRUE(app.is_plugin_added<kovali::hud_visibility::HudVisibilityPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::game_hud::GameHudPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::city_textures::CityTextureMipPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::city_visuals::CityVisualsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::vegetation_visuals::VegetationVisualsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::anime_look::AnimeLookPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::foliage::FoliagePlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::surface_detail::SurfaceDetailPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::CityGamesPlugin>());
    EXPECT_TRUE(app.world().contains_resource<kovali::GamesUi>());
    EXPECT_TRUE(app.is_plugin_added<kovali::JobsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::weapons::WeaponsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::vitals_hud::VitalsHudPlugin>());
    EXPECT_TRUE(app.world().contains_resource<kovali::weapons::Armed>());
    EXPECT_TRUE(app.world().contains_resource<kovali::vitals_hud::Vitals>());
    EXPECT_TRUE(app.is_plugin_added<kovali::MissionVisualsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::ShowVisualsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::ArenaVisualsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::StreetFightVisualsPlugin>());
    EXPECT_TRUE(app.world().contains_resource<kovali::FightOffer>());
    EXPECT_TRUE(app.world().contains_resource<kovali::ShowStage>());
    EXPECT_TRUE(app.is_plugin_added<kovali::TraversalVisualsPlugin>());
    EXPECT_TRUE(app.is_plugin_added<kovali::CityHackVisualsPlugin>());
    EXPECT_TRUE(app.world().contains_resource<kovali::HackOffer>());
    EXPECT_TRUE(app.world().contains_resource<kovali::mission_visuals::Markers>());
    EXPECT_TRUE(app.world().contains_resource<kovali::JobsUi>());
    EXPECT_TRUE(app.world().contains_resource<kovali::HudState>());
    EXPECT_TRUE(app.world().resource<kovali::hud_visibility::Preference>().shown);
    ASSERT_TRUE(app.build());
    const auto post = app.schedule(app::PostUpdate).order();
    EXPECT_NE(std::ranges::find(post, "kovali::exclusive_panels"), post.end());
    EXPECT_NE(std::ranges::find(post, "city_textures::build_city_mips"), post.end());
    const auto update = app.schedule(app::Update).order();
    const auto keys = std::ranges::find(update, "kovali::game_hud::keys");
    const auto phone = std::ranges::find(update, "kovali::game_hud::phone");
    const auto visibility = std::ranges::find(update, "kovali::game_hud::visibility");
    // Checking this one position against the end covers all three. A missing system would stand at
    // the end, so the two comparisons below can hold only if keys and phone were found as well.
    ASSERT_NE(visibility, update.end());
    EXPECT_LT(keys, phone);
    EXPECT_LT(phone, visibility);
    EXPECT_NE(std::ranges::find(update, "kovali::arcade::controls"), update.end());
}

TEST(GameAssembly, ZeroSecondSmokeRunWithoutAWorldEndsWithOneOnce) {
    app::App app;
    // Zero seconds are already over in the first frame, so start-up, the summary and the request
    // to exit all fall into one update.
    assemble(app, smoke_config(0));
    // Capturing starts before the first update because that update also prints the start-up lines,
    // and the check below compares the output from its very first character.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(app.update());
    // The narration's line is taken out because its count depends on the voice manifests, and it
    // would stand in the way of comparing the beginning of the output.
    const std::string out = without_announcer(testing::internal::GetCapturedStdout());
    // The default assets' car catalogue is announced at start-up, before the summary.
    EXPECT_TRUE(
        out.starts_with("VEHICLE_LIBRARY variants=2\n"
                        "SMOKE_SUMMARY connected=false snapshots=0 "))
        << out;
    // The newline at the front of the pattern makes the match start a line of its own, and the one
    // at its end makes sure nothing follows the last field.
    EXPECT_NE(out.find("\nSCREENSHOT_SMOKE requested=false saved=false timed_out=false\n"),
              std::string::npos);
    // Printed once: the second frame adds nothing.
    EXPECT_EQ(out.find("SMOKE_SUMMARY"), out.rfind("SMOKE_SUMMARY"));
    // The run never connected, as connected=false in the summary shows, so it asks for exit code 1
    // even though it finished.
    EXPECT_EQ(app.should_exit(), app::AppExit::error(1));
    EXPECT_TRUE(app.world().resource<kovali::Smoke>().finished);
}

TEST(GameAssembly, TheSummaryReadsTheCityStreamAtTheEnd) {
    app::App app;
    assemble(app, smoke_config(0));
    // Filled in by hand between assembly and the first frame. The five values all differ, so two
    // swapped fields in the printed line would show. The summary must read them at the end of that
    // frame, after the city stream's own update has run.
    auto& stats = app.world().resource_mut<city_stream::CityStream>().stats;
    stats.buildings = 12;
    stats.loads = 3;
    stats.ready = 40;
    stats.planned = 52;
    stats.failed = 2;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(app.update());
    // The narration's line may stay in, because the test searches for the summary anywhere in the
    // output and does not compare its beginning.
    const std::string out = testing::internal::GetCapturedStdout();
    // Ready and planned are printed as one pair, so 40 and 52 become "ready=40/52". The fields
    // that the test did not set must still be 0.
    EXPECT_NE(out.find("\nCITY_STREAM_SUMMARY buildings=12 props=0 roads=0 details=0 proxies=0 "
                       "building_proxies=0 loads=3 lights=0 ready=40/52 pending_proxies=0 "
                       "retiring=0 failed=2 "),
              std::string::npos)
        << out;
    EXPECT_TRUE(app.world().contains_resource<prediction::LocalPrediction>());
}

}  // namespace

namespace {

// Takes any option list, unlike smoke_config. An empty list gives the config of a plain start,
// which the tests use as the case to compare with.
kovali::Config config_of(std::vector<std::string> args) {
    auto config = kovali::Config::parse(args);
    EXPECT_TRUE(config);
    return config ? std::move(*config) : kovali::Config{};
}

// The start-up chain with a render-error callback that records instead of ending the process.
struct StartupRun {
    // The world stays readable after the run, so a test can look at the resources that start-up
    // changed.
    app::App app;
    // Filled by the handler in the order in which the errors arrive. It stays empty if start-up
    // reports none.
    std::vector<engine::render::RenderError> errors;
    std::string out;

    StartupRun(std::vector<std::string> args, bool renderer) {
        assemble(app, config_of(std::move(args)));
        // The callback keeps a pointer to this object, so a StartupRun must not be copied or moved
        // while its app can still report errors. The tests construct it in place as a local
        // variable. It goes in after assemble and before the first update, because start-up is
        // where the simulated error is raised.
        app.insert_resource(engine::render::RenderErrorHandler{
            [this](const engine::render::RenderError& e) { errors.push_back(e); }});
        // This resource alone stands for a renderer. Without it the start-up systems behave as in
        // a headless run, which is what the third case of the clustering test needs.
        if (renderer)
            app.insert_resource(engine::render::LightClustering{});
        testing::internal::CaptureStdout();
        // The first update runs start-up. The second shows that nothing from it is repeated: a
        // simulated error must still be there just once, and the output must not grow.
        EXPECT_TRUE(app.update());
        EXPECT_TRUE(app.update());
        // With the narration's line gone, what remains is the same on every run, so the tests can
        // compare the whole text and not just search in it.
        out = without_announcer(testing::internal::GetCapturedStdout());
    }
};

TEST(Startup, SimulatedRendererFailureReachesTheCallback) {
    StartupRun run({"--test-render-error", "validation"}, true);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].kind, engine::render::RenderErrorKind::Validation);
    EXPECT_EQ(run.errors[0].message,
              "Diagnostic test: simulated renderer failure; no GPU exhaustion was forced.");
    // The same start without the option. It shows that the error above came from the option and
    // not from assembling the app with a renderer.
    StartupRun quiet({}, true);
    EXPECT_TRUE(quiet.errors.empty());
}

TEST(Startup, CpuLightClusteringOverride) {
    StartupRun cpu({"--cpu-light-clustering"}, true);
    // The flag must be false here and true in the run without the option below, so the two cases
    // together show that the option is what turns it off.
    EXPECT_FALSE(cpu.app.world().resource<engine::render::LightClustering>().gpu_clustering);
    // The start-up chain's last systems announce the default assets' car catalogue.
    EXPECT_EQ(cpu.out,
              "RENDER_LIGHT_CLUSTERING cpu (diagnostic override)\nVEHICLE_LIBRARY variants=2\n");

    StartupRun gpu({}, true);
    EXPECT_TRUE(gpu.app.world().resource<engine::render::LightClustering>().gpu_clustering);
    EXPECT_EQ(gpu.out, "VEHICLE_LIBRARY variants=2\n");

    // Without a renderer the option has no effect.
    StartupRun headless({"--cpu-light-clustering"}, false);
    // Neither the clustering line nor any other trace of the option appears, so the message is
    // tied to the renderer's resource and not to the option alone.
    EXPECT_EQ(headless.out, "VEHICLE_LIBRARY variants=2\n");
}

// GoogleTest runs suites whose names end in DeathTest before the others, so this child starts
// before other tests in the program have created threads.
TEST(StartupDeathTest, RendererErrorCallbackEndsTheProcessWithSeventy) {
    auto handler = kovali::crash_handling::render_error_handler();
    // The callback is called directly, without an app. StartupRun replaces this handler with a
    // recording one because the real one ends the process and would take the test with it.
    EXPECT_EXIT(handler.callback({engine::render::RenderErrorKind::DeviceLost, "lost"}),
                testing::ExitedWithCode(70), "KOVALI_FATAL_RENDER_ERROR GPU_DEVICE_LOST");
}

}  // namespace

namespace {

// The input resources the engine's input plugin keeps, and the frame clock.
void add_input(app::App& app) {
    // These resources start out empty: no key or button is held and the mouse has not moved.
    // Whatever the controls do in a test that uses them therefore comes from the state of the
    // world and not from input. They must be in place before the first update.
    app.insert_resource(engine::input::ButtonInput<engine::input::KeyCode>{});
    app.insert_resource(engine::input::ButtonInput<engine::input::MouseButton>{});
    app.insert_resource(engine::input::AccumulatedMouseMotion{});
    app.insert_resource(engine::input::AccumulatedMouseScroll{});
    app.insert_resource(engine::time::Time{});
}

TEST(GameAssembly, TheControlsSayWhyThePlayerCannotMoveBeforeTheWorldIsReady) {
    app::App app;
    assemble(app, smoke_config(20));
    add_input(app);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(app.update());
    // The reason stays the same in the second frame, so it must not be printed again. The
    // comparison of the first and last match below checks this.
    ASSERT_TRUE(app.update());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("INPUT_STATE reason=Disconnected — F5 to reconnect server_tick=0 "
                       "game_phase=0\n"),
              std::string::npos)
        << out;
    // The first and the last match are at the same place only if the line occurs once.
    EXPECT_EQ(out.find("INPUT_STATE"), out.rfind("INPUT_STATE"));
    const auto hints =
        engine::ecs::Query<const engine::ui::Text&, engine::ecs::With<kovali::MovementPauseHint>>(
            app.world());
    // Counts the hints because the loop checks nothing when the query is empty. The final count of
    // 1 rules out both a missing hint and a second one.
    std::size_t count = 0;
    for (const engine::ui::Text& text : hints) {
        ++count;
        ASSERT_EQ(text.spans.size(), 1U);
        EXPECT_EQ(text.spans[0].text, "CITY CONTROLS PAUSED  |  Disconnected — F5 to reconnect");
    }
    EXPECT_EQ(count, 1U);
    // While the player cannot move, the mouse must not steer the camera either.
    EXPECT_FALSE(app.world().resource<kovali::MouseLook>().controls_live);
    const kovali::Orbit& orbit = app.world().resource<kovali::Orbit>();
    // Two frames without input must leave the camera at these values.
    EXPECT_FLOAT_EQ(orbit.distance, 7.0F);
    EXPECT_FLOAT_EQ(orbit.pitch, 0.1F);
}

TEST(GameAssembly, ThePointerSystemRunsAfterTheControlsAndTheHudAfterTheCamera) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    const auto order = app.schedule(app::Update).order();
    const auto at = [&order](std::string_view name) {
        // A name that is not in the schedule gives the length of the list, which counts as later
        // than every real system. That is why the test first asserts that the controls were found.
        return std::ranges::find(order, name) - order.begin();
    };
    ASSERT_LT(at("kovali::controls"), static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_LT(at("kovali::avatar::lips"), at("kovali::controls"));
    EXPECT_LT(at("kovali::controls"), at("kovali::camera"));
    // The pointer system reads whether the controls are live, so it has to come after they have
    // decided this for the frame.
    EXPECT_LT(at("kovali::controls"), at("kovali::mouse_look_pointer"));
    EXPECT_LT(at("kovali::camera"), at("kovali::hud"));
    EXPECT_LT(at("kovali::hud"), at("kovali::smoke::smoke"));
}

// The assembly's Update chain, with the conversation's and the map's systems in their places.
TEST(GameAssembly, TheUpdateChainRunsInItsFixedOrder) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    // The list holds the systems whose relative order matters. Other plugins' systems may stand
    // between them without failing the test, but a new system of this chain has to be added here
    // at its place.
    const std::vector<std::string_view> chain{"kovali::muse::receive",
                                              "kovali::npc::receive",
                                              "kovali::muse::controls",
                                              "kovali::npc::controls",
                                              "kovali::city_navigation::controls",
                                              "kovali::city_navigation::travel_status",
                                              "kovali::npc::update_audio",
                                              "kovali::world::interpolate",
                                              "kovali::vehicles::sync",
                                              "kovali::vehicles::prepare",
                                              "kovali::vehicles::animate",
                                              "kovali::vehicle_audio::update",
                                              "kovali::vehicle_audio::air_update",
                                              "kovali::world::update_environment",
                                              "world_chunks::update",
                                              "city_stream::update",
                                              "kovali::city_navigation::render",
                                              "kovali::avatar::prepare",
                                              "kovali::muse::render",
                                              "kovali::avatar::animate",
                                              "kovali::avatar::lips",
                                              "kovali::controls",
                                              "kovali::mouse_look_pointer",
                                              "kovali::camera",
                                              "kovali::smoke::smoke_panels",
                                              "kovali::hud",
                                              "kovali::city_navigation::smoke_tour",
                                              "kovali::smoke::smoke"};
    std::vector<std::string_view> seen;
    for (std::string_view name : app.schedule(app::Update).order()) {
        // Keeps the schedule's own order and drops names that are not in the chain. A missing
        // system makes the result shorter and one registered twice makes it longer, so the
        // comparison catches both as well as a wrong order.
        if (std::ranges::find(chain, name) != chain.end())
            seen.push_back(name);
    }
    EXPECT_EQ(seen, chain);
}

TEST(GameAssembly, TheVehicleSystemsFollowTheMotionAndTheAirTaxiJoinsLast) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    EXPECT_TRUE(app.is_plugin_added<kovali::AirTaxiPlugin>());
    EXPECT_TRUE(app.world().contains_resource<kovali::AirView>());
    const auto order = app.schedule(app::Update).order();
    const auto at = [&order](std::string_view name) {
        return std::ranges::find(order, name) - order.begin();
    };
    // The vehicles follow the players' motion, so that hidden drivers use this frame's poses.
    const std::ptrdiff_t chain[] = {
        at("kovali::world::interpolate"),    at("kovali::vehicles::sync"),
        at("kovali::vehicles::prepare"),     at("kovali::vehicles::animate"),
        at("kovali::vehicle_audio::update"), at("kovali::vehicle_audio::air_update")};
    // Together with the sorted check this proves that all six were found. A missing one would get
    // the list's length as its position, and that could not come before the last.
    ASSERT_LT(chain[5], static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_TRUE(std::ranges::is_sorted(chain));
    // Six different systems in rising order that span only 5 places leave no gap, for example 20
    // to 25. Another system between them would make the difference 6 or more.
    EXPECT_EQ(chain[5] - chain[0], 5);
    EXPECT_LT(at("kovali::air_taxi::keys"), at("kovali::air_taxi::panel"));
    const auto startup = app.schedule(app::Startup).order();
    const auto begins = [&startup](std::string_view name) {
        return std::ranges::find(startup, name) - startup.begin();
    };
    EXPECT_LT(begins("kovali::setup"), begins("kovali::vehicles::setup"));
    EXPECT_LT(begins("kovali::vehicles::setup"), begins("kovali::vehicle_audio::setup"));
    // The last of the three must be inside the list, and the comparisons above put the other two
    // before it, so none of them can be missing.
    EXPECT_LT(begins("kovali::vehicle_audio::setup"), static_cast<std::ptrdiff_t>(startup.size()));
}

TEST(GameAssembly, TheConversationSystemsRunInTheirChain) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    const auto order = app.schedule(app::Update).order();
    const auto at = [&order](std::string_view name) {
        return std::ranges::find(order, name) - order.begin();
    };
    // Here only the order counts and gaps are allowed. The map's controls, for example, run
    // between the last controls and the audio update.
    const std::ptrdiff_t chain[] = {at("kovali::muse::receive"), at("kovali::npc::receive"),
                                    at("kovali::muse::controls"), at("kovali::npc::controls"),
                                    at("kovali::npc::update_audio")};
    // If the last system is in the list and the positions rise, the other four are in it too.
    ASSERT_LT(chain[4], static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_TRUE(std::ranges::is_sorted(chain)) << "receive, receive, controls, controls, audio";
}

TEST(GameAssembly, TheCompanionsWidgetAndPortraitSystemsStandWhereTheyBelong) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    const auto position = [&app](app::ScheduleLabel label, std::string_view name) {
        const auto order = app.schedule(label).order();
        const auto found = std::ranges::find(order, name);
        // Records a missing system by name, so a failure is clear without looking at the
        // positions. The test then goes on with the list's length as the result.
        EXPECT_NE(found, order.end()) << name;
        return found - order.begin();
    };
    EXPECT_LT(position(app::Update, "kovali::avatar::prepare"),
              position(app::Update, "kovali::muse::render"));
    // The portrait is drawn between preparing the avatars and animating them, so this and the
    // comparison above pin it from both sides.
    EXPECT_LT(position(app::Update, "kovali::muse::render"),
              position(app::Update, "kovali::avatar::animate"));
    EXPECT_LT(position(app::PreUpdate, "kovali::world::receive"),
              position(app::PreUpdate, "kovali::muse::add_custom_faces"));
    EXPECT_LT(position(app::PreUpdate, "kovali::muse::add_custom_faces"),
              position(app::PreUpdate, "kovali::muse::prepare_faces"))
        << "the portrait sees a custom avatar's face in the frame it joined";
    // A position is never negative, so what counts here is the check inside position that the
    // system exists in this schedule.
    EXPECT_GE(position(app::PostUpdate, "kovali::muse::expressions"), 0);
    EXPECT_LT(position(app::Startup, "kovali::npc::setup"),
              position(app::Startup, "kovali::muse::setup"));
}

TEST(GameAssembly, TheEnvironmentModelTakesTheReceivesFeedInTheSameFrame) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    const auto pre = app.schedule(app::PreUpdate).order();
    const auto receive = std::ranges::find(pre, "kovali::world::receive");
    const auto observe = std::ranges::find(pre, "kovali::world::observe_environment");
    // Finding the later system is enough. If receive were missing, it would stand at the end and
    // could not come before it.
    ASSERT_NE(observe, pre.end());
    EXPECT_LT(receive, observe);
    const auto update = app.schedule(app::Update).order();
    // The observed feed is taken in PreUpdate and applied in Update, which comes later in the same
    // frame, so the environment is not a frame behind the network.
    EXPECT_NE(std::ranges::find(update, "kovali::world::update_environment"), update.end());
}

TEST(GameAssembly, TheSkyFollowsTheHourBeforeTransformsPropagate) {
    app::App app;
    assemble(app, smoke_config(20));
    EXPECT_TRUE(app.is_plugin_added<kovali::sky::EnvironmentPlugin>());
    ASSERT_TRUE(app.build());
    const auto order = app.schedule(app::PostUpdate).order();
    const auto at = [&order](std::string_view name) {
        return std::ranges::find(order, name) - order.begin();
    };
    const std::ptrdiff_t chain[] = {
        at("kovali::sky::configure_views"), at("kovali::sky::shield_portrait"),
        at("kovali::sky::synchronize_ibl"), at("kovali::sky::update_lighting"),
        at("kovali::sky::update_views"),    at("kovali::avatar::springs")};
    // The springs come last in the list, so finding them, with the positions in rising order,
    // proves that the five sky systems are in this schedule as well.
    ASSERT_LT(chain[5], static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_TRUE(std::ranges::is_sorted(chain)) << "the sky's chain, then the springs";
}

// Each plugin's systems hold their frame places by their sets, but a plugin's resources and
// observers, and the systems of schedules whose sets the app leaves alone, follow this order.
TEST(GameAssembly, TheFeaturePluginsAreAddedInTheirFixedOrder) {
    app::App app;
    assemble(app, smoke_config(20));
    using engine::ecs::type_id;
    namespace k = kovali;
    // The order in which the plugins are added, not the order in which their systems run. Moving
    // an entry is a change to the assembly and has to be made in both places.
    const std::vector<engine::ecs::TypeId> expected{
        type_id<k::WorldReceivePlugin>(),
        type_id<engine::vrm::VrmPlugin>(),
        type_id<k::PortableMeshBuffers>(),
        type_id<k::city_textures::CityTextureMipPlugin>(),
        type_id<k::city_visuals::CityVisualsPlugin>(),
        type_id<k::sky::EnvironmentPlugin>(),
        type_id<k::weather_visuals::WeatherVisualsPlugin>(),
        type_id<k::vegetation_visuals::VegetationVisualsPlugin>(),
        type_id<k::hud_visibility::HudVisibilityPlugin>(),
        type_id<k::GameNarrationPlugin>(),
        type_id<k::CityRadioPlugin>(),
        type_id<k::CityGamesPlugin>(),
        type_id<k::ArenaVisualsPlugin>(),
        type_id<k::ShowVisualsPlugin>(),
        type_id<k::HomesPlugin>(),
        type_id<k::facade::FacadePlugin>(),
        type_id<k::anime_look::AnimeLookPlugin>(),
        type_id<k::foliage::FoliagePlugin>(),
        type_id<k::surface_detail::SurfaceDetailPlugin>(),
        type_id<k::ChatPlugin>(),
        type_id<k::game_hud::GameHudPlugin>(),
        type_id<k::TraversalVisualsPlugin>(),
        type_id<k::CityHackVisualsPlugin>(),
        type_id<k::StreetFightVisualsPlugin>(),
        type_id<k::weapons::WeaponsPlugin>(),
        type_id<k::vitals_hud::VitalsHudPlugin>(),
        type_id<k::JobsPlugin>(),
        type_id<k::MissionVisualsPlugin>(),
        type_id<k::AirTaxiPlugin>(),
        type_id<k::NpcPlugin>(),
        type_id<k::MusePlugin>(),
        type_id<k::city_navigation::CityNavigationPlugin>(),
        type_id<k::WorldMotionPlugin>(),
        type_id<k::VehiclesPlugin>(),
        type_id<k::EnvironmentUpdatePlugin>(),
        type_id<city_stream::CityStreamingPlugin>(),
        type_id<k::avatar::AvatarPlugin>(),
        type_id<k::ControlsPlugin>(),
        type_id<k::StatusLinePlugin>(),
        type_id<k::PanelFocusPlugin>()};
    // Plugins that a feature's plugin adds itself (task pools, the city's effects, the show's
    // HUD) stand between them.
    std::vector<engine::ecs::TypeId> seen;
    // Reads the plugins in the order in which they were added and keeps the expected ones. A
    // plugin missing from the assembly shortens the list, so it fails the comparison too.
    for (engine::ecs::TypeId added : app.added_plugins()) {
        if (std::ranges::find(expected, added) != expected.end())
            seen.push_back(added);
    }
    EXPECT_EQ(seen, expected);
    ASSERT_TRUE(app.build());
}

// The app's own start-up chain closes start-up, after every feature's set-up: the talk panel,
// then the companion's widget beside it, then the cars; the first picture last of all.
TEST(GameAssembly, TheStartupChainRunsLastInItsOrder) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    const std::vector<std::string_view> chain{"kovali::crash_handling::inject_renderer_error",
                                              "kovali::configure_light_clustering",
                                              "kovali::setup",
                                              "kovali::npc::setup",
                                              "kovali::muse::setup",
                                              "kovali::vehicles::setup",
                                              "kovali::vehicle_audio::setup",
                                              "kovali::show_first_picture"};
    const auto order = app.schedule(app::Startup).order();
    // Makes sure that the step back from the end below stays inside the list, and that at least
    // one feature's set-up comes before the chain.
    ASSERT_GT(order.size(), chain.size());
    // Takes as many systems from the end as the chain has. With 20 systems and a chain of 8, these
    // are positions 12 to 19. Comparing them directly allows no other system between them or after
    // the first picture.
    const std::vector<std::string_view> tail(
        order.end() - static_cast<std::ptrdiff_t>(chain.size()), order.end());
    EXPECT_EQ(tail, chain);
    // Every feature's set-up runs before it; the HUD's fonts come before the narration's screens.
    const auto at = [&order](std::string_view name) {
        return std::ranges::find(order, name) - order.begin();
    };
    // The comparison above has fixed the chain as the end of start-up, so standing before its
    // first system means standing before all of it.
    EXPECT_LT(at("kovali::air_taxi::setup"), at("kovali::crash_handling::inject_renderer_error"));
    EXPECT_LT(at("kovali::game_hud::fonts"), at("kovali::game_narration::setup"));
    EXPECT_LT(at("kovali::mission_visuals::setup"), at("kovali::surface_detail::make_maps"));
}

}  // namespace
