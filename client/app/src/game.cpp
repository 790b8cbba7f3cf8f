#include "kovali/app/game.hpp"

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include <fmt/format.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/defaults/default_plugins.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/vrm/vrm_plugin.hpp>
#include <engine/window/window_plugin.hpp>

#include "client_core/asset_root.hpp"
#include "client_core/prediction.hpp"
#include "kovali/air_taxi/air_taxi.hpp"
#include "kovali/app/crash_handling.hpp"
#include "kovali/app/first_picture.hpp"
#include "kovali/app/loading_warmup.hpp"
#include "kovali/app/network_setup.hpp"
#include "kovali/app/preload.hpp"
#include "kovali/app/render_startup.hpp"
#include "kovali/app/setup.hpp"
#include "kovali/app/smoke_system.hpp"
#include "kovali/avatars/avatars.hpp"
#include "kovali/chat/chat.hpp"
#include "kovali/city/city.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/world_chunks.hpp"
#include "kovali/companion/audio_source.hpp"
#include "kovali/companion/companion.hpp"
#include "kovali/companion/face_spec.hpp"
#include "kovali/controls/controls.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/hud.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/missions/missions.hpp"
#include "kovali/motion/motion.hpp"
#include "kovali/platform/executable_path.hpp"
#include "kovali/portal/origin_folders.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/shows/shows.hpp"
#include "kovali/text/utf8.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world.hpp"
#include "video_driver.hpp"

