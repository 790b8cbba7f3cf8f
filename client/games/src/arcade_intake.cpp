// The games mirror fed from the world's messages, in the order they came.

#include <type_traits>
#include <variant>

#include <engine/ecs/message.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>

#include "kovali/games/arcade.hpp"
#include "kovali/games/city_games.hpp"

namespace kovali::arcade {

void apply(ArcadeState& arcade, const world::MirrorEvent& event, double now) {
    using world::MirrorEvent;
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            // The branch is picked by type at compile time; a message kind without a branch here
            // compiles to an empty call.
            if constexpr (std::is_same_v<T, MirrorEvent::Snapshot>) {
                // A snapshot may come without a round or an arcade part; a null pointer tells the
                // mirror which one is absent.
                arcade.observe(kind.round_state ? &*kind.round_state : nullptr,
                               kind.arcade ? &*kind.arcade : nullptr, kind.local_player, now);
                arcade.observe_game_json(kind.game_state_json);
            } else if constexpr (std::is_same_v<T, MirrorEvent::RoundResult>) {
                arcade.result(kind.result);
            } else if constexpr (std::is_same_v<T, MirrorEvent::ArcadeFeedback>) {
                arcade.feedback(kind.feedback, now);
            } else if constexpr (std::is_same_v<T, MirrorEvent::Disconnected>) {
                arcade.disconnect();
            }
        },
        event.kind);
}

void intake(engine::ecs::MessageReader<world::MirrorEvent> events,
            engine::ecs::ResMut<ArcadeState> arcade, engine::ecs::Res<engine::time::RealTime> real,
            std::optional<engine::ecs::Res<ArcadeFedByHomes>> homes) {
    if (homes) {
        // Moves the reader past messages the homes apply themselves. Left unread, they could be
        // applied a second time if the resource went away.
        events.clear();
        return;
    }
    // The same clock that `controls` reads, so times kept in the mirror can be compared with its
    // `now`. All messages of one frame share this one value.
    const double now = real->elapsed_secs_f64();
    for (const world::MirrorEvent& event : events.read())
        apply(*arcade, event, now);
}

}  // namespace kovali::arcade
