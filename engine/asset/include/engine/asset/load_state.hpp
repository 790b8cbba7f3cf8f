#pragma once
// How far the load of an asset, and of what it depends on, has come.

#include <cstdint>

namespace engine::asset {

enum class LoadState : std::uint8_t { NotLoaded, Loading, Loaded, Failed };

// The combined state of the asset's direct dependencies (DependencyLoadState) or of all of
// them, however deep (RecursiveDependencyLoadState): failed when one failed, else loading
// while one is not loaded, else loaded.
enum class DependencyLoadState : std::uint8_t { NotLoaded, Loading, Loaded, Failed };
enum class RecursiveDependencyLoadState : std::uint8_t { NotLoaded, Loading, Loaded, Failed };

}  // namespace engine::asset
