#pragma once
// The world: entities, their components in sparse sets, resources by type, observers, and the
// hierarchy. Everything runs on one thread; systems reach the world through their parameters.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <engine/ecs/command_queue.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/group.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/storage.hpp>
#include <engine/ecs/system_base.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ecs/type_id.hpp>

namespace engine::ecs {

// The engine's text for a resource that is needed and absent: "resource <type> is missing".
std::string missing_resource_message(std::string_view type_name);

// Lifecycle events, raised on the entity: after a component is added (not when it is replaced),
// and before one is removed or its entity despawned, while it can still be read.
template <class C>
struct OnAdd {};
template <class C>
struct OnRemove {};

// The payload objects handed to observers of lifecycle events.
template <class E>
inline constexpr E lifecycle_event{};

using ObserverId = std::uint64_t;

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- entities ---
    Entity spawn_empty();
    template <class... C>
    Entity spawn(C&&... components) {
        Entity e = spawn_empty();
        insert(e, std::forward<C>(components)...);
        return e;
    }
    // An id that is valid at once; the entity comes alive at the next flush (see apply).
    Entity reserve_entity();
    void flush_reserved();
    bool contains(Entity e) const {
        return e.index < slots_.size() && slots_[e.index].state == SlotState::alive &&
               slots_[e.index].generation == e.generation;
    }
    std::size_t entity_count() const { return alive_count_; }
    // Removes the entity and its components; its children lose their parent. False if absent.
    bool despawn(Entity e);
    // Despawns the entity and all its descendants; absent entities are skipped.
    void despawn_recursive(Entity e);

    // Adds or replaces components. False (and nothing done) when the entity is not alive; a
    // reserved entity comes alive first.
    template <class... C>
    bool insert(Entity e, C&&... components) {
        (check_insertable<std::decay_t<C>>(), ...);
        if (!contains(e) && !flush_if_reserved(e)) {
            return false;
        }
        if constexpr (sizeof...(C) > 0) {
            bool added[] = {storage<std::decay_t<C>>().insert(
                e, std::decay_t<C>(std::forward<C>(components)), change_tick_)...};
            std::size_t i = 0;
            ((added[i++] ? trigger_raw(type_id<OnAdd<std::decay_t<C>>>(),
                                       &lifecycle_event<OnAdd<std::decay_t<C>>>, e)
                         : void()),
             ...);
        }
        return true;
    }
    // True when the entity had the component.
    template <class C>
    bool remove(Entity e) {
        check_insertable<C>();
        SparseSet<C>* set = find_storage<C>();
        if (set == nullptr || !contains(e) || !set->contains(e.index)) {
            return false;
        }
        trigger_raw(type_id<OnRemove<C>>(), &lifecycle_event<OnRemove<C>>, e);
        set->erase(e.index);
        return true;
    }
    template <class C>
    const C* get(Entity e) const {
        const SparseSet<C>* set = find_storage<C>();
        return set != nullptr && contains(e) ? set->get(e.index) : nullptr;
    }
    // Write access that marks the component changed; null when absent.
    template <class C>
    Mut<C> get_mut(Entity e) {
        SparseSet<C>* set = find_storage<C>();
        if (set == nullptr || !contains(e)) {
            return {};
        }
        auto dense = set->dense_index(e.index);
        if (dense == StorageBase::npos) {
            return {};
        }
        return Mut<C>(&set->value_at(dense), &set->added_at(dense), &set->changed_at(dense),
                      change_tick_, change_tick_);
    }
    template <class C>
    bool has(Entity e) const {
        return get<C>(e) != nullptr;
    }

    // --- hierarchy ---
    // Makes `child` the last child of `parent`, leaving any earlier parent. Refused when either
    // entity is absent or when `parent` is `child` or one of its descendants.
    std::expected<void, std::string> set_parent(Entity child, Entity parent);
    void remove_parent(Entity child);
    // Every descendant, depth first, in children order.
    std::vector<Entity> descendants(Entity e) const;

    // --- resources ---
    template <class T>
    T& insert_resource(T value) {
        ResourceSlot& slot = resource_slot(type_id<T>());
        if (slot.value != nullptr) {
            *static_cast<T*>(slot.value) = std::move(value);
            slot.ticks.changed = change_tick_;
        } else {
            slot.value = new T(std::move(value));
            slot.destroy = [](void* p) { delete static_cast<T*>(p); };
            slot.ticks = {change_tick_, change_tick_};
            slot.name = type_name<T>();
            resource_order_.push_back(type_id<T>());
        }
        return *static_cast<T*>(slot.value);
    }
    // Inserts T built from `args` only when no T exists yet; returns the one that is there.
    template <class T, class... A>
    T& init_resource(A&&... args) {
        if (T* existing = find_resource<T>()) {
            return *existing;
        }
        return insert_resource<T>(T(std::forward<A>(args)...));
    }
    template <class T>
    bool contains_resource() const {
        return find_resource<T>() != nullptr;
    }
    template <class T>
    const T* get_resource() const {
        return find_resource<T>();
    }
    // Marks the resource changed; null when absent.
    template <class T>
    T* get_resource_mut() {
        T* value = find_resource<T>();
        if (value != nullptr) {
            resources_[type_id<T>()].ticks.changed = change_tick_;
        }
        return value;
    }
    // Precondition: the resource exists. A missing one is a wiring fault: it ends the process.
    template <class T>
    const T& resource() const {
        const T* value = find_resource<T>();
        if (value == nullptr) {
            missing_resource(type_name<T>());
        }
        return *value;
    }
    template <class T>
    T& resource_mut() {
        T* value = get_resource_mut<T>();
        if (value == nullptr) {
            missing_resource(type_name<T>());
        }
        return *value;
    }
    template <class T>
    std::optional<T> remove_resource() {
        T* value = find_resource<T>();
        if (value == nullptr) {
            return std::nullopt;
        }
        std::optional<T> out(std::move(*value));
        drop_resource(type_id<T>());
        return out;
    }
    template <class T>
    T* find_resource() const {
        auto id = type_id<T>();
        return id < resources_.size() ? static_cast<T*>(resources_[id].value) : nullptr;
    }
    ComponentTicks* resource_ticks(TypeId id) { return &resources_[id].ticks; }

