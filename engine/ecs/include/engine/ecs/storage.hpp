#pragma once
// Sparse-set storage: one per component type. Values sit densely packed for fast iteration; a
// sparse array maps entity indices to their dense slot. Removal swaps the last value in.

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ecs/type_id.hpp>

namespace engine::ecs {

class StorageBase {
  public:
    static constexpr std::uint32_t npos = std::numeric_limits<std::uint32_t>::max();

    StorageBase(TypeId component, TypeId remove_event, const void* remove_payload,
                std::string_view name)
        : component_(component),
          remove_event_(remove_event),
          remove_payload_(remove_payload),
          name_(name) {}
    virtual ~StorageBase() = default;
    StorageBase(const StorageBase&) = delete;
    StorageBase& operator=(const StorageBase&) = delete;

    virtual void erase(std::uint32_t index) = 0;

    std::uint32_t dense_index(std::uint32_t index) const {
        return index < sparse_.size() ? sparse_[index] : npos;
    }
    bool contains(std::uint32_t index) const { return dense_index(index) != npos; }
    std::span<const Entity> entities() const { return entities_; }
    std::size_t size() const { return entities_.size(); }
    ComponentTicks& ticks_at(std::uint32_t dense) { return ticks_[dense]; }
    const ComponentTicks& ticks_at(std::uint32_t dense) const { return ticks_[dense]; }

    TypeId component() const { return component_; }
    // The removal event of this component type and its (empty) payload object.
    TypeId remove_event() const { return remove_event_; }
    const void* remove_payload() const { return remove_payload_; }
    std::string_view name() const { return name_; }

  protected:
    // Appends the bookkeeping for a new dense slot and returns its index.
    std::uint32_t push_slot(Entity e, Tick tick) {
        if (e.index >= sparse_.size()) {
            sparse_.resize(std::size_t{e.index} + 1, npos);
        }
        auto dense = static_cast<std::uint32_t>(entities_.size());
        sparse_[e.index] = dense;
        entities_.push_back(e);
        ticks_.push_back({tick, tick});
        return dense;
    }
    // Moves the last slot into `dense` and drops the last.
    void pop_slot(std::uint32_t index, std::uint32_t dense) {
        auto last = static_cast<std::uint32_t>(entities_.size() - 1);
        if (dense != last) {
            entities_[dense] = entities_[last];
            ticks_[dense] = ticks_[last];
            sparse_[entities_[dense].index] = dense;
        }
        entities_.pop_back();
        ticks_.pop_back();
        sparse_[index] = npos;
    }

  private:
    std::vector<std::uint32_t> sparse_;
    std::vector<Entity> entities_;
    std::vector<ComponentTicks> ticks_;
    TypeId component_;
    TypeId remove_event_;
    const void* remove_payload_;
    std::string_view name_;
};

template <class T>
class SparseSet final : public StorageBase {
  public:
    SparseSet(TypeId remove_event, const void* remove_payload)
        : StorageBase(type_id<T>(), remove_event, remove_payload, type_name<T>()) {}

    T* get(std::uint32_t index) {
        auto dense = dense_index(index);
        return dense == npos ? nullptr : &values_[dense];
    }
    const T* get(std::uint32_t index) const {
        auto dense = dense_index(index);
        return dense == npos ? nullptr : &values_[dense];
    }
    T& value_at(std::uint32_t dense) { return values_[dense]; }

    // Returns true when the component is new on the entity, false when it replaced a value.
    bool insert(Entity e, T&& value, Tick tick) {
        auto dense = dense_index(e.index);
        if (dense != npos) {
            values_[dense] = std::move(value);
            ticks_at(dense).changed = tick;
            return false;
        }
        values_.push_back(std::move(value));
        push_slot(e, tick);
        return true;
    }

    void erase(std::uint32_t index) override {
        auto dense = dense_index(index);
        if (dense == npos) {
            return;
        }
        if (dense + 1 != values_.size()) {
            values_[dense] = std::move(values_.back());
        }
        values_.pop_back();
        pop_slot(index, dense);
    }

    // Moves the value out and erases it.
    T take(std::uint32_t index) {
        T value = std::move(values_[dense_index(index)]);
        erase(index);
        return value;
    }

  private:
    std::vector<T> values_;
};

}  // namespace engine::ecs
