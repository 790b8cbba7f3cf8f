#pragma once
// A queue of deferred world operations of any callable type. Callables live in fixed blocks
// that never move, so values with inner pointers stay valid; blocks are kept for reuse.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::ecs {

class World;

class CommandQueue {
  public:
    CommandQueue() = default;
    CommandQueue(CommandQueue&& other) noexcept;
    CommandQueue& operator=(CommandQueue&& other) noexcept;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    ~CommandQueue();

    // F is called once as f(World&) when the queue is applied.
    template <class F>
    void push(F&& f) {
        using Fn = std::decay_t<F>;
        void* place = bump(sizeof(Fn), alignof(Fn));
        new (place) Fn(std::forward<F>(f));
        entries_.push_back({place, [](void* p, World* world) {
                                auto* fn = static_cast<Fn*>(p);
                                if (world != nullptr) {
                                    (*fn)(*world);
                                }
                                fn->~Fn();
                            }});
    }

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    // Runs every command in order, including commands pushed while applying, then empties the
    // queue. Called through World::apply, which prepares the world first. A call made while the
    // queue is already running (a system re-entered through an observer) returns at once: the
    // running call picks up what was pushed.
    void run_all(World& world);

  private:
    struct Entry {
        void* object;
        void (*run)(void*, World*);
    };
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t capacity = 0;
    };

    // Fast path: the next aligned place in the current block.
    void* bump(std::size_t size, std::size_t align) {
        auto at = (reinterpret_cast<std::uintptr_t>(cursor_) + align - 1) & ~(align - 1);
        if (cursor_ != nullptr && at + size <= reinterpret_cast<std::uintptr_t>(limit_)) {
            cursor_ = reinterpret_cast<std::byte*>(at + size);
            return reinterpret_cast<void*>(at);
        }
        return allocate(size, align);
    }
    void* allocate(std::size_t size, std::size_t align);
    void destroy_all();

    std::vector<Entry> entries_;
    std::vector<Block> blocks_;
    std::size_t current_ = 0;
    std::byte* cursor_ = nullptr;  // free space of blocks_[current_]
    std::byte* limit_ = nullptr;
    bool running_ = false;
};

}  // namespace engine::ecs
