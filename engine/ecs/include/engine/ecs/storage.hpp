#pragma once
// Sparse-set storage: one per component type. Values sit densely packed for fast iteration; a
// sparse array maps entity indices to their dense slot. Removal swaps the last value in.
// A storage may belong to a group (group.hpp), which keeps the entities it shares with the
// group's other storages at the front, in the same order in each.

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

struct Group;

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
    // Exchanges two dense slots (value, entity, ticks); the group order relies on it.
    virtual void swap_dense(std::uint32_t a, std::uint32_t b) = 0;

    std::uint32_t dense_index(std::uint32_t index) const {
        return index < sparse_.size() ? sparse_[index] : npos;
    }
    bool contains(std::uint32_t index) const { return dense_index(index) != npos; }
    std::span<const Entity> entities() const { return entities_; }
    std::size_t size() const { return entities_.size(); }
    // Change ticks sit in two arrays beside the values: a write marks only `changed`.
    Tick& added_at(std::uint32_t dense) { return added_[dense]; }
    Tick added_at(std::uint32_t dense) const { return added_[dense]; }
    Tick& changed_at(std::uint32_t dense) { return changed_[dense]; }
    Tick changed_at(std::uint32_t dense) const { return changed_[dense]; }
    Tick* added_ticks() { return added_.data(); }
    Tick* changed_ticks() { return changed_.data(); }
    void check_change_ticks(Tick now) {
        for (Tick& tick : added_) {
            clamp_tick(tick, now);
        }
        for (Tick& tick : changed_) {
            clamp_tick(tick, now);
        }
    }

    TypeId component() const { return component_; }
    // The removal event of this component type and its (empty) payload object.
    TypeId remove_event() const { return remove_event_; }
    const void* remove_payload() const { return remove_payload_; }
    std::string_view name() const { return name_; }
    Group* group() const { return group_; }
    void set_group(Group* group) { group_ = group; }

  protected:
    // Appends the bookkeeping for a new dense slot and returns its index.
    std::uint32_t push_slot(Entity e, Tick tick) {
        if (e.index >= sparse_.size()) {
            sparse_.resize(std::size_t{e.index} + 1, npos);
        }
        auto dense = static_cast<std::uint32_t>(entities_.size());
        sparse_[e.index] = dense;
        entities_.push_back(e);
        added_.push_back(tick);
        changed_.push_back(tick);
        return dense;
    }
    // Moves the last slot into `dense` and drops the last.
    void pop_slot(std::uint32_t index, std::uint32_t dense) {
        auto last = static_cast<std::uint32_t>(entities_.size() - 1);
        if (dense != last) {
            entities_[dense] = entities_[last];
            added_[dense] = added_[last];
            changed_[dense] = changed_[last];
            sparse_[entities_[dense].index] = dense;
        }
        entities_.pop_back();
        added_.pop_back();
        changed_.pop_back();
        sparse_[index] = npos;
    }
    void swap_slots(std::uint32_t a, std::uint32_t b) {
        std::swap(entities_[a], entities_[b]);
        std::swap(added_[a], added_[b]);
        std::swap(changed_[a], changed_[b]);
        sparse_[entities_[a].index] = a;
        sparse_[entities_[b].index] = b;
    }
    // Lets the group move a new member to the front; called after the value is in place.
    void joined(std::uint32_t index);
    // Lets the group move a leaving member out of the front; called before it is erased.
    void leaving(std::uint32_t index);

  private:
    std::vector<std::uint32_t> sparse_;
    std::vector<Entity> entities_;
    std::vector<Tick> added_;
    std::vector<Tick> changed_;
    TypeId component_;
    TypeId remove_event_;
    const void* remove_payload_;
    std::string_view name_;
    Group* group_ = nullptr;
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
    T* values() { return values_.data(); }

    // Returns true when the component is new on the entity, false when it replaced a value.
    bool insert(Entity e, T&& value, Tick tick) {
        auto dense = dense_index(e.index);
        if (dense != npos) {
            values_[dense] = std::move(value);
            changed_at(dense) = tick;
            return false;
        }
        values_.push_back(std::move(value));
        push_slot(e, tick);
        if (group() != nullptr) {
            joined(e.index);
        }
        return true;
    }

    void erase(std::uint32_t index) override {
        if (group() != nullptr && contains(index)) {
            leaving(index);
        }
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

    void swap_dense(std::uint32_t a, std::uint32_t b) override {
        if (a != b) {
            std::swap(values_[a], values_[b]);
            swap_slots(a, b);
        }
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
