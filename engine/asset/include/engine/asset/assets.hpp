#pragma once
// The store of all assets of one type, a resource. Loaded assets arrive here; code can also add
// its own. Every change is reported as an AssetEvent<T> at the next asset update.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <engine/asset/asset_events.hpp>
#include <engine/asset/handle.hpp>

namespace engine::asset {

template <class T>
class Assets {
  public:
    explicit Assets(std::shared_ptr<detail::HandleCore> core) : core_(std::move(core)) {}

    // Stores a new asset and returns its (first) strong handle.
    Handle<T> add(T value) {
        AssetId<T> id{core_->next_index()};
        insert(id, std::move(value));
        return Handle<T>(core_->strong(id.untyped()));
    }
    // Stores under an id: Added when new, Modified when it replaces a value.
    void insert(AssetId<T> id, T value) {
        auto [it, added] = values_.insert_or_assign(id.index, std::move(value));
        events_.push_back({added ? AssetEventKind::Added : AssetEventKind::Modified, id});
    }
    const T* get(AssetId<T> id) const {
        auto it = values_.find(id.index);
        return it == values_.end() ? nullptr : &it->second;
    }
    const T* get(const Handle<T>& handle) const { return get(handle.id()); }
    // Write access; reported as Modified.
    T* get_mut(AssetId<T> id) {
        auto it = values_.find(id.index);
        if (it == values_.end()) {
            return nullptr;
        }
        events_.push_back({AssetEventKind::Modified, id});
        return &it->second;
    }
    std::optional<T> remove(AssetId<T> id) {
        auto it = values_.find(id.index);
        if (it == values_.end()) {
            return std::nullopt;
        }
        std::optional<T> out(std::move(it->second));
        values_.erase(it);
        events_.push_back({AssetEventKind::Removed, id});
        return out;
    }
    bool contains(AssetId<T> id) const { return values_.contains(id.index); }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    template <class F>
    void for_each(F f) const {
        for (const auto& [index, value] : values_) {
            f(AssetId<T>{index}, value);
        }
    }

    // For the asset update.
    void report(AssetEvent<T> event) { events_.push_back(event); }
    std::vector<AssetEvent<T>> take_events() { return std::exchange(events_, {}); }

  private:
    std::shared_ptr<detail::HandleCore> core_;
    std::unordered_map<std::uint64_t, T> values_;
    std::vector<AssetEvent<T>> events_;
};

}  // namespace engine::asset
