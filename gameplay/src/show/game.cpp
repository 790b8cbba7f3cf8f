#include "kovali/gameplay/show/game.hpp"

#include <cmath>

namespace kovali_gameplay::show {

Vec3 ring_spawn(std::uint64_t index, float radius) {
    // Five sixteenths of a turn per index, in f32 as the games compute it.
    const float a = ((static_cast<float>(index) * 6.2831855f) * 0.0625f) * 5.0f;
    return {radius * std::cos(a), 0.1f, radius * std::sin(a)};
}

}  // namespace kovali_gameplay::show
