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
      running_(std::exchange(other.running_, false)) {}

CommandQueue& CommandQueue::operator=(CommandQueue&& other) noexcept {
    if (this != &other) {
        destroy_all();
        entries_ = std::move(other.entries_);
        blocks_ = std::move(other.blocks_);
        current_ = std::exchange(other.current_, 0);
        running_ = std::exchange(other.running_, false);
    }
    return *this;
}

CommandQueue::~CommandQueue() {
    destroy_all();
}

void* CommandQueue::allocate(std::size_t size, std::size_t align) {
    auto fit = [&](Block& block) -> void* {
        auto base = reinterpret_cast<std::uintptr_t>(block.bytes.get());
        std::size_t start = (base + block.used + align - 1) / align * align - base;
        if (start + size > block.capacity) {
            return nullptr;
        }
        block.used = start + size;
        return block.bytes.get() + start;
    };
    for (; current_ < blocks_.size(); ++current_) {
        if (void* place = fit(blocks_[current_])) {
            return place;
        }
    }
    // Room for the value at any alignment, even in a block of its own.
    std::size_t capacity = std::max(block_size, size + align);
    blocks_.push_back({std::make_unique<std::byte[]>(capacity), capacity, 0});
    current_ = blocks_.size() - 1;
    return fit(blocks_.back());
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
    for (Block& block : blocks_) {
        block.used = 0;
    }
    current_ = 0;
    running_ = false;
}

void CommandQueue::destroy_all() {
    for (Entry& entry : entries_) {
        entry.run(entry.object, nullptr);
    }
    entries_.clear();
}

}  // namespace engine::ecs
