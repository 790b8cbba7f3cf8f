#pragma once
// What happened to the assets of a type, written once per frame by the asset update.

#include <cstdint>
#include <string>

#include <engine/asset/handle.hpp>

namespace engine::asset {

enum class AssetEventKind : std::uint8_t {
    Added,
    Modified,
    Removed,
    // The asset and everything it depends on are loaded.
    LoadedWithDependencies,
};

template <class T>
struct AssetEvent {
    AssetEventKind kind;
    AssetId<T> id;
    friend bool operator==(const AssetEvent&, const AssetEvent&) = default;
};

template <class T>
struct AssetLoadFailedEvent {
    AssetId<T> id;
    std::string path;
    std::string error;
};

}  // namespace engine::asset
