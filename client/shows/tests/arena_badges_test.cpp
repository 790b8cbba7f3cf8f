// Arena role badges: the style by game and load, badges over avatars that appear later, the later
// entry of a player winning, the goal marker's conditions and the parts of each badge.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/name.hpp>

#include "support/arena_app.hpp"

namespace {

namespace av = kovali::arena_visuals;
using arena_test::agent;
using arena_test::ArenaApp;
using av::BadgeStyle;
using engine::transform::Transform;
using kovali_gameplay::ArenaView;

// In the first four rows the agent carries a load and the game alone picks the style, whatever the
// role. The others carry none: "it" gives its badge in either game, "holder" gives a crown in
// king_of_roof but not in crown_chase, and roles are matched by case.
TEST(ArenaBadgeStyle, FollowsTheLoadFirstThenTheRole) {
    const struct {
        kovali_gameplay::ArenaAgent agent;
        const char* game;
        std::optional<BadgeStyle> style;
    } cases[] = {
        {agent(1, "runner", true), "hot_potato", BadgeStyle::Charge},
        {agent(1, "it", true), "crown_chase", BadgeStyle::Crown},
        {agent(1, "it", true), "crystal_courier", BadgeStyle::Carried},
        {agent(1, "holder", true), "king_of_roof", BadgeStyle::Carried},
        {agent(1, "it"), "neon_tag", BadgeStyle::It},
        {agent(1, "it"), "hot_potato", BadgeStyle::It},
        {agent(1, "holder"), "king_of_roof", BadgeStyle::Crown},
        {agent(1, "holder"), "crown_chase", std::nullopt},
        {agent(1, "runner"), "king_of_roof", std::nullopt},
        {agent(1, "IT"), "neon_tag", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(av::badge_style(c.agent, c.game), c.style) << c.agent.role << " " << c.game;
}

// Starts each test joined and one frame in, with the local player as id 1. Badges are looked up by
// key: "actor-" and the player's id, or "local-goal".
class Badges : public ::testing::Test {
  protected:
    void SetUp() override {
        app.arcade().joined = true;
        app.frame();
    }
    engine::ecs::World& world() { return app.world(); }
    // Null when no badge has the key, so tests can check for absence without failing on the
    // lookup.
    const av::ArenaBadge* badge(const std::string& key) {
        const auto all = app.badges();
        const auto it = all.find(key);
        return it == all.end() ? nullptr : world().get<av::ArenaBadge>(it->second);
    }

    ArenaApp app;
};

TEST_F(Badges, ABadgeFloats2MAboveItsPlayerOnceTheAvatarExists) {
    // The round comes before the avatar on purpose: the badge has to appear on a later frame,
    // without a new round.
    app.round(arena_test::arena({}, {agent(2, "it")}), "neon_tag");
    app.frame();
    EXPECT_TRUE(app.badges().empty()) << "no avatar yet";
    app.player(2, {4, 1, -3});
    app.frame();
    const auto e = app.badges().at("actor-2");
    // The player's height of 1 plus the 2 m of the badge gives 3.
    EXPECT_EQ(world().get<Transform>(e)->translation, glm::vec3(4, 3, -3));
    EXPECT_EQ(world().get<engine::ecs::Name>(e)->str(), "Server game role / objective · actor-2");
    EXPECT_EQ(*world().get<engine::render::Visibility>(e), engine::render::Visibility::Inherited);
    EXPECT_EQ(world().get<engine::mesh::Mesh3d>(e), nullptr) << "the parts carry the meshes";
    for (const auto part : app.children(e)) {
        EXPECT_NE(world().get<engine::render::NotShadowCaster>(part), nullptr);
        EXPECT_NE(world().get<engine::render::NotShadowReceiver>(part), nullptr);
    }
    // A move only moves it.
    for (auto [player, transform] : engine::ecs::Query<const kovali::Player&, Transform&>(world()))
        transform->translation = {5, 1, -3};
    // Taken before the frame, so that the comparison below shows the parts were kept and not
    // rebuilt.
    const auto parts = app.children(e);
    app.frame();
    EXPECT_EQ(app.badges().at("actor-2"), e);
    EXPECT_EQ(world().get<Transform>(e)->translation, glm::vec3(5, 3, -3));
    EXPECT_EQ(app.children(e), parts);
}

TEST_F(Badges, TheLaterEntryOfAPlayerWinsAndAStyleChangeRebuildsTheParts) {
    app.player(2, {0, 0, 0});
    // Both entries would earn a badge, It for the first and Charge for the second, so the style
    // found tells which one won.
    app.round(arena_test::arena({}, {agent(2, "it"), agent(2, "runner", true)}), "hot_potato");
    app.frame();
    ASSERT_EQ(app.badges().size(), 1U);
    EXPECT_EQ(badge("actor-2")->style, BadgeStyle::Charge);
    const auto e = app.badges().at("actor-2");
    const auto charge = app.children(e);
    EXPECT_EQ(charge.size(), 2U);

    // The same two entries in reverse order, which must turn the result round.
    app.round(arena_test::arena({}, {agent(2, "runner", true), agent(2, "it")}), "hot_potato");
    app.frame();
    EXPECT_EQ(app.badges().at("actor-2"), e) << "the entity stays";
    EXPECT_EQ(badge("actor-2")->style, BadgeStyle::It);
    // The parts of the old style have to leave the world, not merely be detached from the badge.
    for (const auto old : charge)
        EXPECT_FALSE(world().contains(old));
    EXPECT_EQ(app.children(e).size(), 2U);

    // A later entry without a badge does not take the earlier one away.
    app.round(arena_test::arena({}, {agent(2, "it"), agent(2, "runner")}), "hot_potato");
    app.frame();
    EXPECT_EQ(badge("actor-2")->style, BadgeStyle::It);
    // With no entry left that earns a badge, the badge itself goes.
    app.round(arena_test::arena({}, {agent(2, "runner")}), "hot_potato");
    app.frame();
    EXPECT_TRUE(app.badges().empty());
}

TEST_F(Badges, OnlyTheFirst64AgentsCount) {
    ArenaView view;
    // The fillers, ids 100 to 163, have no avatars and cannot show badges. The 65th agent has both
    // a role and an avatar, so only its place in the list keeps its badge away.
    for (std::uint32_t i = 0; i < 64; ++i)
        view.agents.push_back(agent(100 + i));
    view.agents.push_back(agent(2, "it"));
    app.player(2, {0, 0, 0});
    app.round(view, "neon_tag");
    app.frame();
    EXPECT_TRUE(app.badges().empty());
}

TEST_F(Badges, TheGoalMarkerShowsOnlyForTheJoinedLocalPlayersOwnGoal) {
    const kovali_gameplay::Vec3 goal{10, 4, -2};
    // Sets up a fresh round with one agent, runs a frame and tells whether the goal marker is
    // there. The joined flag and the show are set after the round, just before the frame that
    // reads them.
    const auto run = [&](kovali_gameplay::ArenaAgent a, const char* game, bool joined, bool show) {
        app.round(arena_test::arena({}, {std::move(a)}), game);
        app.arcade().joined = joined;
        if (show)
            app.arcade().view->show = kovali_gameplay::ShowView{};
        app.frame();
        return badge("local-goal") != nullptr;
    };
    EXPECT_TRUE(run(agent(1, "runner", false, goal), "lantern_hunt", true, false));
    const auto e = app.badges().at("local-goal");
    EXPECT_EQ(world().get<Transform>(e)->translation, glm::vec3(10, 4, -2));
    EXPECT_EQ(badge("local-goal")->style, BadgeStyle::Goal);
    EXPECT_EQ(app.children(e).size(), 3U);
    // Coordinates of 99999 in either direction still count; the cases below show that 100000 does
    // not.
    EXPECT_TRUE(run(agent(1, "runner", false, kovali_gameplay::Vec3{99999, 0, -99999}),
                    "lantern_hunt", true, false));

    // Each refusal from here on changes one thing in the call that succeeded above, so a failure
    // points to the condition that broke. The successful calls before it also mean that a marker
    // must be taken away, not just never made.
    EXPECT_FALSE(run(agent(1, "runner", false, goal), "lantern_hunt", false, false)) << "joined";
    EXPECT_FALSE(run(agent(2, "runner", false, goal), "lantern_hunt", true, false)) << "local";
    EXPECT_FALSE(run(agent(1, "runner", false, goal), "crown_chase", true, false));
    EXPECT_FALSE(run(agent(1, "runner", false, goal), "lantern_hunt", true, true)) << "show";
    EXPECT_FALSE(run(agent(1, "runner"), "lantern_hunt", true, false)) << "no goal";
    EXPECT_FALSE(run(agent(1, "runner", false, kovali_gameplay::Vec3{100000, 0, 0}), "lantern_hunt",
                     true, false));
    EXPECT_FALSE(run(agent(1, "runner", false, kovali_gameplay::Vec3{0, -100000, 0}),
                     "lantern_hunt", true, false));
    // A not-a-number coordinate must fail the range check as well.
    EXPECT_FALSE(run(agent(1, "runner", false,
                           kovali_gameplay::Vec3{std::numeric_limits<float>::quiet_NaN(), 0, 0}),
                     "lantern_hunt", true, false));
    // The local player's own role badge needs its avatar; the goal marker does not.
    app.round(arena_test::arena({}, {agent(1, "it", false, goal)}), "neon_tag");
    app.frame();
    // The one badge is the goal marker, which also shows in neon_tag. The role badge joins it once
    // player 1 has an avatar.
    EXPECT_EQ(app.badges().size(), 1U);
    app.player(1, {0, 0, 0});
    app.frame();
    EXPECT_EQ(app.badges().size(), 2U);
}

TEST_F(Badges, EachStyleHasItsParts) {
    const av::ArenaAssets& a = app.assets();
    const auto glow = [&](std::size_t i) { return a.material(i, av::Variant::Glowing); };
    // glm::quat takes w first, so this is no rotation.
    const glm::quat none{1, 0, 0, 0};
    // Parts are compared by index, so their order within a badge is part of what is tested.
    struct Part {
        av::MeshHandle mesh;
        av::MaterialHandle material;
        glm::vec3 at;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const struct {
        kovali_gameplay::ArenaAgent agent;
        const char* game;
        std::vector<Part> parts;
    } cases[] = {
        {agent(2, "runner", true),
         "crown_chase",
         {{a.crown, glow(av::gold), {0, 0, 0}, none, glm::vec3(0.42F)}}},
        {agent(2, "runner", true),
         "hot_potato",
         {{a.sphere, glow(av::red), {0, 0, 0}, none, glm::vec3(0.3F)},
          {a.cube,
           glow(av::gold),
           {0.08F, 0.33F, 0},
           glm::angleAxis(-0.4F, glm::vec3(0, 0, 1)),
           {0.055F, 0.2F, 0.055F}}}},
        {agent(2, "runner", true),
         "crystal_courier",
         {{a.gem, glow(av::azure), {0, 0, 0}, none, {0.24F, 0.42F, 0.24F}}}},
        {agent(2, "it"),
         "neon_tag",
         {{a.ring,
           glow(av::pink),
           {0, 0, 0},
           glm::angleAxis(std::numbers::pi_v<float> / 2.0F, glm::vec3(1, 0, 0)),
           glm::vec3(0.38F)},
          {a.cube, glow(av::pink), {0, 0, 0}, none, {0.08F, 0.38F, 0.08F}}}},
    };
    app.player(2, {0, 0, 0});
    // The cases share one player and one world, so each one also replaces the parts of the case
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        app.round(arena_test::arena({}, {c.agent}), c.game);
        app.frame();
        const auto parts = app.children(app.badges().at("actor-2"));
        // Asserted rather than expected, because the loop indexes both lists.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Transform& t = *world().get<Transform>(parts[i]);
            EXPECT_EQ(world().get<engine::mesh::Mesh3d>(parts[i])->mesh, c.parts[i].mesh);
            EXPECT_EQ(world().get<engine::mesh::MeshMaterial3d>(parts[i])->material,
                      c.parts[i].material);
            EXPECT_EQ(t.translation, c.parts[i].at);
            // A quaternion and its negative describe the same rotation, so the dot product may be
            // 1 or -1.
            EXPECT_NEAR(std::fabs(glm::dot(t.rotation, c.parts[i].rotation)), 1.0F, 1e-5F);
            EXPECT_EQ(t.scale, c.parts[i].scale);
        }
    }
    // The fuse leans towards +x.
    app.round(arena_test::arena({}, {agent(2, "runner", true)}), "hot_potato");
    app.frame();
    // Index 1 is the cube in the hot_potato parts listed above; the sphere is index 0.
    const auto fuse = app.children(app.badges().at("actor-2"))[1];
    // Turning the up axis by -0.4 about z gives x = sin(0.4), about 0.39, which clears the limit
    // of 0.3. The dot product above compares only with the same formula; this checks the direction
    // itself.
    EXPECT_GT((world().get<Transform>(fuse)->rotation * glm::vec3(0, 1, 0)).x, 0.3F);
}

}  // namespace
