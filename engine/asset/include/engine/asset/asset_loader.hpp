#pragma once
// Loaders turn the bytes of a file into an asset, on the asset server's worker thread. A loader
// may read further files its document names, start loads of dependencies and add labelled
// sub-assets ("scene.glb#Mesh0"); all of that goes through its LoadContext, which keeps every
// path inside the document's source.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <engine/asset/asset_path.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/type_id.hpp>
#include <engine/ecs/world.hpp>

namespace engine::asset {

// A loaded value on its way to its Assets<T> store.
class ErasedAsset {
  public:
    virtual ~ErasedAsset() = default;
    virtual ecs::TypeId type() const = 0;
    // False when Assets<T> is not registered.
    virtual bool insert_into(ecs::World& world, std::uint64_t index) = 0;
};

template <class T>
class TypedAsset final : public ErasedAsset {
  public:
    explicit TypedAsset(T value) : value_(std::move(value)) {}
    ecs::TypeId type() const override { return ecs::type_id<T>(); }
    bool insert_into(ecs::World& world, std::uint64_t index) override;

  private:
    T value_;
};

class AssetServer;

class LoadContext {
  public:
    struct Labeled {
        std::string label;
        std::shared_ptr<detail::StrongHandle> handle;
        std::unique_ptr<ErasedAsset> value;
    };

    LoadContext(AssetServer& server, AssetPath path) : server_(&server), path_(std::move(path)) {}

    const AssetPath& path() const { return path_; }
    // The bytes of a file the document names, relative to the document. Files read this way
    // are part of the asset, not assets of their own.
    std::expected<std::vector<std::uint8_t>, std::string> read_relative(std::string_view relative);
    // Starts the load of an asset the document names; its state is part of this asset's
    // dependency state. A path that cannot be used gives a handle whose load has failed.
    template <class U>
    Handle<U> load(std::string_view relative);
    // A sub-asset, reachable as "path#label"; its handle can be kept in the main asset.
    template <class U>
    Handle<U> add_labeled_asset(std::string label, U value);

    std::vector<Labeled>& labeled() { return labeled_; }
    std::vector<UntypedHandle>& dependencies() { return dependencies_; }

  private:
    AssetServer* server_;
    AssetPath path_;
    std::vector<Labeled> labeled_;
    std::vector<UntypedHandle> dependencies_;
};

class AssetLoader {
  public:
    virtual ~AssetLoader() = default;
    // Lower-case file extensions without the dot.
    virtual std::vector<std::string> extensions() const = 0;
    virtual ecs::TypeId asset_type() const = 0;
    virtual std::string_view asset_type_name() const = 0;
    virtual std::expected<std::unique_ptr<ErasedAsset>, std::string> load_erased(
        std::span<const std::uint8_t> bytes, LoadContext& context) const = 0;
};

template <class T>
class TypedAssetLoader : public AssetLoader {
  public:
    virtual std::expected<T, std::string> load(std::span<const std::uint8_t> bytes,
                                               LoadContext& context) const = 0;

    ecs::TypeId asset_type() const final { return ecs::type_id<T>(); }
    std::string_view asset_type_name() const final { return ecs::type_name<T>(); }
    std::expected<std::unique_ptr<ErasedAsset>, std::string> load_erased(
        std::span<const std::uint8_t> bytes, LoadContext& context) const final {
        auto value = load(bytes, context);
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        return std::make_unique<TypedAsset<T>>(std::move(*value));
    }
};

}  // namespace engine::asset

// The member templates above are defined with the server they call.
#include <engine/asset/asset_server.hpp>
