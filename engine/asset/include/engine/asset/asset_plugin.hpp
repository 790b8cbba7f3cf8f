#pragma once
// Adds the AssetServer (default source rooted at `file_path`) and its update in PreUpdate
// (AssetUpdateSet); asset events of changes made later in the frame are written in Last.
// Sources registered with register_asset_source before the plugin is added join the server.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>

namespace engine::asset {

struct AssetUpdateSet {};

class AssetPlugin : public app::Plugin {
  public:
    std::string file_path = "assets";
    void build(app::App& app) override;
};

// Sources named before the AssetPlugin is added.
struct AssetSourceList {
    std::vector<std::pair<std::string, std::filesystem::path>> sources;
};

// A named source: "name://path" reads `root`/path. Works before and after the plugin is added.
void register_asset_source(app::App& app, std::string name, std::filesystem::path root);

// Adds the store Assets<T>, its event messages, and tells the server about the type. Needs the
// AssetPlugin.
template <class T>
void init_asset(app::App& app) {
    auto& server = app.world().resource_mut<AssetServer>();
    if (!app.world().contains_resource<Assets<T>>()) {
        app.insert_resource(Assets<T>(server.handle_core()));
    }
    app.template add_message<AssetEvent<T>>();
    app.template add_message<AssetLoadFailedEvent<T>>();
    server.register_type<T>();
}

void register_asset_loader(app::App& app, std::shared_ptr<AssetLoader> loader);

}  // namespace engine::asset
