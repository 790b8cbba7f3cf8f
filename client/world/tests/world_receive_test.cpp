// Event sequences through the real `receive` in a headless app, with a real Bridge whose
// network side the test plays.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kovali/network/custom_avatar.hpp"
#include "kovali/world_contract/asset_catalog.hpp"
#include "kovali/world_contract/atlas.hpp"
#include "kovali/world_contract/city_manifest.hpp"
#include "support/mirror_app.hpp"

namespace {

using namespace mirror_test;
using kovali::NpcEvent;
using kovali::WorldState;
using kovali::network::AudioResult;

// The status between the ack and the first snapshot. Once the world is ready, the part from the
// dash on is gone.
constexpr const char* waiting = "Connected as Ana \u2014 waiting for world";

TEST(WorldReceive, SessionAckSnapshotsAndDisconnect) {
    MirrorApp app;
    auto& predictor = app.world().resource_mut<prediction::LocalPrediction>().predictor;
    // Any value other than zero would do here: it shows that the Session event resets the
    // predictor, as a fresh one already holds 0.0.
    predictor.hold_until = 9.0;

    app.frame({Event(Event::Session{5})});
    EXPECT_EQ(app.net().input().epoch, 5u) << "a zeroed input under the new epoch";
    EXPECT_EQ(predictor.hold_until, 0.0) << "the predictor starts over";

    Printed out;
    // The ack alone names the local player and marks the state connected, but the world is not
    // ready until a snapshot follows it.
    app.frame({ack(7)});
    EXPECT_EQ(out.take(), "LOCAL_PLAYER id=7\n");
    EXPECT_EQ(app.state().local_player, 7u);
    EXPECT_TRUE(app.state().connected);
    EXPECT_EQ(app.homes().player_id, 7u);
    EXPECT_EQ(app.state().status, waiting);
    EXPECT_FALSE(app.state().world_ready);

    app.frame({snapshot({player(7), player(8, 3, 4)}, 10)});
    const WorldState& state = app.state();
    EXPECT_TRUE(state.world_ready);
    EXPECT_EQ(state.status, "Connected as Ana");
    EXPECT_EQ(state.snapshot_count, 1u);
    EXPECT_EQ(state.last_server_tick, 10u);
    ASSERT_EQ(state.players.size(), 2u);
    EXPECT_EQ(app.count_players(), 2u);
    // The entity is kept in a variable because the map of players no longer leads to it after the
    // player departs, and the test must still ask the world whether it exists.
    const ecs::Entity remote = app.entity(8);
    ASSERT_NE(app.get<kovali::Player>(remote), nullptr);
    EXPECT_EQ(app.get<kovali::Player>(remote)->name, "P8");
    EXPECT_EQ(app.get<kovali::Player>(remote)->buffer.size(), 1u);
    EXPECT_EQ(app.get<engine::transform::Transform>(remote)->translation, glm::vec3(3, 0, 4));
    const auto children = app.avatar_children(remote);
    ASSERT_EQ(children.size(), 1u);
    const auto* model = app.get<engine::transform::Transform>(children[0]);
    EXPECT_EQ(model->translation, glm::vec3(0, -0.8F, 0));
    // Half a turn about +Y is the quaternion (0, 0, 1, 0) in w, x, y, z order, or its negative,
    // which is the same rotation. The absolute value accepts both signs.
    EXPECT_NEAR(std::abs(model->rotation.y), 1.0F, 1e-6F) << "half a turn about +Y";
    EXPECT_EQ(predictor.samples.size(), 1u) << "the local player feeds the predictor";

    // A snapshot lists everyone present, so leaving player 8 out of it is what removes the entity,
    // and its avatar child has to go along with it.
    app.frame({snapshot({player(7)}, 11)});
    EXPECT_EQ(app.state().players.size(), 1u);
    EXPECT_EQ(app.count_players(), 1u);
    EXPECT_FALSE(app.world().contains(remote)) << "a departed player goes";
    EXPECT_FALSE(app.world().contains(children[0])) << "with its avatar";

    Printed status;
    app.frame({Event(Event::Status{"Connection error: refused - F5 retries"})});
    EXPECT_EQ(status.take(), "NETWORK Connection error: refused - F5 retries\n");

    // Emptied so that the size check after the disconnect counts just the messages which that
    // event causes.
    app.npc().clear();
    const std::uint64_t published = app.net().input_version();
    app.frame({Event(Event::Disconnected{})});
    EXPECT_EQ(app.net().input_version(), published + 1) << "a zeroed input, so nothing walks on";
    EXPECT_EQ(app.net().input().epoch, 5u) << "under the same epoch";
    EXPECT_FALSE(app.state().world_ready);
    EXPECT_EQ(app.state().snapshot_count, 0u);
    EXPECT_EQ(app.state().last_server_tick, 0u);
    EXPECT_FALSE(app.state().local_player);
    EXPECT_FALSE(app.state().connected);
    EXPECT_TRUE(app.state().players.empty());
    EXPECT_EQ(app.count_players(), 0u);
    // The disconnect must not overwrite the status, because the text that came before it tells the
    // user why the connection ended and how to retry.
    EXPECT_EQ(app.state().status, "Connection error: refused - F5 retries") << "left as it is";
    ASSERT_EQ(app.npc().size(), 1u);
    EXPECT_TRUE(std::holds_alternative<NpcEvent::Disconnected>(app.npc()[0].kind));

    app.net().reconnect();
    Printed again;
    // The new ack gives another id, 9 instead of 7, so nothing from the first connection may
    // survive. The snapshot count starts again at 1, and a lower server tick, 3 after 11, is
    // accepted.
    app.frame({ack(9, "Bo")});
    EXPECT_EQ(again.take(), "LOCAL_PLAYER id=9\n");
    EXPECT_EQ(app.state().local_player, 9u);
    EXPECT_FALSE(app.state().world_ready) << "waits for the next snapshot";
    app.frame({snapshot({player(9)}, 3)});
    EXPECT_TRUE(app.state().world_ready);
    EXPECT_EQ(app.state().snapshot_count, 1u);
}

// Without an ack the receiver cannot know which id is its own. It still counts snapshots and
// buffers positions for each player, but it neither marks the world ready nor feeds the predictor.
TEST(WorldReceive, SnapshotsBeforeTheAckMoveEntitiesOnly) {
    MirrorApp app;
    app.frame({snapshot({player(7)}, 1)});
    app.frame({snapshot({player(7, 1, 0)}, 2)});
    EXPECT_FALSE(app.state().world_ready);
    EXPECT_EQ(app.state().snapshot_count, 2u);
    EXPECT_EQ(app.get<kovali::Player>(app.entity(7))->buffer.size(), 2u);
    EXPECT_TRUE(app.world().resource<prediction::LocalPrediction>().predictor.samples.empty())
        << "no local player yet";
}

TEST(WorldReceive, PlayerEdgeCases) {
    MirrorApp app;
    app.frame({ack(1)});
    // Listed twice: the second occurrence finds an entity whose components come later.
    app.frame({snapshot({player(5), player(5, 2, 0)})});
    EXPECT_EQ(app.count_players(), 1u);
    // The buffer holds one sample although the id came twice: the position at x = 2 is dropped,
    // since the entity has no component yet to store it in.
    EXPECT_EQ(app.get<kovali::Player>(app.entity(5))->buffer.size(), 1u);

    // A rotation of squared length below 0.1 despawns a known player.
    auto bad = player(5);
    // Squared, 0.3 is 0.09, just under the limit of 0.1, so the rotation counts as unusable and
    // the player is removed instead of being shown with a wrong heading.
    bad.transform->rw = 0.3F;
    app.frame({snapshot({bad})});
    EXPECT_TRUE(app.state().players.empty());
    EXPECT_EQ(app.count_players(), 0u);

    // Not a player: no render, a render that is no ".vrm", a missing transform.
    auto plain = player(6, 0, 0, "city/lamp.glb");
    auto hidden = player(7);
    hidden.render.reset();
    auto nowhere = player(8);
    nowhere.transform.reset();
    // A position that is not a number is the fourth way to be left out, even though this entity
    // has a model and a transform.
    auto lost = player(9);
    lost.transform->x = std::numeric_limits<float>::quiet_NaN();
    app.frame({snapshot({plain, hidden, nowhere, lost})});
    EXPECT_TRUE(app.state().players.empty());
}

TEST(WorldReceive, KnownPlayersGetTheirComponents) {
    MirrorApp app;
    app.frame({ack(1)});
    // Every optional part is set at once, so that two identical snapshots show the two stages: the
    // first creates the player, the second finds the finished entity and attaches the rest.
    auto local = player(1);
    local.weapon = 2;
    local.health = 0;
    local.role = "police";
    local.tether = {1, 2, 3};
    local.hack = {4, 5, 6, 0.5F};
    local.animation_state = "Hit";
    local.shot = {9, 9, 9, 1};
    app.frame({snapshot({local})});
    const ecs::Entity e = app.entity(1);
    EXPECT_EQ(app.get<kovali::Fighter>(e), nullptr) << "nothing more for a new player";
    EXPECT_TRUE(app.state().shots.empty());

    app.frame({snapshot({local})});
    ASSERT_NE(app.get<kovali::Fighter>(e), nullptr);
    // The snapshot said 0, yet the component holds 1.0, so code that reads a Fighter does not see
    // the raw value that was sent.
    EXPECT_EQ(app.get<kovali::Fighter>(e)->health, 1.0F);
    EXPECT_TRUE(app.get<kovali::Fighter>(e)->law);
    EXPECT_EQ(app.state().local_fighter, *app.get<kovali::Fighter>(e));
    ASSERT_NE(app.get<kovali::Tether>(e), nullptr);
    EXPECT_EQ(app.get<kovali::Tether>(e)->point, glm::vec3(1, 2, 3));
    ASSERT_NE(app.get<kovali::Hacking>(e), nullptr);
    EXPECT_EQ(app.get<kovali::Hacking>(e)->progress, 0.5F);
    EXPECT_EQ(app.get<kovali::Player>(e)->animation, "Hit");
    ASSERT_EQ(app.state().shots.size(), 1u);
    EXPECT_EQ(app.state().shots[0].weapon, 2);
    // The shooter stands at the origin, so the shot starts 0.45 above the player's position. The
    // shot's own values, 9, 9, 9, play no part in this point.
    EXPECT_EQ(app.state().shots[0].from, glm::vec3(0, 0.45F, 0));
    const auto& predictor = app.world().resource<prediction::LocalPrediction>().predictor;
    // The hold is measured on the real clock, so it is compared with RealTime and not with a game
    // clock that may run differently.
    const double real_now = app.world().resource<engine::time::RealTime>().elapsed_secs_f64();
    EXPECT_NEAR(predictor.hold_until, real_now + 0.25, 1e-9) << "\"Hit\" holds the intents";

    // Components follow the latest snapshot in both directions. With no weapon the Fighter goes, a
    // tether of two values instead of three counts as none, and so does a hack of three values
    // instead of four.
    auto plain = player(1);
    plain.tether = {1, 2};
    plain.hack = {1, 2, 3};
    app.frame({snapshot({plain})});
    EXPECT_EQ(app.get<kovali::Fighter>(e), nullptr);
    EXPECT_FALSE(app.state().local_fighter);
    EXPECT_EQ(app.get<kovali::Tether>(e), nullptr);
    EXPECT_EQ(app.get<kovali::Hacking>(e), nullptr);

    app.frame({Event(Event::Disconnected{})});
    EXPECT_EQ(app.state().shots.size(), 1u) << "shots wait for the tracers";
}

TEST(WorldReceive, DronesFollowTheLatestSnapshot) {
    MirrorApp app;
    auto police = player(20, 1, 1, "city/police-drone");
    police.animation_state = "Jammed";
    police.hack = {1, 2, 3};
    auto hacker = player(21, 0, 0, "city/police-drone");
    // The fourth value is the progress. It is sent as 2 and limited to 1.0, which the check on
    // police[1] below confirms.
    hacker.hack = {7, 8, 9, 2};
    auto courier = player(22, 5, 5, "city/courier-drone");
    courier.animation_state = "Dark";
    // Normalising a rotation of length zero would divide by zero. A drone with one is kept and
    // gets the identity, whereas a player with a rotation this short is removed.
    courier.transform->rw = 0;  // a zero rotation
    auto broken = player(23, 0, 0, "city/courier-drone");
    // One infinite coordinate is enough to drop the whole drone, which is why one courier is left
    // out of the two that were sent.
    broken.transform->ry = std::numeric_limits<float>::infinity();
    app.frame({snapshot({police, hacker, courier, broken})});
    const WorldState& state = app.state();
    ASSERT_EQ(state.police.size(), 2u);
    EXPECT_TRUE(state.police[0].jammed);
    EXPECT_FALSE(state.police[0].hack) << "a hack of 3 values gives no target";
    ASSERT_TRUE(state.police[1].hack);
    EXPECT_EQ(state.police[1].hack->target, glm::vec3(7, 8, 9));
    EXPECT_EQ(state.police[1].hack->progress, 1.0F);
    ASSERT_EQ(state.couriers.size(), 1u);
    EXPECT_TRUE(state.couriers[0].dark);
    EXPECT_EQ(state.couriers[0].rotation, glm::quat(1, 0, 0, 0)) << "the identity, not NaN";
    EXPECT_TRUE(state.players.empty()) << "drones are no players";

    app.frame({Event(Event::Disconnected{})});
    EXPECT_EQ(app.state().police.size(), 2u) << "kept until the next snapshot";
    app.net().reconnect();
    // Each snapshot replaces both drone lists as a whole: this one names a single courier, so the
    // two police drones kept over the disconnect are gone.
    app.frame({snapshot({courier})});
    EXPECT_TRUE(app.state().police.empty());
    EXPECT_EQ(app.state().couriers.size(), 1u);
}

TEST(WorldReceive, VehiclesAreCopiedInSnapshotOrder) {
    MirrorApp app;
    auto car = player(30, 0, 0, "vehicles/car.glb");
    car.vehicle = protocol::VehicleState{};
    // It is the vehicle state that makes an entity a vehicle, not its model: the taxi has no
    // render at all and still counts, while the player listed between the two is skipped. The ids
    // then show that the order of the snapshot is kept.
    auto taxi = player(31, 0, 0, "");
    taxi.render.reset();
    taxi.vehicle = protocol::VehicleState{};
    app.frame({snapshot({car, player(2), taxi})});
    ASSERT_EQ(app.state().vehicles.size(), 2u);
    EXPECT_EQ(app.state().vehicles[0].id, 30u);
    EXPECT_EQ(app.state().vehicles[1].id, 31u);
    app.frame({Event(Event::Disconnected{})});
    // Vehicles are emptied by the disconnect itself, unlike the drones, which stay until the next
    // snapshot.
    EXPECT_TRUE(app.state().vehicles.empty());
}

TEST(WorldReceive, SixtyFourShotsWaitAndALostShotStaysSeen) {
    MirrorApp app;
    std::vector<protocol::EntityState> shooters;
    // That is one shooter more than the queue has room for. All of them carry the same shot with
    // serial 3, the last of the four values.
    for (std::uint32_t id = 1; id <= 65; ++id) {
        shooters.push_back(player(id));
        shooters.back().shot = {0, 0, 1, 3};
    }
    app.frame({snapshot(shooters)});
    // The first frame creates the players and the second, with the entities complete, reads their
    // shots. Of the 65, 64 are queued and one is lost.
    app.frame({snapshot(shooters)});
    EXPECT_EQ(app.state().shots.size(), 64u);
    app.state().shots.clear();  // the tracers take them
    // The queue has room again, so an empty result shows that the serial was noted for the lost
    // shot too. Otherwise that shot would turn up now, a snapshot late.
    app.frame({snapshot(shooters)});
    EXPECT_TRUE(app.state().shots.empty()) << "the lost shot's serial counts as seen";
}

// Snapshots that the network thread adds while the frame drains meet an avatar change that is
// still in the frame's commands: the player keeps exactly one avatar child, the last one chosen.
TEST(WorldReceive, SnapshotsWithinOneDrainLeaveOneAvatarChild) {
    MirrorApp app({.assets = true});
    app.frame({snapshot({player(4)})});
    const auto first = app.avatar_children(app.entity(4));
    ASSERT_EQ(first.size(), 1u);
    // This snapshot reaches the mailbox while the next frame is already draining it, so one frame
    // handles tick 2 and then tick 3. Both ask for the same new model, and the second must not add
    // a second child while the first change is still queued.
    app.net().deliver_while_draining(snapshot({player(4, 0, 0, "vrms/default_female1.vrm")}, 3));
    app.frame({snapshot({player(4, 0, 0, "vrms/default_female1.vrm")}, 2)});
    auto children = app.avatar_children(app.entity(4));
    ASSERT_EQ(children.size(), 1u);
    // The old child was replaced and not reused, so its entity differs from the one seen before
    // the change.
    EXPECT_NE(children[0], first[0]);
    EXPECT_EQ(app.get<kovali::avatar::Avatar>(children[0])->variant, 1u);
    EXPECT_EQ(app.get<kovali::Appearance>(app.entity(4))->index, 1u);
    // A change and a change back within one drain: one child, of the last model.
    app.net().deliver_while_draining(snapshot({player(4, 0, 0, "vrms/default_female1.vrm")}, 5));
    // The player shows variant 1 at this point. Tick 4 asks for variant 0 and tick 5 for variant 1
    // again, so the result is variant 1, and the child queued for tick 4 must not remain beside
    // it.
    app.frame({snapshot({player(4, 0, 0, "vrms/default_female.vrm")}, 4)});
    children = app.avatar_children(app.entity(4));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(app.get<kovali::avatar::Avatar>(children[0])->variant, 1u);
    EXPECT_EQ(app.get<kovali::Appearance>(app.entity(4))->index, 1u);
    // A player who appears and changes within one drain.
    app.net().deliver_while_draining(
        snapshot({player(4), player(6, 0, 0, "vrms/default_female1.vrm")}, 7));
    // Player 6 is new in tick 6 with the default model and changes in tick 7, so the change meets
    // an entity that is itself still in the frame's commands.
    app.frame({snapshot({player(4), player(6)}, 6)});
    EXPECT_EQ(app.avatar_children(app.entity(6)).size(), 1u);
    EXPECT_EQ(app.get<kovali::Appearance>(app.entity(6))->index, 1u);
}

// Toggling a player's avatar keeps one handle per model and one avatar child.
TEST(WorldReceive, TogglingAvatarsKeepsOneHandlePerModel) {
    MirrorApp app({.assets = true});
    app.frame({snapshot({player(4)})});
    // Even steps show default_female1 and odd ones default_female. The last step is 999, which is
    // odd, so the player ends on index 0. A handle added at each change would leave about a
    // thousand instead of two.
    for (int i = 0; i < 1000; ++i) {
        const char* model = i % 2 == 0 ? "vrms/default_female1.vrm" : "vrms/default_female.vrm";
        app.frame({snapshot({player(4, 0, 0, model)})});
    }
    EXPECT_EQ(app.state().avatar_handles.size(), 2u);
    EXPECT_EQ(app.avatar_children(app.entity(4)).size(), 1u);
    EXPECT_EQ(app.get<kovali::Appearance>(app.entity(4))->index, 0u) << "the last one shown";
}

TEST(WorldReceive, CustomAvatarsJoinTheLibraryUpToForty) {
    MirrorApp app;
    auto custom = [](int n, float hips = 1.6F) {
        auto avatar = std::make_shared<kovali::network::CustomAvatar>();
        // The hash has 64 characters: 62 letters and two hexadecimal digits of n. Thus n = 40 ends
        // in "28", and each n used here gives a key of its own.
        avatar->hash = std::string(62, 'a') + fmt::format("{:02x}", n);
        avatar->data.hips_height = hips;
        return Event(Event::CustomAvatar{avatar});
    };
    app.frame({custom(0)});
    const auto& library = app.world().resource<kovali::avatar::Library>();
    // The library starts with the two default models, so the first custom avatar gets index 2. The
    // faces must grow in step, because the same index is used for both.
    ASSERT_EQ(library.paths.size(), 3u);
    const std::string hash = std::string(62, 'a') + "00";
    EXPECT_EQ(library.paths[2], "user-avatar://" + hash + ".vrm");
    EXPECT_EQ(library.index.at(hash), 2u);
    EXPECT_EQ(app.world().resource<kovali::muse::Faces>().specs.size(), 3u);
    // The same hash comes again with another hips height. Both the count and the stored 1.6 must
    // stay, as a player may already be shown with this entry.
    app.frame({custom(0, 9.0F)});
    EXPECT_EQ(library.paths.size(), 3u) << "a known key is ignored";
    EXPECT_EQ(library.avatars[2].hips_height, 1.6F);
    // The two rounds send n = 1 to 20 and n = 21 to 40. With the avatar 0 from above that makes 41
    // different hashes, one more than the library takes.
    for (int n = 1; n < 41; n += 20) {
        std::vector<Event> batch;
        for (int k = n; k < n + 20 && k < 41; ++k)
            batch.push_back(custom(k));
        app.frame(std::move(batch));
    }
    EXPECT_EQ(library.index.size(), 40u) << "the 41st is ignored";

    // A player refers to a custom avatar by its hash behind the portal-vrm prefix, and the
    // library's index turns that into entry 2.
    app.frame({snapshot({player(3, 0, 0, "portal-vrm:" + hash + ".vrm")})});
    const ecs::Entity e = app.entity(3);
    EXPECT_EQ(app.get<kovali::Appearance>(e)->index, 2u);
    const auto children = app.avatar_children(e);
    ASSERT_EQ(children.size(), 1u);
    // The hips height of 1.6 sent with this avatar leads to a scale of 0.5, so the model is
    // resized by its own data and not shown at its original size.
    EXPECT_FLOAT_EQ(app.get<engine::transform::Transform>(children[0])->scale.x, 0.5F);
    EXPECT_EQ(app.get<kovali::avatar::Avatar>(children[0])->variant, 2u);

    // An unknown hash falls back to the default chosen by the ending.
    app.frame({snapshot({player(3, 0, 0, "portal-vrm:" + std::string(64, 'f') + ".vrm")})});
    EXPECT_EQ(app.get<kovali::Appearance>(e)->index, 0u);
}

// With no library to look in, the end of the model path decides: default_female1.vrm gives index 1
// whatever folder stands before it, and the helper's own model gives 0.
TEST(WorldReceive, WithoutTheLibraryTheDefaultsAreUsed) {
    MirrorApp app({.library = false});
    app.frame({snapshot({player(3, 0, 0, "x/default_female1.vrm"), player(4)})});
    EXPECT_EQ(app.get<kovali::Appearance>(app.entity(3))->index, 1u);
    EXPECT_EQ(app.get<kovali::Appearance>(app.entity(4))->index, 0u);
}

TEST(WorldReceive, AssetErrorsArePrintedOncePerText) {
    MirrorApp app({.assets = true});
    Printed errors(true);
    app.frame({snapshot({player(4)})});
    app.frame({snapshot({player(4)})});
    app.frame();
    const std::string printed = errors.take();
    EXPECT_EQ(printed.find("ASSET_ERROR "), 0u) << printed;
    // The search starts at position 1 to step over the line already found at 0. Any further hit
    // would mean that the same error was printed again in a later frame.
    EXPECT_EQ(printed.find("ASSET_ERROR ", 1), std::string::npos) << printed;
    EXPECT_FALSE(app.state().asset_error.empty());
    EXPECT_FALSE(app.state().assets_ready);
}

TEST(WorldReceive, AssetsAreNotReadyWithoutHandles) {
    MirrorApp app({.assets = true});
    app.frame();
    EXPECT_FALSE(app.state().assets_ready) << "an empty list does not count as ready";
}

TEST(WorldReceive, CityDocumentsPrintTheirLines) {
    MirrorApp app;
    // An old error is planted to show that a new city clears it. Further down, "kept" is planted
    // to show that an atlas already in use does not.
    app.state().asset_error = "old";
    auto catalog = std::make_shared<kovali::world_contract::AssetCatalog>();
    auto manifest = std::make_shared<kovali::world_contract::CityManifest>();
    Printed out;
    app.frame({Event(Event::Bootstrap{catalog, manifest, nullptr})});
    EXPECT_EQ(out.take(), "CITY_BOOTSTRAP placements=0 modules=0 presentation=false\n");
    EXPECT_TRUE(app.state().asset_error.empty());

    auto atlas = std::make_shared<kovali::world_contract::regions::WorldAtlas>();
    atlas->revision = "r7";
    Printed first;
    app.frame({Event(Event::Atlas{nullptr, catalog, atlas})});
    // The generation is read before the atlas is sent a second time. The reuse line must print
    // this same number, which shows that no new generation was started.
    const std::uint64_t generation = app.world().resource<city_stream::CityStream>().generation;
    EXPECT_EQ(first.take(), "WORLD_ATLAS_BOOTSTRAP revision=r7 chunks=0 modules=0\n");
    app.state().asset_error = "kept";
    Printed second;
    app.frame({Event(Event::Atlas{nullptr, catalog, atlas})});
    EXPECT_EQ(second.take(), fmt::format("WORLD_ATLAS_BOOTSTRAP revision=r7 chunks=0 modules=0\n"
                                         "WORLD_ATLAS_REUSED generation={}\n",
                                         generation));
    EXPECT_EQ(app.state().asset_error, "kept");
}

TEST(WorldReceive, TheChunkKeeperFollowsTheWorld) {
    MirrorApp app;
    auto catalog = std::make_shared<kovali::world_contract::AssetCatalog>();
    auto atlas = std::make_shared<kovali::world_contract::regions::WorldAtlas>();
    atlas->revision = "r7";
    Printed quiet;
    app.frame({Event(Event::Atlas{nullptr, catalog, atlas})});
    auto& chunks = app.world().resource_mut<world_chunks::WorldChunks>();
    const auto& city = app.world().resource<city_stream::CityStream>();
    EXPECT_EQ(chunks.atlas, atlas);
    EXPECT_EQ(chunks.catalog, catalog);
    // The keeper and the city stream have to agree on generation and revision, because a chunk
    // result is identified by both.
    EXPECT_EQ(chunks.interest.generation(), city.generation);
    EXPECT_EQ(chunks.interest.revision(), "r7");
    // A result nobody waits for is counted as stale.
    app.frame({Event(
        Event::Chunk{{"c_0_0", "r7", city.generation, 1}, std::unexpected(std::string("late"))})});
    // The result carries the current revision and generation, but no request for it is open, so it
    // is counted and not used.
    EXPECT_EQ(chunks.stale, 1u);
    // The same atlas again keeps the keeper; a disconnect keeps its counters.
    chunks.next_plan_at = 3.0;
    // The planning time was set to 3.0 to make a reset visible. After both events it is 0.0 again,
    // while the stale count of 1 and the atlas remain, so the keeper was not rebuilt.
    app.frame({Event(Event::Atlas{nullptr, catalog, atlas}), Event(Event::Disconnected{})});
    EXPECT_EQ(chunks.stale, 1u);
    EXPECT_EQ(chunks.next_plan_at, 0.0);
    EXPECT_EQ(chunks.atlas, atlas);
    // A whole city puts the start-up keeper back.
    app.frame({Event(Event::Bootstrap{
        catalog, std::make_shared<kovali::world_contract::CityManifest>(), nullptr})});
    // A bootstrap describes a whole city without an atlas, so the keeper loses its atlas and its
    // counter begins again at 0.
    EXPECT_FALSE(chunks.atlas);
    EXPECT_EQ(chunks.stale, 0u);
    quiet.take();
}

TEST(WorldReceive, AnnouncementsWaitUpToFour) {
    MirrorApp app;
    std::vector<Event> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Event(Event::Announcement{"u" + std::to_string(i), AudioResult{}}));
    app.frame(std::move(five));
    EXPECT_EQ(app.announcements().size(), 4u);
    const auto taken = app.announcements().take();
    ASSERT_EQ(taken.size(), 4u);
    // When the queue is full the newest announcement is refused and the oldest are kept, so u0 to
    // u3 remain in their order.
    EXPECT_EQ(taken[3].url, "u3") << "the fifth was dropped";
    // The disconnect comes after the announcement in the same frame and still removes it, so
    // nothing from the ended connection is played.
    app.frame({Event(Event::Announcement{"a", AudioResult{}}), Event(Event::Disconnected{})});
    EXPECT_EQ(app.announcements().size(), 0u);
}

