#pragma once
// The asset server: loads assets by path from named sources on a worker thread and tracks the
// load state of each, together with the state of its dependencies. It is a resource; copies
// share one server. Finished loads reach their Assets<T> store in the asset update of
// PreUpdate (AssetUpdateSet), on the main thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <engine/asset/asset_events.hpp>
#include <engine/asset/asset_loader.hpp>
#include <engine/asset/asset_path.hpp>
#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/asset/load_state.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/world.hpp>

namespace engine::asset {

namespace detail {
class ServerState;

// What the server does with the assets of one type, without knowing the type.
struct TypeOps {
    std::string_view name;
    void (*remove)(ecs::World&, std::uint64_t index);
    void (*loaded)(ecs::World&, std::uint64_t index);
    void (*failed)(ecs::World&, std::uint64_t index, const std::string& path,
                   const std::string& error);
    void (*flush)(ecs::World&);
};
}  // namespace detail

class AssetServer {
  public:
    // `default_root` is the folder of the default source.
    explicit AssetServer(std::filesystem::path default_root);

    // A source named `name` ("user-avatar") rooted at `root`; "name://path" reads from it.
    void register_source(std::string name, std::filesystem::path root);
    void register_loader(std::shared_ptr<AssetLoader> loader);
    template <class T>
    void register_type();
    bool is_type_registered(ecs::TypeId type) const;

    // Starts loading (once per path while a strong handle lives) and returns a strong handle.
    // A path with "#Label" loads the whole file and gives its sub-asset of that label. A path
    // that cannot be used gives a handle whose load has failed.
    template <class T>
    Handle<T> load(std::string_view path) {
        return Handle<T>(load_untyped(path, ecs::type_id<T>(), ecs::type_name<T>()));
    }
    template <class T>
    Handle<T> load(const AssetPath& path) {
        return Handle<T>(load_untyped(path, ecs::type_id<T>(), ecs::type_name<T>()));
    }
    // The live handle of a path, if it is loaded or loading.
    template <class T>
    std::optional<Handle<T>> get_handle(std::string_view path) const {
        if (auto strong = find_handle(path, ecs::type_id<T>())) {
            return Handle<T>(std::move(strong));
        }
        return std::nullopt;
    }

    // None when the server does not know the asset.
    std::optional<LoadState> get_load_state(UntypedAssetId id) const;
    LoadState load_state(UntypedAssetId id) const {
        return get_load_state(id).value_or(LoadState::NotLoaded);
    }
    DependencyLoadState dependency_load_state(UntypedAssetId id) const;
    RecursiveDependencyLoadState recursive_dependency_load_state(UntypedAssetId id) const;
    bool is_loaded_with_dependencies(UntypedAssetId id) const;
    std::optional<std::string> load_error(UntypedAssetId id) const;
    std::optional<AssetPath> get_path(UntypedAssetId id) const;
    // Loads started and not finished.
    std::size_t loads_in_flight() const;

    // The asset update (main thread): stores finished loads, removes assets whose last strong
    // handle went, and writes the asset events.
    void update(ecs::World& world);
    // Writes the events the stores collected since the last update.
    void flush_events(ecs::World& world);

    // For stores and loaders.
    const std::shared_ptr<detail::HandleCore>& handle_core() const;
    std::shared_ptr<detail::StrongHandle> load_untyped(std::string_view path, ecs::TypeId type,
                                                       std::string_view type_name);
    std::shared_ptr<detail::StrongHandle> load_untyped(const AssetPath& path, ecs::TypeId type,
                                                       std::string_view type_name);
    std::shared_ptr<detail::StrongHandle> failed_untyped(std::string error, ecs::TypeId type);
    std::shared_ptr<detail::StrongHandle> reserve_labeled(const AssetPath& path, ecs::TypeId type);
    std::expected<std::vector<std::uint8_t>, std::string> read(const AssetPath& path) const;

  private:
    explicit AssetServer(std::shared_ptr<detail::ServerState> state) : state_(std::move(state)) {}
    friend class detail::ServerState;
    std::shared_ptr<detail::StrongHandle> find_handle(std::string_view path,
                                                      ecs::TypeId type) const;
    void add_type(ecs::TypeId type, detail::TypeOps ops);

    std::shared_ptr<detail::ServerState> state_;
};

template <class T>
bool TypedAsset<T>::insert_into(ecs::World& world, std::uint64_t index) {
    auto* assets = world.get_resource_mut<Assets<T>>();
    if (assets == nullptr) {
        return false;
    }
    assets->insert(AssetId<T>{index}, std::move(value_));
    return true;
}

template <class T>
void AssetServer::register_type() {
    add_type(
        ecs::type_id<T>(),
        detail::TypeOps{
            ecs::type_name<T>(),
            [](ecs::World& w, std::uint64_t index) {
                if (auto* assets = w.get_resource_mut<Assets<T>>()) {
                    assets->remove(AssetId<T>{index});
                }
            },
            [](ecs::World& w, std::uint64_t index) {
                if (auto* assets = w.get_resource_mut<Assets<T>>()) {
                    assets->report({AssetEventKind::LoadedWithDependencies, {index}});
                }
            },
            [](ecs::World& w, std::uint64_t index, const std::string& path,
               const std::string& error) {
                if (auto* messages = w.get_resource_mut<ecs::Messages<AssetLoadFailedEvent<T>>>()) {
                    messages->write({AssetId<T>{index}, path, error});
                }
            },
            [](ecs::World& w) {
                auto* assets = w.get_resource_mut<Assets<T>>();
                auto* messages = w.get_resource_mut<ecs::Messages<AssetEvent<T>>>();
                if (assets != nullptr && messages != nullptr) {
                    for (const AssetEvent<T>& event : assets->take_events()) {
                        messages->write(event);
                    }
                }
            },
        });
}

template <class U>
Handle<U> LoadContext::load(std::string_view relative) {
    auto path = path_.resolve_relative(relative);
    auto strong = path ? server_->load_untyped(*path, ecs::type_id<U>(), ecs::type_name<U>())
                       : server_->failed_untyped(path.error(), ecs::type_id<U>());
    dependencies_.emplace_back(strong);
    return Handle<U>(std::move(strong));
}

template <class U>
Handle<U> LoadContext::add_labeled_asset(std::string label, U value) {
    auto strong = server_->reserve_labeled(path_.with_label(label), ecs::type_id<U>());
    labeled_.push_back(
        Labeled{std::move(label), strong, std::make_unique<TypedAsset<U>>(std::move(value))});
    return Handle<U>(std::move(strong));
}

}  // namespace engine::asset
