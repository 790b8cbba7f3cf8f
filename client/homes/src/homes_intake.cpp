// The homes mirror fed from the world's messages, together with the games mirror: the two share
// the confirmed wallet, so each message is applied to both, and the wallet crossed, in the
// order the messages came.

#include <optional>
#include <type_traits>
#include <variant>

#include "kovali/homes/homes_panel.hpp"

namespace kovali::homes {

namespace {

using world::MirrorEvent;

// The games mirror's confirmed wallet moves to the homes view when it is not older; at equal
// revisions the games mirror wins.
void games_to_homes(HomesState& homes, const ArcadeState& arcade) {
    std::optional<HomeView>& view = homes.view;
    if (!view || !arcade.wallet || arcade.wallet_revision < view->wallet_revision)
        return;
    view->balance = *arcade.wallet;
    view->wallet_revision = arcade.wallet_revision;
}

// An accepted home reply's wallet moves to the games mirror when it is newer, or as new with
// nothing or the same balance there.
void homes_to_games(const HomesState& homes, ArcadeState& arcade) {
    const HomeView& view = *homes.view;
    arcade.offer_wallet(view.balance, view.wallet_revision);
}

void on_home_feedback(HomesState& homes, ArcadeState& arcade,
                      const protocol::HomeFeedback& feedback, double now) {
    const bool applied = homes.feedback(feedback.player_id, feedback.request_id, feedback.accepted,
                                        feedback.code, feedback.message, feedback.data_json, now);
    if (applied && feedback.accepted && homes.view)
        homes_to_games(homes, arcade);
    games_to_homes(homes, arcade);
}

}  // namespace

void apply(HomesState& homes, ArcadeState& arcade, const world::MirrorEvent& event, double now) {
    arcade::apply(arcade, event, now);
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, MirrorEvent::Connected>) {
                homes.player_id = kind.player_id;
            } else if constexpr (std::is_same_v<T, MirrorEvent::RoundResult> ||
                                 std::is_same_v<T, MirrorEvent::ArcadeFeedback>) {
                games_to_homes(homes, arcade);
            } else if constexpr (std::is_same_v<T, MirrorEvent::HomeFeedback>) {
                on_home_feedback(homes, arcade, kind.feedback, now);
            } else if constexpr (std::is_same_v<T, MirrorEvent::Disconnected>) {
                homes.disconnect();
            }
        },
        event.kind);
}

void intake(ecs::MessageReader<world::MirrorEvent> events, ecs::ResMut<HomesState> homes,
            ecs::ResMut<ArcadeState> arcade, ecs::Res<engine::time::RealTime> real) {
    const double now = real->elapsed_secs_f64();
    for (const world::MirrorEvent& event : events.read())
        apply(*homes, *arcade, event, now);
}

}  // namespace kovali::homes
