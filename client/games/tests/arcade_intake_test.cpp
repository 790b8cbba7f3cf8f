// The games mirror takes the world's messages in its own intake, unless the homes take them.

#include <gtest/gtest.h>

#include <engine/ecs/message.hpp>

#include "kovali/games/arcade.hpp"
#include "kovali/world/mirror_events.hpp"
#include "support/games_app.hpp"

namespace {

using kovali::world::MirrorEvent;

// The last value is the local player's id, which the mirror takes over together with the round.
MirrorEvent snapshot(std::string round_id) {
    protocol::RoundState round;
    round.round_id = std::move(round_id);
    round.game_id = "code_breaker";
    round.phase = 4;
    round.revision = 1;
    return MirrorEvent{MirrorEvent::Snapshot{round, std::nullopt, "", games_test::local_id}};
}

void write(games_test::GamesApp& app, MirrorEvent event) {
    app.world().resource_mut<engine::ecs::Messages<MirrorEvent>>().write(std::move(event));
}

// The two halves guard against sorting the messages by kind: applying the snapshots first would
// lose r2 in the first half, and applying the disconnects first would leave r3 standing in the
// second.
TEST(ArcadeIntake, AppliesTheWorldsMessagesInOrderWithinTheFrame) {
    games_test::GamesApp app;
    app.frame(1.0);
    write(app, snapshot("r1"));
    write(app, MirrorEvent{MirrorEvent::Disconnected{}});
    write(app, snapshot("r2"));
    app.frame(1.1);
    EXPECT_EQ(app.arcade().round.round_id, "r2");
    EXPECT_EQ(app.arcade().local_player, games_test::local_id);

    write(app, snapshot("r3"));
    write(app, MirrorEvent{MirrorEvent::Disconnected{}});
    app.frame(1.2);
    EXPECT_EQ(app.arcade().round.round_id, "") << "the disconnect came last";
    EXPECT_FALSE(app.arcade().local_player);
}

TEST(ArcadeIntake, StandsAsideWhenTheHomesFeedTheMirror) {
    games_test::GamesApp app;
    // The presence of this resource is what switches the intake off, so it is inserted before the
    // first frame. The same snapshot that is applied in the test above then leaves the round
    // empty.
    app.world().insert_resource(kovali::ArcadeFedByHomes{});
    app.frame(1.0);
    write(app, snapshot("r1"));
    app.frame(1.1);
    EXPECT_EQ(app.arcade().round.round_id, "");
}

}  // namespace
