/*
 * Keeps one lock-free flag that a signal handler may set; requests made before a take count as
 * one.
 */
#include "clock_skip.hpp"

#include <atomic>

namespace devserver {
namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

}  // namespace

void request_clock_skip() noexcept {
    requested.store(true);
}

bool take_clock_skip() noexcept {
    return requested.exchange(false);
}

}  // namespace devserver
