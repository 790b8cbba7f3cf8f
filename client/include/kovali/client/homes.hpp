#pragma once
// The homes as other features open and read them: the homes mirror held in WorldState and the
// homes panel.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovali {

// The home view the homes mirror shows; the wallet part is reconciled with the games mirror.
struct HomeView {
    std::int64_t balance = 0;
    std::uint64_t wallet_revision = 0;
};

// Held inside WorldState; starts with no player, no request and no view.
struct HomesState {
    // The local player id the feedback is matched against; set at every ConnectionAck.
    std::optional<std::uint32_t> player_id{};
    // The id of the one home request waiting for its feedback.
    std::optional<std::string> pending{};
    std::optional<HomeView> view{};

    // True when the feedback answers the pending request of this player and was applied.
    bool feedback(std::uint32_t feedback_player, std::string_view request_id, bool accepted,
                  std::string_view code, std::string_view message, std::string_view data_json,
                  double now);
    // Forgets what belongs to the connection: the pending request.
    void disconnect();
};

// Resource of the homes panel.
struct HomesUi {
    bool open = false;
};

}  // namespace kovali
