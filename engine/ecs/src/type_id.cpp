/*
 * Hands out type ids, counting up from zero, through one atomic counter.
 */
#include <engine/ecs/type_id.hpp>

#include <atomic>

namespace engine::ecs::detail {

TypeId next_type_id() {
    static std::atomic<TypeId> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine::ecs::detail
