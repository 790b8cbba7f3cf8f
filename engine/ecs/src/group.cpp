#include <engine/ecs/group.hpp>

#include <algorithm>

#include <engine/ecs/storage.hpp>

namespace engine::ecs {

bool Group::owns(const StorageBase* storage) const {
    return std::find(owned.begin(), owned.end(), storage) != owned.end();
}

void Group::joined(std::uint32_t index) {
    for (const StorageBase* s : owned) {
        if (!s->contains(index)) {
            return;
        }
    }
    // The entity was just appended to one storage, so it is not among the members yet.
    for (StorageBase* s : owned) {
        s->swap_dense(s->dense_index(index), size);
    }
    ++size;
}

void Group::leaving(std::uint32_t index) {
    auto dense = owned.front()->dense_index(index);
    if (dense == StorageBase::npos || dense >= size) {
        return;
    }
    --size;
    for (StorageBase* s : owned) {
        s->swap_dense(s->dense_index(index), size);
    }
}

void Group::gather() {
    StorageBase* smallest = *std::min_element(
        owned.begin(), owned.end(),
        [](const StorageBase* a, const StorageBase* b) { return a->size() < b->size(); });
    size = 0;
    // Swapping only moves members to slots already walked, so one pass finds them all.
    for (std::size_t pos = 0; pos < smallest->size(); ++pos) {
        std::uint32_t index = smallest->entities()[pos].index;
        bool member = std::all_of(owned.begin(), owned.end(),
                                  [&](const StorageBase* s) { return s->contains(index); });
        if (member) {
            for (StorageBase* s : owned) {
                s->swap_dense(s->dense_index(index), size);
            }
            ++size;
        }
    }
}

void StorageBase::joined(std::uint32_t index) {
    group_->joined(index);
}
void StorageBase::leaving(std::uint32_t index) {
    group_->leaving(index);
}

}  // namespace engine::ecs
