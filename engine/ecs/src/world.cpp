/*
 * Keeps a world's entities, component storages, resources, observers and storage groups consistent
 * with each other. An entity is a slot index plus a generation; its slot goes from free to alive,
 * directly or by way of reserved, and back to free on despawn. Parent and Children are components
 * that mirror each other, so the hierarchy code changes both sides together. Work that would upset
 * running code is held back: reserved ids become alive at a flush, and groups wait until no query
 * is open.
 */
#include <engine/ecs/world.hpp>

#include <algorithm>

#include <fmt/core.h>

#include <engine/log/log.hpp>

namespace engine::ecs {

World::World() = default;

World::~World() {
    // Observers first (their state may hold commands), then components, then resources in
    // reverse order of insertion, so later resources may rely on earlier ones while dropped.
    observers_.clear();
    storage_list_.clear();
    storages_.clear();
    for (auto it = resource_order_.rbegin(); it != resource_order_.rend(); ++it) {
        drop_resource(*it);
    }
}

// Reuses the index freed last, or grows slots_. Despawn has already raised the generation, so a
// handle to the slot's former entity does not equal the new one. The caller must set the slot's
// state.
Entity World::allocate_slot() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    return {index, slots_[index].generation};
}

Entity World::spawn_empty() {
    Entity e = allocate_slot();
    slots_[e.index].state = SlotState::alive;
    ++alive_count_;
    return e;
}

// Gives out an id without counting the entity as alive; flush_reserved does that later.
Entity World::reserve_entity() {
    Entity e = allocate_slot();
    slots_[e.index].state = SlotState::reserved;
    reserved_.push_back(e.index);
    return e;
}

void World::flush_reserved() {
    for (std::uint32_t index : reserved_) {
        // Only slots still reserved are counted, so alive_count_ goes up once per entity.
        if (slots_[index].state == SlotState::reserved) {
            slots_[index].state = SlotState::alive;
            ++alive_count_;
        }
    }
    reserved_.clear();
}

// Brings all reserved entities to life, not just this one, if e is waiting. An index out of range
// or an old generation gives false and changes nothing.
bool World::flush_if_reserved(Entity e) {
    if (e.index >= slots_.size() || slots_[e.index].state != SlotState::reserved ||
        slots_[e.index].generation != e.generation) {
        return false;
    }
    flush_reserved();
    return true;
}

bool World::despawn(Entity e) {
    if (!contains(e)) {
        return false;
    }
    // Observers see every component before any is removed.
    for (std::size_t i = 0; i < storage_list_.size(); ++i) {
        StorageBase* set = storage_list_[i];
        if (set->contains(e.index)) {
            trigger_raw(set->remove_event(), set->remove_payload(), e);
        }
    }
    if (!contains(e)) {
        return true;  // an observer despawned it meanwhile
    }
    // Must come before the storages are erased, since the Parent component is what leads to the
    // parent's child list.
    detach_from_parent(e);
    if (SparseSet<Children>* kids = find_storage<Children>()) {
        if (Children* children = kids->get(e.index)) {
            SparseSet<Parent>& parents = storage<Parent>();
            // The children stay alive and become roots; only their link to e goes.
            for (Entity child : children->children_) {
                parents.erase(child.index);
            }
        }
    }
    for (StorageBase* set : storage_list_) {
        set->erase(e.index);
    }
    // Spares the search through all observer lists when no observer targets an entity.
    if (entity_observers_ > 0) {
        remove_entity_observers(e);
    }
    EntitySlot& slot = slots_[e.index];
    slot.state = SlotState::free;
    // Makes handles that are still held elsewhere stale before the index can be given out again.
    ++slot.generation;
    free_.push_back(e.index);
    --alive_count_;
    return true;
}

void World::despawn_recursive(Entity e) {
    if (!contains(e)) {
        return;
    }
    if (const Children* children = get<Children>(e)) {
        // Despawning a child takes it out of this very list, and the last one removes the Children
        // component, so the loop needs its own copy.
        std::vector<Entity> copy(children->begin(), children->end());
        for (Entity child : copy) {
            despawn_recursive(child);
        }
    }
    despawn(e);
}