namespace kovali::game {

namespace ecs = engine::ecs;
namespace app = engine::app;

namespace {

// A path as text for the engine: unrepresentable bytes become U+FFFD.
std::string path_text(const std::filesystem::path& path) {
    return text::decode_lossy(path.string());
}

// The network thread, started on a full copy of the configuration.
network::Bridge start_network(const Config& config) {
    auto bridge = network::Bridge::start(network_setup(config));
    if (!bridge)
        crash_handling::fatal(bridge.error());
    return std::move(*bridge);
}

// The error with its category and number, for a report that must say what the system refused.
std::string debug_text(const std::error_code& error) {
    return fmt::format("{} ({} error {})", error.message(), error.category().name(), error.value());
}

}  // namespace

std::filesystem::path prepare_avatar_cache(std::string_view origin) {
    auto folder = portal_client::cache_root_for_origin(origin);
    const std::expected<void, std::error_code> made =
        folder ? portal_client::prepare_cache(*folder) : std::unexpected(folder.error());
    if (!made)
        crash_handling::fatal("Cannot create private avatar cache: " + debug_text(made.error()));
    return std::move(*folder);
}

void register_asset_sources(app::App& app, const std::filesystem::path& avatar_cache) {
    engine::asset::register_asset_source(app, "user-avatar", path_text(avatar_cache));
}

void insert_resources(app::App& app, Config config, std::optional<network::Bridge> bridge,
                      avatar::Library library, muse::Faces faces,
                      std::optional<RadioConnection> radio) {
    app.insert_resource(crash_handling::render_error_handler());
    // What several features read or write; a resource of one feature is its plugin's.
    app.insert_resource(Settings(std::move(config)));
    if (radio)
        app.insert_resource(std::move(*radio));
    if (bridge)
        app.insert_resource(std::move(*bridge));
    app.insert_resource(std::move(library));
    app.insert_resource(std::move(faces));
    app.init_resource<Muse>();
    app.insert_resource(WorldState{});
    app.insert_resource(EnvironmentModelState{});
    app.insert_resource(city_stream::CityStream{});
    app.insert_resource(world_chunks::WorldChunks{});
    app.insert_resource(Navigation{});
    app.init_resource<city_navigation::CityTour>();
    app.insert_resource(NpcUi{});
    app.add_message<NpcEvent>();
    app.init_resource<MouseLook>();
    app.init_resource<prediction::LocalPrediction>();
    app.init_resource<Smoke>();
    app.init_resource<KeyboardOwner>();
    app.init_resource<Aim>();
    app.init_resource<Vehicles>();
    app.insert_resource(engine::render::ClearColor{{0.43F, 0.62F, 0.78F, 1.0F}});
}

void add_default_plugins(app::App& app, const std::filesystem::path& asset_root) {
    engine::window::WindowPlugin window;
    window.primary_window->title = window_title;
    window.primary_window->resolution = {window_width, window_height, 1.0f, std::nullopt};
    engine::asset::AssetPlugin assets;
    assets.file_path = path_text(asset_root);
    app.add_plugins(engine::DefaultPlugins{}.set(std::move(window)).set(std::move(assets)));
    app.add_plugins(engine::render::RenderPlugin{});
}

// The feature plugins in their fixed order. Their systems keep their places in a frame by the
// sets `add_systems` orders, not by this order.
void add_feature_plugins(app::App& app) {
    app.add_plugins(app::plugins(
        WorldReceivePlugin{}, engine::vrm::VrmPlugin{}, PortableMeshBuffers{},
        city_textures::CityTextureMipPlugin{}, city_visuals::CityVisualsPlugin{},
        sky::EnvironmentPlugin{}, weather_visuals::WeatherVisualsPlugin{},
        vegetation_visuals::VegetationVisualsPlugin{}, hud_visibility::HudVisibilityPlugin{},
        GameNarrationPlugin{}, CityRadioPlugin{}, CityGamesPlugin{}, ArenaVisualsPlugin{},
        ShowVisualsPlugin{}, HomesPlugin{}));
    app.add_plugins(facade::FacadePlugin{});
    app.add_plugins(anime_look::AnimeLookPlugin{});
    app.add_plugins(foliage::FoliagePlugin{});
    app.add_plugins(surface_detail::SurfaceDetailPlugin{});
    app.add_plugins(ChatPlugin{});
    app.add_plugins(game_hud::GameHudPlugin{});
    app.add_plugins(TraversalVisualsPlugin{});
    app.add_plugins(CityHackVisualsPlugin{});
    app.add_plugins(StreetFightVisualsPlugin{});
    app.add_plugins(weapons::WeaponsPlugin{});
    app.add_plugins(vitals_hud::VitalsHudPlugin{});
    app.add_plugins(JobsPlugin{});
    app.add_plugins(MissionVisualsPlugin{});
    app.add_plugins(AirTaxiPlugin{});
    // The conversation, the companion, the map and the frame's main chain. In PostUpdate the
    // companion's expressions, the avatars' springs and the panel rule run in this order.
    app.add_plugins(NpcPlugin{});
    app.add_plugins(MusePlugin{});
    app.add_plugins(city_navigation::CityNavigationPlugin{});
    app.add_plugins(WorldMotionPlugin{});
    app.add_plugins(VehiclesPlugin{});
    app.add_plugins(EnvironmentUpdatePlugin{});
    app.add_plugins(city_stream::CityStreamingPlugin{});
    app.add_plugins(avatar::AvatarPlugin{});
    app.add_plugins(ControlsPlugin{});
    app.add_plugins(StatusLinePlugin{});
    // After every update system that may open a panel, before the frame is drawn.
    app.add_plugins(PanelFocusPlugin{});
}

void register_audio_sources(app::App& app) {
    pcm_stream::register_audio_source(app);
    radio::register_audio_source(app);
}

namespace {

// Orders each set before the next one in `label`.
template <class First, class... Rest>
void chain_sets(app::App& app, app::ScheduleLabel label) {
    if constexpr (sizeof...(Rest) == 0) {
        app.configure_sets(label, ecs::set<First>());
    } else {
        using Next = std::tuple_element_t<0, std::tuple<Rest...>>;
        app.configure_sets(label, ecs::set<First>().template before<Next>());
        chain_sets<Rest...>(app, label);
    }
}

}  // namespace

void add_systems(app::App& app) {
    // Start-up: the city's reflections, the sky and the weather, then every feature's nodes and
    // assets; the app's chain follows, with the talk panel and the companion's widget.
    chain_sets<city_visuals::CityVisualsSet, sky::SkySetupSet, weather_visuals::WeatherVisualsSet,
               hud_visibility::HudVisibilitySet, ChatSet, game_hud::GameHudSet, NarrationSet,
               CityRadioSet, CityGamesSet, ArenaVisualsSet, ShowVisualsSet, ShowHudSet, HomesSet,
               TraversalVisualsSet, CityHackVisualsSet, StreetFightVisualsSet, weapons::WeaponsSet,
               vitals_hud::VitalsHudSet, JobsSet, MissionVisualsSet,
               surface_detail::SurfaceDetailSet, AirTaxiSet>(app, app::Startup);
    app.add_systems(
        app::Startup,
        ecs::chain(ecs::system<&crash_handling::inject_renderer_error>(),
                   ecs::system<&configure_light_clustering>(), ecs::system<&setup>(),
                   ecs::system<&npc::setup>().in_set<NpcSetupSet>(), ecs::system<&muse::setup>(),
                   ecs::system<&vehicles::setup>(), ecs::system<&vehicle_audio::setup>())
            .after<AirTaxiSet>());
    // Declared last, so it runs last in start-up, once every feature has spawned its nodes.
    app.add_systems(app::Startup, ecs::system<&show_first_picture>());
    // The Update frame: the city's looks, the HUD's show/hide key, the conversation's and the
    // map's intake, the features' panels and visuals, the motion of players and vehicles, the
    // environment and the city, the map's drawing, avatars, controls, camera and HUD, the tour,
    // and the smoke last.
    chain_sets<city_visuals::CityVisualsSet, city_fx::CityFxSet, hud_visibility::HudVisibilitySet,
               ConversationSet, ChatSet, game_hud::GameHudSet,
               city_navigation::NavigationControlsSet, ConversationAudioSet, NarrationSet,
               CityRadioSet, CityGamesSet, ArenaVisualsSet, ShowVisualsSet, ShowHudSet, HomesSet,
               TraversalVisualsSet, CityHackVisualsSet, StreetFightVisualsSet, weapons::WeaponsSet,
               vitals_hud::VitalsHudSet, JobsSet, MissionVisualsSet, facade::FacadeSet,
               anime_look::AnimeLookSet, foliage::FoliageSet, surface_detail::SurfaceDetailSet,
               AirTaxiSet, WorldMotionSet, VehicleMotionSet, EnvironmentUpdateSet,
               city_stream::CityStreamingSet, city_navigation::NavigationRenderSet,
               avatar::AvatarPrepareSet, MuseRenderSet, avatar::AvatarAnimateSet, ControlsSet,
               StatusLineSet, city_navigation::CityTourSet>(app, app::Update);
    app.add_systems(
        app::Update,
        ecs::system<&smoke::smoke_panels>().after<ControlsSet>().before<StatusLineSet>());
    app.add_systems(app::Update,
                    ecs::system<&smoke::smoke>().after<city_navigation::CityTourSet>());
    app.add_systems(app::Update, ecs::system<&pace_shader_warmup>()
                                     .after<avatar::AvatarAnimateSet>()
                                     .before<StatusLineSet>());
}

std::uint8_t run_with_assets(Config config, std::filesystem::path asset_root) {
    std::printf("ASSET_ROOT %s\n", asset_root.string().c_str());
    std::fflush(stdout);
    avatar::Library library = preload::load_or_exit(asset_root);
    // The network thread stores custom avatars there, so it exists before that thread starts.
    std::filesystem::path avatar_cache = prepare_avatar_cache(config.origin());
    // Aligned with the library: entry i describes avatar i.
    muse::Faces faces{muse::load_faces(asset_root)};
    network::Bridge bridge = start_network(config);
    RadioConnection radio = RadioConnection::make(std::string(config.origin()), config.ca);

    std::uint8_t code = 0;
    {
        app::App app;
        register_asset_sources(app, avatar_cache);
        insert_resources(app, std::move(config), std::move(bridge), std::move(library),
                         std::move(faces), std::move(radio));
        add_default_plugins(app, asset_root);
        add_feature_plugins(app);
        register_audio_sources(app);
        add_systems(app);
        code = app.run().code();
        // A radio thread still inside a request or the decoder must not meet static teardown.
        if (auto* radio_state = app.world().get_resource_mut<RadioUiState>();
            radio_state != nullptr && !stop_radio(*radio_state)) {
            std::fflush(nullptr);
            std::_Exit(code);
        }
    }
    return code;
}

std::uint8_t run_game(Config config) {
    // Without a display SDL would play the game in an invisible window that never ends. An
    // unattended smoke run, or a driver the user chose, may run without one.
    if (!config.smoke_test_seconds && !video_driver::chosen_by_user()) {
        if (auto display = video_driver::require_display(); !display)
            crash_handling::fatal("Cannot open the game window: " + display.error() +
                                  ". Set DISPLAY or WAYLAND_DISPLAY to a running display.");
    }
    const auto executable = platform::executable_path();
    if (!executable)
        crash_handling::fatal("executable path: " + executable.error().message());
    std::filesystem::path root = client_core::asset_root(*executable, config.assets);
    return run_with_assets(std::move(config), std::move(root));
}

}  // namespace kovali::game
