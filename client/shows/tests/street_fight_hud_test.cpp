// A scripted street fight through the weapons and the vitals HUD together: the local player
// picks the sword, the opponent fires a rifle, both take hits; the models in the hands, the
// tracers, the panel, the opponent card, the hit number and the edge glow follow.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/ecs.hpp>

#include "kovali/avatars/avatar_rig.hpp"
#include "kovali/controls/mouse_look.hpp"
#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/avatar.hpp"
#include "kovali/world/avatar_library.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace hud = kovali::vitals_hud;
namespace weapons = kovali::weapons;
using engine::input::KeyCode;
using engine::transform::Transform;

// These ids tie the pieces together: they are the Player ids, the value of local_player, the keys
// of avatars, and what fighter() uses to choose the full health.
constexpr std::uint32_t me = 1;
constexpr std::uint32_t foe = 2;

// A library with one avatar of two nodes, the elbow at x -0.2 and the hand at x -0.45, so the
// forearm runs 0.25 along -X at height 1.4. The node order matters: the rig in player() refers to
// the elbow as 0 and the hand as 1.
kovali::avatar::Library arm_library() {
    kovali::animation_data::AvatarData data;
    kovali::animation_data::Node elbow;
    elbow.world = glm::translate(glm::mat4(1.0F), glm::vec3(-0.2F, 1.4F, 0.0F));
    kovali::animation_data::Node hand;
    hand.world = glm::translate(glm::mat4(1.0F), glm::vec3(-0.45F, 1.4F, 0.0F));
    data.nodes = {elbow, hand};
    kovali::avatar::Library library;
    library.avatars.push_back(std::move(data));
    return library;
}

class StreetFight : public ::testing::Test {
  protected:
    // Stores, clocks, input and world state go in before the two plugins, and the players are
    // spawned after them. The closing frame() runs the systems once, so the test body starts with
    // the HUD and the held models already built.
    StreetFight() {
        const auto core = std::make_shared<engine::asset::detail::HandleCore>();
        app.insert_resource(weapons::MeshStore(core));
        app.insert_resource(weapons::MaterialStore(core));
        app.insert_resource(hud::ImageStore(core));
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(engine::input::ButtonInput<KeyCode>{});
        kovali::MouseLook look;
        look.controls_live = true;
        app.insert_resource(look);
        app.insert_resource(arm_library());
        kovali::WorldState state;
        kovali::ArcadeState arcade;
        state.local_player = me;
        state.world_ready = true;
        // This is the starting point for the credits checks: "500" at first, then "+200" once the
        // wallet reads 700.
        arcade.wallet = 500;
        app.insert_resource(std::move(state));
        app.insert_resource(std::move(arcade));
        support::insert_feature_mirrors(app);
        app.add_plugins(weapons::WeaponsPlugin{});
        app.add_plugins(hud::VitalsHudPlugin{});
        me_entity = player(me, "Me", {0, 0, 0}, 0);
        foe_entity = player(foe, "Rook", {0, 0, -5}, 3);
        kovali::Fighter local = fighter(me, 0);
        // local_fighter is a copy separate from the Fighter component on me_entity, and only this
        // copy names the foe. A change to the local player's weapon or health therefore has to be
        // written to both.
        local.foe = foe;
        world().resource_mut<kovali::WorldState>().local_fighter = local;
        frame();
    }

    kovali::Fighter fighter(std::uint32_t id, std::uint8_t weapon) {
        kovali::Fighter f;
        f.weapon = weapon;
        // Health is a fraction of health_full. With 200 for the foe, a fall from 1.0 to 0.8 is a
        // hit of 40; with 100 for the local player, 0.7 reads as 70.
        f.health_full = id == foe ? 200.0F : 100.0F;
        return f;
    }
    // Builds the chain player, avatar, elbow, hand, and returns the player entity; the avatar is
    // kept in avatars because Carrying is looked up there. The parent checks are EXPECT since
    // gtest's ASSERT macros need a function that returns void.
    ecs::Entity player(std::uint32_t id, std::string name, glm::vec3 at, std::uint8_t weapon) {
        ecs::World& w = world();
        const ecs::Entity p = w.spawn(kovali::Player{std::move(name), {}, "Idle", id},
                                      Transform::from_translation(at), fighter(id, weapon));
        const ecs::Entity avatar = w.spawn(kovali::avatar::Avatar{0}, Transform{});
        const ecs::Entity elbow = w.spawn(Transform{});
        const ecs::Entity hand = w.spawn(Transform{});
        EXPECT_TRUE(w.set_parent(avatar, p));
        EXPECT_TRUE(w.set_parent(elbow, avatar));
        EXPECT_TRUE(w.set_parent(hand, elbow));
        kovali::avatar::Rig rig;
        rig.bones = {{"rightLowerArm", {elbow, 0}}, {"rightHand", {hand, 1}}};
        w.insert(avatar, std::move(rig));
        avatars[id] = avatar;
        return p;
    }

    // Releasing and clearing come before the presses, so a key lasts for one call and the next
    // frame() starts without it. Both clocks move 16 ms before the update, so the systems see the
    // new time. A failed ASSERT leaves only this helper, not the calling test.
    void frame(std::vector<KeyCode> keys = {}) {
        auto& keyboard = world().resource_mut<engine::input::ButtonInput<KeyCode>>();
        keyboard.release_all();
        keyboard.clear();
        for (KeyCode key : keys)
            keyboard.press(key);
        const auto dt = std::chrono::milliseconds(16);
        world().resource_mut<engine::time::Time>().advance_by(dt);
        world().resource_mut<engine::time::RealTime>().advance_by(dt);
        ASSERT_TRUE(app.update());
    }