// Removes the link on both sides. It does nothing for an entity without a parent.
void World::detach_from_parent(Entity child) {
    SparseSet<Parent>* parents = find_storage<Parent>();
    const Parent* link = parents != nullptr ? parents->get(child.index) : nullptr;
    if (link == nullptr) {
        return;
    }
    Entity parent = link->get();
    SparseSet<Children>& kids = storage<Children>();
    auto dense = kids.dense_index(parent.index);
    if (dense != StorageBase::npos) {
        auto& list = kids.value_at(dense).children_;
        std::erase(list, child);
        // The list is edited in place, so its change tick is set by hand.
        kids.changed_at(dense) = change_tick_;
        // An entity without children has no Children component, so a query for Children does not
        // meet empty lists left by this function.
        if (list.empty()) {
            kids.erase(parent.index);
        }
    }
    parents->erase(child.index);
}

std::expected<void, std::string> World::set_parent(Entity child, Entity parent) {
    if (!contains(child) || !contains(parent)) {
        return std::unexpected(
            fmt::format("cannot make {} a child of {}: entity does not exist", child, parent));
    }
    // Climbs from the new parent to its root and refuses if the child is on the way. The climb
    // starts at the parent itself, which also rules out parenting an entity to itself. It ends
    // because this check keeps loops out of the links made here.
    for (Entity up = parent; !up.is_placeholder();) {
        if (up == child) {
            return std::unexpected(
                fmt::format("cannot make {} a child of {}: that would make it its own ancestor",
                            child, parent));
        }
        const Parent* link = get<Parent>(up);
        up = link != nullptr ? link->get() : Entity::placeholder();
    }
    // Setting the same parent again keeps the child's place in the list and marks nothing as
    // changed.
    if (const Parent* link = get<Parent>(child); link != nullptr && link->get() == parent) {
        return {};
    }
    detach_from_parent(child);
    storage<Parent>().insert(child, Parent(parent), change_tick_);
    SparseSet<Children>& kids = storage<Children>();
    if (!kids.contains(parent.index)) {
        kids.insert(parent, Children(), change_tick_);
    }
    auto dense = kids.dense_index(parent.index);
    kids.value_at(dense).children_.push_back(child);
    kids.changed_at(dense) = change_tick_;
    return {};
}

void World::remove_parent(Entity child) {
    if (contains(child)) {
        detach_from_parent(child);
    }
}

std::vector<Entity> World::descendants(Entity e) const {
    std::vector<Entity> out;
    std::vector<Entity> stack;
    auto push_children = [&](Entity of) {
        if (const Children* children = get<Children>(of)) {
            // Pushed in reverse so that the first child is popped first. For a root with children
            // a and b, where a has a1, the stack gives a, a1, b.
            for (auto it = children->children_.rbegin(); it != children->children_.rend(); ++it) {
                stack.push_back(*it);
            }
        }
    };
    push_children(e);
    while (!stack.empty()) {
        Entity next = stack.back();
        stack.pop_back();
        out.push_back(next);
        push_children(next);
    }
    return out;
}

std::string missing_resource_message(std::string_view type_name) {
    return fmt::format("resource {} is missing", type_name);
}

void World::missing_resource(std::string_view name) {
    log::error("engine::ecs", "{}", missing_resource_message(name));
    std::abort();
}

// Type ids index the vector directly, so it grows up to the largest id asked for. Growing it
// invalidates references returned earlier.
World::ResourceSlot& World::resource_slot(TypeId id) {
    if (id >= resources_.size()) {
        resources_.resize(std::size_t{id} + 1);
    }
    return resources_[id];
}

void World::drop_resource(TypeId id) {
    if (id >= resources_.size() || resources_[id].value == nullptr) {
        return;
    }
    ResourceSlot& slot = resources_[id];
    // The slot is emptied before the destructor runs, so dropping the same resource again from
    // inside it returns early.
    void* value = std::exchange(slot.value, nullptr);
    slot.destroy(value);
    std::erase(resource_order_, id);
}

ObserverId World::add_observer(TypeId event, Entity target, std::shared_ptr<System> observer) {
    ObserverId id = next_observer_++;
    observers_[event].push_back({id, target, std::move(observer)});
    if (event >= observed_.size()) {
        observed_.resize(std::size_t{event} + 1);
    }
    ++observed_[event];
    if (!target.is_placeholder()) {
        ++entity_observers_;
    }
    return id;
}

void World::remove_observer(ObserverId id) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        auto& list = it->second;
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const ObserverSlot& slot) { return slot.id == id; });
        if (found != list.end()) {
            if (!found->target.is_placeholder()) {
                --entity_observers_;
            }
            --observed_[it->first];
            list.erase(found);
            if (list.empty()) {
                observers_.erase(it);
            }
            // Returns at once, as the erase may have invalidated the iterator.
            return;
        }
    }
}