TEST(WorldReceive, EventsBecomeNpcMessagesInOrder) {
    MirrorApp app;
    protocol::ChatEvent chat;
    chat.text = "hi";
    protocol::SocialEvent social;
    social.kind = "memory";
    protocol::NpcSpeechEvent speech;
    speech.text = "hello";
    // Seven kinds of event go into one frame, and each must come out as one message at the same
    // place. The numbers 11 to 13 and 21 to 23 all differ, so a swap of generation, speaker and
    // sequence would show.
    app.frame({server(speech),
               Event(Event::SpeechClip{std::unexpected(std::string("HTTP 404")), 11, 12, 13}),
               Event(Event::DialogueMode{"llm"}), server(chat), server(social),
               Event(Event::VoiceAudio{AudioResult{}, 21, 22, 23}), Event(Event::Disconnected{})});
    const auto& seen = app.npc();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(std::get<NpcEvent::NpcSpeech>(seen[0].kind).event.text, "hello");
    const auto& clip = std::get<NpcEvent::SpeechClip>(seen[1].kind);
    EXPECT_EQ(clip.result.error(), "HTTP 404");
    EXPECT_EQ(clip.generation, 11u);
    EXPECT_EQ(clip.speaker, 12u);
    EXPECT_EQ(clip.sequence, 13u);
    EXPECT_EQ(std::get<NpcEvent::DialogueMode>(seen[2].kind).mode, "llm");
    EXPECT_EQ(std::get<NpcEvent::Chat>(seen[3].kind).event.text, "hi");
    EXPECT_EQ(std::get<NpcEvent::Social>(seen[4].kind).event.kind, "memory");
    const auto& voice = std::get<NpcEvent::VoiceAudio>(seen[5].kind);
    EXPECT_EQ(voice.generation, 21u);
    EXPECT_EQ(voice.speaker, 22u);
    EXPECT_EQ(voice.sequence, 23u);
    EXPECT_TRUE(std::holds_alternative<NpcEvent::Disconnected>(seen[6].kind));
}

