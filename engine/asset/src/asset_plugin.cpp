/*
 * Puts one AssetServer into the app and drives it from two systems, one early and one late in the
 * frame. Sources named before the server exists wait in an AssetSourceList, which build reads
 * once; later ones go straight to the server.
 */
#include <engine/asset/asset_plugin.hpp>

#include <engine/ecs/schedule.hpp>

namespace engine::asset {

void AssetPlugin::build(app::App& app) {
    // Going through u8string makes the path read as UTF-8 on every platform, not in the system's
    // narrow encoding.
    AssetServer server{std::filesystem::path(std::u8string(file_path.begin(), file_path.end()))};
    if (auto* list = app.world().get_resource<AssetSourceList>()) {
        // Registered in list order, so for a name given twice the last root wins.
        for (const auto& [name, root] : list->sources) {
            server.register_source(name, root);
        }
    }
    app.insert_resource(std::move(server));
    app.add_systems(app::PreUpdate, ecs::system("asset::update", [](ecs::World& world) {
                                        // The copy shares the server's state and avoids holding a
                                        // reference into the world while update changes it.
                                        AssetServer server = world.resource<AssetServer>();
                                        server.update(world);
                                    }).in_set<AssetUpdateSet>());
    app.add_systems(app::Last, ecs::system("asset::flush_events", [](ecs::World& world) {
                        AssetServer server = world.resource<AssetServer>();
                        server.flush_events(world);
                    }));
}

void register_asset_source(app::App& app, std::string name, std::filesystem::path root) {
    if (auto* server = app.world().get_resource_mut<AssetServer>()) {
        server->register_source(std::move(name), std::move(root));
        return;
    }
    app.init_resource<AssetSourceList>();
    app.world().resource_mut<AssetSourceList>().sources.emplace_back(std::move(name),
                                                                     std::move(root));
}

void register_asset_loader(app::App& app, std::shared_ptr<AssetLoader> loader) {
    // Loaders have no waiting list as sources do, so the server must already be in the world.
    app.world().resource_mut<AssetServer>().register_loader(std::move(loader));
}

}  // namespace engine::asset