void World::remove_entity_observers(Entity e) {
    for (auto it = observers_.begin(); it != observers_.end();) {
        auto removed =
            std::erase_if(it->second, [&](const ObserverSlot& s) { return s.target == e; });
        entity_observers_ -= removed;
        it = it->second.empty() ? observers_.erase(it) : std::next(it);
    }
}

void World::run_observers(TypeId event, const void* data, Entity target) {
    auto it = observers_.find(event);
    if (it == observers_.end()) {
        return;
    }
    // Copied: observers may add or remove observers while they run.
    std::vector<std::shared_ptr<System>> matching;
    for (const ObserverSlot& slot : it->second) {
        // An observer with no target hears every trigger of the event; one with a target hears
        // only triggers on that entity.
        if (slot.target.is_placeholder() || (slot.target == target && !target.is_placeholder())) {
            matching.push_back(slot.system);
        }
    }
    TriggerContext context{data, target};
    // The shared pointers keep an observer alive if it is removed during the loop, so it still
    // runs for this trigger.
    for (auto& observer : matching) {
        observer->run(*this, &context);
    }
}

// Pulls very old ticks forward before wrap-around can make them look recent, and returns true if
// it did. Systems in a Schedule are not reached from here and need Schedule::check_change_ticks.
bool World::check_change_ticks() {
    // The cast keeps the difference modulo the tick range. A last check at the largest tick and a
    // current tick of 2 give an age of 3.
    if (Tick(change_tick_ - last_check_tick_) < check_tick_threshold) {
        return false;
    }
    for (StorageBase* storage : storage_list_) {
        storage->check_change_ticks(change_tick_);
    }
    for (ResourceSlot& slot : resources_) {
        clamp_tick(slot.ticks.added, change_tick_);
        clamp_tick(slot.ticks.changed, change_tick_);
    }
    for (auto& [event, slots] : observers_) {
        for (ObserverSlot& slot : slots) {
            slot.system->check_change_ticks(change_tick_);
        }
    }
    last_check_tick_ = change_tick_;
    return true;
}

void World::apply(CommandQueue& queue) {
    // Entities reserved earlier must be alive before commands touch them. The second flush picks
    // up ids reserved while the commands ran.
    flush_reserved();
    queue.run_all(*this);
    flush_reserved();
    settle_groups();
}

Group* World::group_for(std::span<StorageBase* const> required) {
    auto inside = [&](const StorageBase* s) {
        return std::find(required.begin(), required.end(), s) != required.end();
    };
    Group* best = nullptr;
    for (const auto& group : groups_) {
        // Picks the largest group whose storages are all required. With a group of A and B, a
        // request for A, B and C gets that group, while one for B and C gets null because B is
        // already taken.
        if (std::all_of(group->owned.begin(), group->owned.end(), inside) &&
            (best == nullptr || group->owned.size() > best->owned.size())) {
            best = group.get();
        }
    }
    if (best != nullptr || required.size() < 2 ||
        std::any_of(required.begin(), required.end(),
                    [](const StorageBase* s) { return s->group() != nullptr; })) {
        return best;
    }
    std::vector<StorageBase*> storages(required.begin(), required.end());
    // Sorted so that the same storages asked for in another order compare equal in
    // pending_groups_.
    std::sort(storages.begin(), storages.end(), [](const StorageBase* a, const StorageBase* b) {
        return a->component() < b->component();
    });
    // Forming a group reorders its storages, which must not happen under an open query. The
    // request is then noted once and the caller gets null.
    if (open_queries_ == 0) {
        return make_group(std::move(storages));
    }
    if (std::find(pending_groups_.begin(), pending_groups_.end(), storages) ==
        pending_groups_.end()) {
        pending_groups_.push_back(std::move(storages));
    }
    return nullptr;
}

void World::settle_groups() {
    if (open_queries_ != 0 || pending_groups_.empty()) {
        return;
    }
    for (auto& storages : std::exchange(pending_groups_, {})) {
        // Checked again because an entry made earlier in this loop may have taken a storage. Of
        // pending A+B and B+C, the second is dropped.
        bool free = std::none_of(storages.begin(), storages.end(),
                                 [](const StorageBase* s) { return s->group() != nullptr; });
        if (free) {
            make_group(std::move(storages));
        }
    }
}

Group* World::make_group(std::vector<StorageBase*> storages) {
    // Allocated on its own so that the pointer handed to the storages stays valid when groups_
    // grows.
    auto group = std::make_unique<Group>();
    group->owned = std::move(storages);
    group->gather();
    for (StorageBase* s : group->owned) {
        s->set_group(group.get());
    }
    groups_.push_back(std::move(group));
    return groups_.back().get();
}

}  // namespace engine::ecs