TEST(WorldReceive, MissionsOnlyForTheLocalPlayer) {
    MirrorApp app;
    protocol::MissionUpdate mission;
    mission.player_id = 3;
    mission.phase = "active";
    mission.title = "Night Run";
    app.frame({server(mission)});
    EXPECT_EQ(app.mission().phase, 0) << "before the ack";
    // The ack stands before the mission in the same frame, so the local player is known by the
    // time the mission is looked at. The mission of the frame before was dropped, not saved for
    // later.
    app.frame({ack(4), server(mission)});
    EXPECT_EQ(app.mission().phase, 0) << "another player's";
    app.frame({ack(3), server(mission)});
    EXPECT_EQ(app.mission().phase, 1);
    EXPECT_EQ(app.mission().title, "Night Run");
}

// The confirmed wallet between the homes view and the games mirror.
struct Wallet {
    std::int64_t balance;
    std::uint64_t revision;
};

kovali::HomeView home_view(Wallet w) {
    kovali::HomeView view;
    view.world_id = "w1";
    view.balance = w.balance;
    view.wallet_revision = w.revision;
    return view;
}

// One row of the reconciliation. An accepted reply that matches the request first offers the home
// wallet to the games, which take it if it is newer, or of the same revision when they have no
// balance. Then the games wallet goes back to the homes if it has a balance and is not older. With
// homes at 500, revision 6, and games at 100, revision 7, both end at 100, revision 7.
struct WalletCase {
    const char* name;
    bool matched;  // the feedback answers the pending request
    bool accepted;
    Wallet view;  // held, and the one the reply carries
    std::optional<std::int64_t> games_balance;
    std::uint64_t games_revision;
    Wallet want_view;
    std::optional<std::int64_t> want_games_balance;
    std::uint64_t want_games_revision;
};

