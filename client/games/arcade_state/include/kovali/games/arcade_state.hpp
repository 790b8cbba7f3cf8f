#pragma once
// The client's mirror of the city games the server runs: the current round, its venue and game
// view, the local player's join, result and wallet, the credits notice, the one request in
// flight and the status line. A plain value: the world receiver and the games controls write
// it, everything else reads it. Times are seconds of the real-time clock, passed in.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/games/reward_notification.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali {

// The request awaiting the server's reply.
struct Pending {
    std::string request_id;
    double deadline = 0.0;   // when it is given up
    std::uint32_t kind = 0;  // the `ArcadeAction` action: 1 join, 2 leave, 3 status, 4 play
    friend bool operator==(const Pending&, const Pending&) = default;
};

// Which number input the current game takes from the local player.
struct InputMode {
    enum class Type : std::uint8_t { none, code, press, step };
    Type type = Type::none;
    std::uint32_t length = 0;  // digits of a code (4 or 5); 0 otherwise

    static constexpr InputMode code(std::uint32_t digits) { return {Type::code, digits}; }
    static constexpr InputMode press() { return {Type::press, 0}; }
    static constexpr InputMode step() { return {Type::step, 0}; }
    friend bool operator==(const InputMode&, const InputMode&) = default;
};

// The reward transactions already applied, so that a result the server repeats (also after a
// reconnection) never pays a second notice. Bounded: the ids seen longest ago are forgotten
// first, and a sighting counts as recent again.
class SeenRewards {
  public:
    static constexpr std::size_t capacity = 1024;
    // Longer ids are not remembered: their rewards are kept out of the wallet and the notice.
    static constexpr std::size_t max_id_bytes = 128;

    // Notes the id; true when it was already there.
    bool insert(std::string_view id);
    bool contains(std::string_view id) const;
    std::size_t size() const { return stamps_.size(); }

  private:
    std::uint64_t clock_ = 0;                                // stamps given so far
    std::unordered_map<std::string, std::uint64_t> stamps_;  // id -> its latest sighting
    std::map<std::uint64_t, std::string> by_stamp_;          // oldest sighting first
};

struct ArcadeState {
    static constexpr double reply_limit_s = 4.0;
    static constexpr double join_grace_s = 1.0;
    static constexpr double notice_s = 5.5;
    static constexpr std::size_t max_message_chars = 512;
    static constexpr std::size_t max_participants = 64;
    static constexpr std::size_t max_results = 64;
    static constexpr std::size_t max_zones = 4;
    static constexpr std::size_t max_view_bytes = 262144;

    std::optional<kovali_gameplay::GameView> view{};
    std::optional<protocol::ArcadeVenue> venue{};
    // The current round; an empty record (phase idle) when the server sends none.
    protocol::RoundState round{};
    std::string status;  // the games panel's status line
    std::optional<Pending> pending{};
    std::optional<protocol::RoundResult> last_result{};  // the local player's, this round
    std::optional<RewardNotification> reward{};
    std::string joined_round;  // the round the server accepted the local player into
    SeenRewards seen_rewards;  // survives `disconnect`
    std::optional<std::uint32_t> local_player{};
    std::optional<std::int64_t> wallet{};  // the balance the server last confirmed
    std::uint64_t wallet_revision = 0;
    double observed_at = 0.0;
    double joined_at = 0.0;
    bool joined = false;
    // A round state with the id `joined_round` has been seen since the acceptance.
    bool joined_confirmed = false;

    // A world update's round, venue and the local player id.
    void observe(const protocol::RoundState* round_state, const protocol::ArcadeVenue* venue,
                 std::optional<std::uint32_t> player, double now);
    // A world update's game view text: accepted within the view bounds, else no view.
    void observe_game_json(std::string_view json);
    // The server's answer to a request, or a notice it sends on its own (empty request id).
    void feedback(const protocol::ArcadeFeedback& feedback, double now);
    // A committed result event's result.
    void result(const protocol::RoundResult& result) { apply_result(result, true); }
    void apply_result(const protocol::RoundResult& result, bool notify);
    // Makes `kind` the pending request and returns the action to send; the caller fills its
    // input.
    protocol::ArcadeAction begin(std::uint32_t kind, std::string request_id, double now);
    // Starts the notice's clock, drops it after 5.5 s, gives up a request past its deadline.
    void tick(double now);
    // Back to the start, except the rewards already seen.
    void disconnect();

    // A balance the server confirmed; an older revision never replaces a newer one.
    void offer_wallet(std::int64_t balance, std::uint64_t revision);

    InputMode input_mode() const;
    const protocol::RoundParticipant* participant() const;
    const kovali_gameplay::Progress* progress() const;
    // max(now - observed_at, 0).
    double age(double now) const;
};

// Seconds as whole milliseconds, rounded down, saturating (negative as 0).
std::uint64_t whole_ms(double seconds);

}  // namespace kovali
