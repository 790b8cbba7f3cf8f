/*
 * Tracks one pending home request, which ends when feedback matches both player and request id, or
 * on disconnect, making late replies return false.
 */
#include "kovali/client/homes.hpp"

namespace kovali {

bool HomesState::feedback(std::uint32_t feedback_player, std::string_view request_id, bool,
                          std::string_view, std::string_view, std::string_view, double) {
    if (!player_id || *player_id != feedback_player || !pending || *pending != request_id)
        return false;
    pending.reset();
    return true;
}

void HomesState::disconnect() {
    pending.reset();
}

}  // namespace kovali