TEST(WorldReceive, HomeFeedbackReconcilesTheWallet) {
    const WalletCase cases[] = {
        {"newer home wallet goes to the games", true, true, {500, 8}, 100, 7, {500, 8}, 500, 8},
        {"same revision, no games balance",
         true,
         true,
         {500, 7},
         std::nullopt,
         7,
         {500, 7},
         500,
         7},
        {"same revision, other games balance: games win",
         true,
         true,
         {500, 7},
         100,
         7,
         {100, 7},
         100,
         7},
        {"older home wallet takes the games one", true, true, {500, 6}, 100, 7, {100, 7}, 100, 7},
        {"negative home balance stays out", true, true, {-1, 9}, 100, 7, {-1, 9}, 100, 7},
        {"refused feedback: only games to homes", true, false, {500, 8}, 100, 7, {500, 8}, 100, 7},
        {"unmatched feedback still runs games to homes",
         false,
         true,
         {500, 6},
         100,
         7,
         {100, 7},
         100,
         7},
        {"no games balance leaves the view",
         false,
         true,
         {500, 6},
         std::nullopt,
         7,
         {500, 6},
         std::nullopt,
         7},
    };
    for (const WalletCase& c : cases) {
        MirrorApp app;
        app.frame({ack(1)});
        kovali::HomesState& homes = app.homes();
        kovali::ArcadeState& arcade = app.arcade();
        // Opens the request "home-1" so that a reply can match it. A reply to "home-2" leaves it
        // pending, which the last check of the loop relies on.
        ASSERT_TRUE(homes.begin(
            kovali::HomeAction{"home-1", kovali::HomeActionKind::list, std::nullopt, 0}, 0.0));
        homes.view = home_view(c.view);
        arcade.wallet = c.games_balance;
        arcade.wallet_revision = c.games_revision;
        protocol::HomeFeedback feedback;
        feedback.player_id = 1;
        feedback.request_id = c.matched ? "home-1" : "home-2";
        feedback.accepted = c.accepted;
        // The reply repeats the wallet already held in the view, so any difference afterwards
        // comes from the reconciliation and not from the reply's own numbers.
        feedback.data_json = fmt::format(
            R"({{"worldId":"w1","balance":{},"walletRevision":{},"available":[],"owned":[],)"
            R"("notice":""}})",
            c.view.balance, c.view.revision);
        app.frame({server(feedback)});
        EXPECT_EQ(homes.view->balance, c.want_view.balance) << c.name;
        EXPECT_EQ(homes.view->wallet_revision, c.want_view.revision) << c.name;
        EXPECT_EQ(arcade.wallet, c.want_games_balance) << c.name;
        EXPECT_EQ(arcade.wallet_revision, c.want_games_revision) << c.name;
        EXPECT_EQ(homes.pending.has_value(), !c.matched) << c.name;
    }
}

