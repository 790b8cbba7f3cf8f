#pragma once
// Owned groups: how queries over several components iterate densely.
//
// Every component type has its own sparse set (storage.hpp). A group owns two or more of these
// storages and keeps the entities that have all of its components at the front of each owned
// storage, in the same order in each: slot i of every owned storage, for i below `size`, is the
// same entity. A query whose required components include a group's owned ones walks that front
// range and reads each owned component at the slot it is walking, with no lookup per entity;
// only the components outside the group are probed through their sparse arrays.
//
// Groups are made by the world on the first query that needs one (at once when no other query
// is open, otherwise at the end of the running system), so callers never declare them. A
// storage belongs to one group at most: a later query over an overlapping set of components
// uses the largest group inside its own set, or else iterates its smallest storage and probes
// the others. Change ticks live beside the values and move with them, so Added and Changed keep
// working; the membership is kept up to date by every insert and erase on an owned storage.
// Forming a group reorders its storages, as removals do, never during an open query.

#include <cstdint>
#include <vector>

namespace engine::ecs {

class StorageBase;

struct Group {
    std::vector<StorageBase*> owned;  // in component type order
    std::uint32_t size = 0;

    bool owns(const StorageBase* storage) const;
    // Called by an owned storage after it gained or before it loses the entity at `index`.
    void joined(std::uint32_t index);
    void leaving(std::uint32_t index);
    // Brings every entity that has all owned components to the front.
    void gather();
};

}  // namespace engine::ecs
