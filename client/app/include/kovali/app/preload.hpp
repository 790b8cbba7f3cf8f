#pragma once
// Start-up loading of the shared animation clips and the two default avatars from the asset
// root, with one diagnostic line per loaded item.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "kovali/world/world.hpp"

namespace kovali::preload {

// The vehicle catalogue whose presence makes the three vehicle clips required.
inline constexpr std::string_view vehicle_catalogue = "vehicles/catalog.v1.json";

// Loads every clip of the clip table and the default avatars under root, in table order,
// handing each "ANIMATION_READY" and "AVATAR_DATA" line (without its line feed) to `line` as
// soon as the item is loaded. The first failure ends the load with its error text.
std::expected<avatar::Library, std::string> load(
    const std::filesystem::path& root, const std::function<void(const std::string&)>& line);

// load() with the lines on standard output; a failure writes "Animation loading failed: " and
// the error text to standard error and ends the process with exit code 2.
avatar::Library load_or_exit(const std::filesystem::path& root);

}  // namespace kovali::preload
