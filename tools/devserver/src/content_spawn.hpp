#pragma once

// Where the served world puts a new player: the spawn of its regional atlas or of its city.

#include <filesystem>
#include <utility>

namespace devserver {

// The ground point (x, z) of the spawn in the content folder's "atlas.json", else in its
// "city.json"; (0, 0) when neither document gives a usable one.
std::pair<float, float> content_spawn(const std::filesystem::path& content);

}  // namespace devserver