    ecs::World& world() { return app.world(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    // Searches afresh on each call, so no stale entity is kept. It returns the placeholder when
    // nothing matches; text() and visibility() dereference what they look up, so ask them only for
    // pieces that exist.
    ecs::Entity node(hud::Kind kind, std::size_t index = 0) {
        for (auto [entity, piece] : ecs::Query<ecs::Entity, const hud::Piece&>(world()))
            if (piece == hud::Piece{kind, index})
                return entity;
        return ecs::Entity::placeholder();
    }
    std::string text(hud::Kind kind) { return world().get<ui::Text>(node(kind))->spans[0].text; }
    ui::Visibility visibility(hud::Kind kind, std::size_t index = 0) {
        return world().get<ui::UiVisibility>(node(kind, index))->value;
    }
    // Counts the children of the held model. No Carrying and a held entity without Children both
    // give 0, which the test reads as empty hands.
    std::size_t held_pieces(std::uint32_t id) {
        const auto* carrying = world().get<weapons::Carrying>(avatars[id]);
        if (carrying == nullptr)
            return 0;
        const auto* children = world().get<ecs::Children>(carrying->held);
        return children ? children->size() : 0;
    }
    std::size_t tracers() { return ecs::Query<const weapons::Streak&>(world()).count(); }

    engine::app::App app;
    ecs::Entity me_entity, foe_entity;
    std::unordered_map<std::uint32_t, ecs::Entity> avatars;
};

// One running story: each stage starts from the state the stage before it left, so the steps can't
// be reordered.
TEST_F(StreetFight, EveryPartFollowsTheFight) {
    // The panel and the card come up; the foe holds a rifle, the local player nothing.
    EXPECT_EQ(visibility(hud::Kind::VitalsPanel), ui::Visibility::visible);
    EXPECT_EQ(visibility(hud::Kind::OpponentPanel), ui::Visibility::visible);
    EXPECT_EQ(text(hud::Kind::OpponentName), "Rook");
    EXPECT_EQ(text(hud::Kind::OpponentTag), "RIFLE");
    EXPECT_EQ(text(hud::Kind::CreditsText), "500");
    EXPECT_EQ(held_pieces(foe), 6U);
    EXPECT_EQ(held_pieces(me), 0U);

    // The player picks the sword; the server reports it in the next snapshot.
    frame({KeyCode::Digit2});
    // Weapons count from 0, so the second digit key arms weapon 1 and lights slot 1. Armed is the
    // local choice; the Fighter's weapon is written by hand below because no server runs here.
    EXPECT_EQ(world().resource<weapons::Armed>().weapon, 1);
    EXPECT_EQ(world().get<ui::BackgroundColor>(node(hud::Kind::WeaponSlot, 1))->color,
              ui::Color::srgb(0.24F, 0.94F, 1.0F));
    world().get_mut<kovali::Fighter>(me_entity)->weapon = 1;
    state().local_fighter->weapon = 1;
    frame();
    EXPECT_EQ(held_pieces(me), 5U);

    // The foe fires and hits; the player strikes back.
    state().shots.push_back({0.0, foe, {0, 0.45F, -5}, {0, 1, 0}, 3});
    state().local_fighter->health = 0.7F;
    world().get_mut<kovali::Fighter>(me_entity)->health = 0.7F;
    world().get_mut<kovali::Fighter>(foe_entity)->health = 0.8F;
    arcade().wallet = 700;
    frame();
    EXPECT_EQ(tracers(), 3U);
    EXPECT_EQ(text(hud::Kind::HealthText), "70");
    for (std::size_t i = 0; i < hud::edge_bands; ++i)
        EXPECT_EQ(visibility(hud::Kind::EdgeGlow, i), ui::Visibility::visible);
    const hud::Vitals& vitals = world().resource<hud::Vitals>();
    // The size is asserted before indexing. The local player's own loss of 30 adds no number; the
    // single entry is the foe's 0.2 of 200.
    ASSERT_EQ(vitals.hit_numbers.size(), 1U);
    EXPECT_EQ(vitals.hit_numbers[0].amount, 40U);
    EXPECT_EQ(text(hud::Kind::CreditsChange), "+200");
    // The gauge value jumps to the new health at once, while the trail still stands at the old
    // level in the same frame.
    EXPECT_EQ(vitals.opponent->gauge.value, 0.8F);
    EXPECT_EQ(vitals.opponent->gauge.trail, 1.0F);

    // The tracers end, the flash fades, the foe goes down.
    world().get_mut<kovali::Fighter>(foe_entity)->health = 0.0F;
    // 70 frames of 16 ms make 1.12 s, enough for the tracers, the glow and the hit numbers to run
    // out.
    for (int i = 0; i < 70; ++i)
        frame();
    EXPECT_EQ(tracers(), 0U);
    EXPECT_EQ(visibility(hud::Kind::EdgeGlow, 0), ui::Visibility::hidden);
    EXPECT_EQ(text(hud::Kind::OpponentTag), "DOWN");
    EXPECT_TRUE(world().resource<hud::Vitals>().hit_numbers.empty());

    // Swimming away puts the sword away.
    world().get_mut<kovali::Player>(me_entity)->animation = "Swim";
    frame();
    EXPECT_EQ(held_pieces(me), 0U);
}

}  // namespace
