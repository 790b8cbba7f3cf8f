#include <engine/ecs/command_queue.hpp>

#include <algorithm>
#include <cstdint>

namespace engine::ecs {

namespace {
constexpr std::size_t block_size = 16 * 1024;
}

CommandQueue::CommandQueue(CommandQueue&& other) noexcept
    : entries_(std::move(other.entries_)),
      blocks_(std::move(other.blocks_)),
      current_(std::exchange(other.current_, 0)),
      cursor_(std::exchange(other.cursor_, nullptr)),
      limit_(std::exchange(other.limit_, nullptr)),
      running_(std::exchange(other.running_, false)) {}

CommandQueue& CommandQueue::operator=(CommandQueue&& other) noexcept {
    if (this != &other) {
        destroy_all();
        entries_ = std::move(other.entries_);
        blocks_ = std::move(other.blocks_);
        current_ = std::exchange(other.current_, 0);
        cursor_ = std::exchange(other.cursor_, nullptr);
        limit_ = std::exchange(other.limit_, nullptr);
        running_ = std::exchange(other.running_, false);
    }
    return *this;
}

CommandQueue::~CommandQueue() {
    destroy_all();
}

void* CommandQueue::allocate(std::size_t size, std::size_t align) {
    // The current block is full: move on to the next kept block that has room, else a new one
    // with room for the value at any alignment.
    auto fits = [&](const Block& block) { return size + align <= block.capacity; };
    if (cursor_ != nullptr) {
        ++current_;
    }
    while (current_ < blocks_.size() && !fits(blocks_[current_])) {
        ++current_;
    }
    if (current_ == blocks_.size()) {
        std::size_t capacity = std::max(block_size, size + align);
        blocks_.push_back({std::make_unique<std::byte[]>(capacity), capacity});
    }
    Block& block = blocks_[current_];
    cursor_ = block.bytes.get();
    limit_ = cursor_ + block.capacity;
    return bump(size, align);
}

void CommandQueue::run_all(World& world) {
    if (running_) {
        return;
    }
    running_ = true;
    // Index loop: commands may push further commands onto this queue while it runs.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry entry = entries_[i];
        entry.run(entry.object, &world);
    }
    entries_.clear();
    current_ = 0;
    cursor_ = blocks_.empty() ? nullptr : blocks_.front().bytes.get();
    limit_ = blocks_.empty() ? nullptr : cursor_ + blocks_.front().capacity;
    running_ = false;
}

void CommandQueue::destroy_all() {
    for (Entry& entry : entries_) {
        entry.run(entry.object, nullptr);
    }
    entries_.clear();
}

}  // namespace engine::ecs
