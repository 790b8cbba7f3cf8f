#pragma once
// Asset ids and handles. A strong handle keeps its asset alive: when the last strong handle of
// an asset goes, the asset is removed from its store at the next asset update. A weak handle is
// only the id.

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <engine/ecs/type_id.hpp>

namespace engine::asset {

struct UntypedAssetId {
    ecs::TypeId type = std::numeric_limits<ecs::TypeId>::max();
    std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
    friend bool operator==(const UntypedAssetId&, const UntypedAssetId&) = default;
};

template <class T>
struct AssetId {
    std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
    UntypedAssetId untyped() const { return {ecs::type_id<T>(), index}; }
    friend bool operator==(const AssetId&, const AssetId&) = default;
    friend auto operator<=>(const AssetId&, const AssetId&) = default;
};

namespace detail {

// Ids of assets whose last strong handle went, on any thread, for the asset update to take.
class HandleDrops {
  public:
    void push(UntypedAssetId id) {
        std::lock_guard lock(mutex_);
        dropped_.push_back(id);
    }
    std::vector<UntypedAssetId> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(dropped_, {});
    }

  private:
    std::mutex mutex_;
    std::vector<UntypedAssetId> dropped_;
};

class StrongHandle {
  public:
    StrongHandle(UntypedAssetId id, std::shared_ptr<HandleDrops> drops)
        : id_(id), drops_(std::move(drops)) {}
    StrongHandle(const StrongHandle&) = delete;
    StrongHandle& operator=(const StrongHandle&) = delete;
    ~StrongHandle() { drops_->push(id_); }
    UntypedAssetId id() const { return id_; }

  private:
    UntypedAssetId id_;
    std::shared_ptr<HandleDrops> drops_;
};

// Hands out asset indices (unique over all types) and strong handles.
class HandleCore {
  public:
    HandleCore() : drops_(std::make_shared<HandleDrops>()) {}
    std::uint64_t next_index() { return next_.fetch_add(1, std::memory_order_relaxed); }
    std::shared_ptr<StrongHandle> strong(UntypedAssetId id) {
        return std::make_shared<StrongHandle>(id, drops_);
    }
    HandleDrops& drops() { return *drops_; }

  private:
    std::atomic<std::uint64_t> next_{0};
    std::shared_ptr<HandleDrops> drops_;
};

}  // namespace detail

// A handle of any asset type, as dependencies are kept.
class UntypedHandle {
  public:
    UntypedHandle() = default;
    explicit UntypedHandle(std::shared_ptr<detail::StrongHandle> strong)
        : strong_(std::move(strong)), id_(strong_->id()) {}
    UntypedAssetId id() const { return id_; }
    bool is_strong() const { return strong_ != nullptr; }
    const std::shared_ptr<detail::StrongHandle>& strong() const { return strong_; }

  private:
    std::shared_ptr<detail::StrongHandle> strong_;
    UntypedAssetId id_;
};

template <class T>
class Handle {
  public:
    // An id-only handle that names no asset.
    Handle() = default;
    static Handle weak(AssetId<T> id) {
        Handle h;
        h.id_ = id;
        return h;
    }
    explicit Handle(std::shared_ptr<detail::StrongHandle> strong)
        : strong_(std::move(strong)), id_{strong_->id().index} {}

    AssetId<T> id() const { return id_; }
    UntypedAssetId untyped_id() const { return id_.untyped(); }
    bool is_strong() const { return strong_ != nullptr; }
    Handle clone_weak() const { return weak(id_); }
    UntypedHandle untyped() const { return strong_ ? UntypedHandle(strong_) : UntypedHandle(); }
    friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

  private:
    std::shared_ptr<detail::StrongHandle> strong_;
    AssetId<T> id_;
};

}  // namespace engine::asset

template <>
struct std::hash<engine::asset::UntypedAssetId> {
    std::size_t operator()(const engine::asset::UntypedAssetId& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.index);
    }
};
template <class T>
struct std::hash<engine::asset::AssetId<T>> {
    std::size_t operator()(const engine::asset::AssetId<T>& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.index);
    }
};
