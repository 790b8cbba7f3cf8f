/*
 * Hands finished downloads over between threads: every method takes the one mutex behind
 * `shared_`, and going through that pointer is what lets const methods change the list.
 */
#include "kovali/games/announcements.hpp"

#include <utility>

namespace kovali {

bool AnnouncementQueue::offer(Announcement announcement) const {
    std::lock_guard lock(shared_->mutex);
    // A full queue turns the newcomer away; the four already waiting stay.
    if (shared_->items.size() >= capacity)
        return false;
    shared_->items.push_back(std::move(announcement));
    return true;
}

std::vector<Announcement> AnnouncementQueue::take() const {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->items, {});
}

void AnnouncementQueue::clear() const {
    std::lock_guard lock(shared_->mutex);
    shared_->items.clear();
}

std::size_t AnnouncementQueue::size() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->items.size();
}

}  // namespace kovali
