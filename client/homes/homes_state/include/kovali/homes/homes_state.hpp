#pragma once
// The client's mirror of the player's homes: the last view the server confirmed, at most one
// pending request with its deadline, the status line of the homes panel and whether the last
// request failed. All times are seconds of the real-time clock since start-up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kovali/gameplay/homes.hpp"

namespace kovali {

using HomeAction = kovali_gameplay::homes::HomeAction;
using HomeActionKind = kovali_gameplay::homes::HomeActionKind;
using HomeView = kovali_gameplay::homes::HomeView;
using HomeProperty = kovali_gameplay::homes::HomeProperty;
using HomeReceipt = kovali_gameplay::homes::HomeReceipt;

// Seconds a request waits for its reply.
inline constexpr double kHomeReplySeconds = 20.0;
// The longest reply document that is read at all.
inline constexpr std::size_t kMaxHomeReplyBytes = 131'072;

// "Refreshing confirmed wallet and homes…" and the like; each ends in U+2026.
std::string_view home_pending_text(HomeActionKind kind);

// Resource of the homes; starts (and returns on `disconnect`) with no player, no request, no
// view, an empty status and `failed` clear.
struct HomesState {
    std::string status;
    std::optional<HomeView> view;
    std::optional<HomeAction> pending;
    double deadline = 0.0;
    // The last request begun, kept after its reply or expiry so it can be sent again unchanged.
    std::optional<HomeAction> last_request;
    // The local player on the current connection; replies for another player are ignored.
    std::optional<std::uint32_t> player_id;
    // After an expiry, a refusal or an unusable reply: the view shown is the last confirmed one.
    bool failed = false;

    // True when the request is now pending and may be sent; false changes nothing at all.
    bool begin(HomeAction action, double now);
    // Expires the pending request once its deadline has come.
    void tick(double now);
    // True when the reply was applied as a refusal or a newly taken view; false when ignored or
    // when it matched but its view was unusable.
    bool feedback(std::uint32_t feedback_player, std::string_view request_id, bool accepted,
                  std::string_view code, std::string_view message, std::string_view data_json,
                  double now);
    void disconnect();
};

}  // namespace kovali