TEST(WorldReceive, ArcadeRepliesMoveTheWalletToTheHomes) {
    MirrorApp app;
    app.homes().view = home_view({10, 2});
    app.arcade().local_player = 1;
    // The reply below must carry this request id to count as the answer, so the pending entry is
    // set by hand instead of sending a real request.
    app.arcade().pending = kovali::Pending{"games-1", 4.0, 3};
    protocol::ArcadeFeedback feedback;
    feedback.player_id = 1;
    feedback.request_id = "games-1";
    feedback.accepted = true;
    feedback.wallet_available = true;
    feedback.balance = 70;
    feedback.wallet_revision = 3;
    app.frame({server(feedback)});
    EXPECT_EQ(app.homes().view->balance, 70);
    EXPECT_EQ(app.homes().view->wallet_revision, 3u);

    // A round result answers no request. Its reward brings balance 90 with revision 4, newer than
    // the 3 from the reply before, and so it reaches the homes in the same way.
    protocol::RoundResult result;
    result.player_id = 1;
    result.economy_reward = protocol::EconomyReward{};
    result.economy_reward->transaction_id = "tx-1";
    result.economy_reward->balance = 90;
    result.economy_reward->wallet_revision = 4;
    protocol::RoundResultEvent event;
    event.result = result;
    app.frame({server(event)});
    EXPECT_EQ(app.homes().view->balance, 90);
}

