#pragma once
// The game process's engine application: the preload, the shared resources, the engine's
// default plugins with the client's window and asset settings, the feature plugins and the
// systems no plugin owns, each in one fixed order, then the frame loop.

#include <cstdint>
#include <filesystem>
#include <optional>

#include <engine/app/app.hpp>

#include "kovali/client/avatar_library.hpp"
#include "kovali/client/config.hpp"
#include "kovali/network/bridge.hpp"

namespace kovali::game {

inline constexpr const char* window_title = "Kovali | Multiplayer city";
inline constexpr std::uint32_t window_width = 1280;
inline constexpr std::uint32_t window_height = 800;

// The asset root from the executable path, then run_with_assets.
std::uint8_t run_game(Config config);

// Prints "ASSET_ROOT ", preloads (exit 2 on failure), starts the network thread, builds the
// application and runs it; returns its exit status (0 for success, else the engine's code).
std::uint8_t run_with_assets(Config config, std::filesystem::path asset_root);

// The steps of the assembly, in the order run_with_assets takes them. Each keeps its table's
// order in one place; later features insert their entries there.
// Without a bridge (tests) no network events arrive.
void insert_resources(engine::app::App& app, Config config, std::optional<network::Bridge> bridge,
                      avatar::Library library);
void add_default_plugins(engine::app::App& app, const std::filesystem::path& asset_root);
void add_feature_plugins(engine::app::App& app);
void add_systems(engine::app::App& app);

}  // namespace kovali::game
