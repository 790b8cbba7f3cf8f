#pragma once
// The game process's engine application: the preload, the shared resources, the engine's
// default plugins with the client's window and asset settings, the feature plugins and the
// systems no plugin owns, each in one fixed order, then the frame loop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <engine/app/app.hpp>

#include "kovali/companion/face_spec.hpp"
#include "kovali/kernel/config.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/world/world.hpp"

namespace kovali::game {

inline constexpr const char* window_title = "Kovali | Multiplayer city";
inline constexpr std::uint32_t window_width = 1280;
inline constexpr std::uint32_t window_height = 800;

// The asset root from the executable path, then run_with_assets.
std::uint8_t run_game(Config config);

// Prints "ASSET_ROOT ", preloads (exit 2 on failure), creates the origin's private avatar cache
// folder, reads the default avatars' faces, starts the network thread, builds the application and
// runs it; returns its exit status (0 for success, else the engine's code).
std::uint8_t run_with_assets(Config config, std::filesystem::path asset_root);

// The private avatar cache folder of the server origin, created with its missing parents. A
// failure is fatal: "Cannot create private avatar cache: " and the system's error (exit 70).
std::filesystem::path prepare_avatar_cache(std::string_view origin);

// The steps of the assembly, in the order run_with_assets takes them. Each keeps its table's
// order in one place; later features insert their entries there.
// The named asset sources, before the default plugins: "user-avatar" reads the avatar cache.
void register_asset_sources(engine::app::App& app, const std::filesystem::path& avatar_cache);
// Without a bridge (tests) no network events arrive; without a radio connection (tests) the
// features keep their preferences in memory only.
void insert_resources(engine::app::App& app, Config config, std::optional<network::Bridge> bridge,
                      avatar::Library library, muse::Faces faces,
                      std::optional<RadioConnection> radio = std::nullopt);
void add_default_plugins(engine::app::App& app, const std::filesystem::path& asset_root);
void add_feature_plugins(engine::app::App& app);
// After the last plugin: speech streams play through the audio output like any sound asset.
void register_audio_sources(engine::app::App& app);
void add_systems(engine::app::App& app);

}  // namespace kovali::game