// The homes and the games mirror share the wallet: a home reply and a games reply that
// withdraws the wallet, in one frame, leave it as their order says.
TEST(WorldReceive, HomeAndGamesRepliesInOneFrameCrossTheWalletInTheirOrder) {
    protocol::HomeFeedback home;
    home.player_id = 1;
    home.request_id = "home-1";
    home.accepted = true;
    home.data_json = R"({"worldId":"w1","balance":50,"walletRevision":5,"available":[],)"
                     R"("owned":[],"notice":""})";
    protocol::ArcadeFeedback games;
    games.player_id = 1;
    games.request_id = "games-1";
    // This code withdraws the wallet from the games mirror. In the first case the home reply gives
    // the games 50 and this reply takes it away again; in the second the withdrawal comes first
    // and the 50 stays.
    games.code = "WALLET_UNAVAILABLE";
    const struct {
        const char* name;
        bool home_first;
        std::optional<std::int64_t> want_games_wallet;
    } cases[] = {
        {"home reply first: the withdrawal comes after", true, std::nullopt},
        {"games reply first: the home's wallet comes after", false, 50},
    };
    for (const auto& c : cases) {
        MirrorApp app;
        app.frame({ack(1)});
        ASSERT_TRUE(app.homes().begin(
            kovali::HomeAction{"home-1", kovali::HomeActionKind::list, std::nullopt, 0}, 0.0));
        app.arcade().local_player = 1;
        app.arcade().pending = kovali::Pending{"games-1", 4.0, 3};
        if (c.home_first)
            app.frame({server(home), server(games)});
        else
            app.frame({server(games), server(home)});
        EXPECT_EQ(app.arcade().wallet, c.want_games_wallet) << c.name;
        ASSERT_TRUE(app.homes().view) << c.name;
        // The withdrawal concerns the games mirror alone: the homes keep their balance of 50 in
        // either order.
        EXPECT_EQ(app.homes().view->balance, 50) << c.name;
        EXPECT_FALSE(app.arcade().pending) << c.name;
    }
}