    // --- change ticks ---
    // The tick that writes outside systems (and commands) carry now.
    Tick change_tick() const { return change_tick_; }
    // Gives a system run its tick and moves the world past it, so that whatever happens after
    // the run (its commands, direct writes) is newer than the run itself.
    Tick increment_change_tick() { return change_tick_++; }
    // Keeps every stored tick young enough to compare across the wrap (tick.hpp): once every
    // check_tick_threshold ticks it clamps the ticks of components, resources and observers.
    // Returns whether it did, so that the owner of the schedules clamps its systems too.
    bool check_change_ticks();

    // --- observers ---
    // `target` placeholder: sees every trigger of the event; otherwise only those on `target`,
    // and the observer goes away with that entity.
    ObserverId add_observer(TypeId event, Entity target, std::shared_ptr<System> observer);
    void remove_observer(ObserverId id);
    template <class E>
    void trigger(const E& event) {
        trigger_raw(type_id<E>(), &event, Entity::placeholder());
    }
    template <class E>
    void trigger_targets(const E& event, Entity target) {
        trigger_raw(type_id<E>(), &event, target);
    }
    void trigger_raw(TypeId event, const void* data, Entity target) {
        if (event < observed_.size() && observed_[event] > 0) {
            run_observers(event, data, target);
        }
    }

    // --- deferred work ---
    // Brings reserved entities to life and runs the queue's commands.
    void apply(CommandQueue& queue);

    // --- storage access for queries ---
    template <class C>
    SparseSet<C>& storage() {
        auto id = type_id<C>();
        if (id >= storages_.size()) {
            storages_.resize(std::size_t{id} + 1);
        }
        if (!storages_[id]) {
            storages_[id] = std::make_unique<SparseSet<C>>(type_id<OnRemove<C>>(),
                                                           &lifecycle_event<OnRemove<C>>);
            storage_list_.push_back(storages_[id].get());
        }
        return static_cast<SparseSet<C>&>(*storages_[id]);
    }
    template <class C>
    SparseSet<C>* find_storage() const {
        auto id = type_id<C>();
        return id < storages_.size() ? static_cast<SparseSet<C>*>(storages_[id].get()) : nullptr;
    }
    std::uint32_t slot_count() const { return static_cast<std::uint32_t>(slots_.size()); }
    // The live entity in a slot, or the placeholder.
    Entity entity_in_slot(std::uint32_t index) const {
        const EntitySlot& slot = slots_[index];
        return slot.state == SlotState::alive ? Entity{index, slot.generation}
                                              : Entity::placeholder();
    }

    // --- groups (group.hpp), for queries ---
    // The largest group whose storages are all in `required`; when there is none and no
    // required storage belongs to a group yet, one is made for them, at once when no query is
    // open and otherwise at the next settle_groups. Null when the query has to probe.
    Group* group_for(std::span<StorageBase* const> required);
    // Makes the groups asked for while queries were open, once none is.
    void settle_groups();
    void query_opened() { ++open_queries_; }
    void query_closed() { --open_queries_; }

  private:
    enum class SlotState : std::uint8_t { free, reserved, alive };
    struct EntitySlot {
        std::uint32_t generation = 0;
        SlotState state = SlotState::free;
    };
    struct ResourceSlot {
        void* value = nullptr;
        void (*destroy)(void*) = nullptr;
        ComponentTicks ticks;
        std::string_view name;
    };
    struct ObserverSlot {
        ObserverId id;
        Entity target;
        std::shared_ptr<System> system;
    };

    template <class C>
    static constexpr void check_insertable() {
        static_assert(!std::is_same_v<C, Parent> && !std::is_same_v<C, Children>,
                      "Parent and Children change only through set_parent/remove_parent");
        static_assert(std::is_move_constructible_v<C> && std::is_move_assignable_v<C>,
                      "components must be movable");
    }
    [[noreturn]] static void missing_resource(std::string_view name);
    ResourceSlot& resource_slot(TypeId id);
    void drop_resource(TypeId id);
    void detach_from_parent(Entity child);
    void remove_entity_observers(Entity e);
    void run_observers(TypeId event, const void* data, Entity target);
    Entity allocate_slot();
    bool flush_if_reserved(Entity e);
    Group* make_group(std::vector<StorageBase*> storages);

    std::vector<EntitySlot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> reserved_;
    std::size_t alive_count_ = 0;

    std::vector<std::unique_ptr<StorageBase>> storages_;
    std::vector<StorageBase*> storage_list_;

    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<std::vector<StorageBase*>> pending_groups_;
    std::size_t open_queries_ = 0;

    std::vector<ResourceSlot> resources_;
    std::vector<TypeId> resource_order_;

    std::unordered_map<TypeId, std::vector<ObserverSlot>> observers_;
    std::vector<std::uint32_t> observed_;  // observers per event type, for a cheap "none" check
    std::size_t entity_observers_ = 0;
    ObserverId next_observer_ = 1;

    Tick change_tick_ = 1;
    Tick last_check_tick_ = 1;
};

}  // namespace engine::ecs