// A network thread that refills the mailbox without pause: every frame still ends, handling at
// most 1,024 events, and the events arrive in their order.
TEST(WorldReceive, AFloodOfEventsStillEndsEachFrame) {
    MirrorApp app;
    constexpr int total = 5000;
    std::atomic<bool> stop = false;
    // The feeder thread works through its own copy of the handle, which still delivers into the
    // app's mailbox, and so it does not touch the app itself.
    kovali::network::BridgeDouble net = app.net();
    std::thread feeder([&] {
        for (int i = 0; i < total && !stop;) {
            // The number moves on only after a delivery succeeded. A refused event is tried again
            // with the same number, so the sequence arrives without gaps.
            if (net.deliver(Event(Event::DialogueMode{std::to_string(i)})))
                ++i;
        }
    });
    // Frames run until everything arrived; the feeder may be slow on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t before = 0;
    while (app.npc().size() < static_cast<std::size_t>(total) &&
           std::chrono::steady_clock::now() < deadline) {
        app.frame();
        // Each event here becomes one NPC message, so the growth of the list equals the number of
        // events the frame handled.
        EXPECT_LE(app.npc().size() - before, kovali::world::max_events_per_frame);
        before = app.npc().size();
    }
    // The flag comes first so that the feeder also ends when the deadline passed with events left
    // over. The join must come before the ASSERT below, because a failed ASSERT returns from the
    // test, and destroying a thread that is still joinable terminates the program.
    stop = true;
    feeder.join();
    ASSERT_EQ(app.npc().size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(std::get<NpcEvent::DialogueMode>(app.npc()[i].kind).mode, std::to_string(i));
}

}  // namespace
