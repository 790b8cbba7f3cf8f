// The stage drawn in a headless app: part entities kept in line with the replica's props, solid
// boxes for movement and the camera, followed props over their players.
#include <gtest/gtest.h>

#include <engine/render/visibility.hpp>

#include "kovali/shows/show_visuals.hpp"
#include "support/props_game.hpp"
#include "support/show_fixtures.hpp"

namespace {

namespace sv = kovali::show_visuals;
namespace shape = kovali_gameplay::shape;
using show_test::Row;

// show() puts a hand-written set of props into the arcade state, and nothing is drawn until
// app.frame() runs the stage's systems on it. part() and entity() then look up what was drawn
// through the stage's own map, keyed by prop id and part slot, so the tests can tell an updated
// entity from a replaced one.
class Drawn : public ::testing::Test {
  protected:
    // The round id stays the same from call to call, so a second show() is a newer view of the
    // same round. Tests that send another view also raise t.
    void show(std::vector<Row> rows, std::uint64_t t = 1000, std::int32_t phase = 4) {
        show_test::show_round(app.arcade(), show_test::props_view(std::move(rows), t), phase,
                              "round-1", show_test::props_id);
    }
    // Null when the key has no part, which tests use to check for absence; entity() is for keys
    // that must be there.
    const sv::ShowPart* part(std::uint32_t id, std::uint8_t slot) {
        const auto it = app.stage().parts.find({id, slot});
        if (it == app.stage().parts.end())
            return nullptr;
        return app.world().get<sv::ShowPart>(it->second);
    }
    engine::ecs::Entity entity(std::uint32_t id, std::uint8_t slot) {
        return app.stage().parts.at({id, slot});
    }
    void player(std::uint32_t id, glm::vec3 at) {
        kovali::Player p;
        p.id = id;
        app.world().spawn(std::move(p), engine::transform::Transform::from_translation(at));
    }

    show_test::ShowApp app{show_test::props_rules()};
};

TEST_F(Drawn, TheProbeGameDrawsAndCollectsItsSolidTiles) {
    // This test needs the probe game's own rules, so it leaves the fixture's app alone and builds
    // another.
    show_test::ShowApp probe;
    show_test::show_round(probe.arcade(), show_test::probe_view(4000, true, {10, 2, -5}), 4);
    probe.frame();
    const auto& stage = probe.stage();
    ASSERT_TRUE(stage.replica);
    const auto scene = stage.replica->scene(4000, 1);
    std::vector<kovali_gameplay::Prop> solid;
    for (const auto& prop : scene.props) {
        // The same rule the stage follows: a prop anchored to a player never becomes a box to
        // collide with.
        if (prop.solid && !prop.anchor)
            solid.push_back(prop);
    }
    // Guards the comparisons below, which would also hold for a scene with no solid props.
    EXPECT_GT(solid.size(), 20U);
    ASSERT_EQ(stage.solids.size(), solid.size());
    // The tiles' boxes are in world metres: the origin is added.
    const auto& first = solid.front();
    EXPECT_EQ(stage.solids.front().center,
              glm::vec3(first.center.x + 10, first.center.y + 2, first.center.z - 5));
    EXPECT_EQ(stage.solids.front().half_size, glm::vec3(first.half.x, first.half.y, first.half.z));
    const auto drawn = probe.parts();
    // One live entity for each entry in the map: no leftovers and no entry without its entity.
    EXPECT_EQ(drawn.size(), stage.parts.size());
    EXPECT_GT(drawn.size(), solid.size());
    for (const auto e : drawn) {
        EXPECT_TRUE(probe.world().get<engine::render::NotShadowCaster>(e));
        EXPECT_TRUE(probe.world().get<engine::render::NotShadowReceiver>(e));
        EXPECT_TRUE(probe.world().get<engine::mesh::Mesh3d>(e));
    }
}

TEST_F(Drawn, TheFirstPropWithAnIdWinsEachSlot) {
    // Slots are claimed one by one, not prop by prop. The ring takes slot 0, so the orb's first
    // part is dropped, but the ring has no slot 1 and the orb's glow still gets in.
    show({{.id = 5, .shape = shape::ring}, {.id = 5, .shape = shape::orb}});
    app.frame();
    ASSERT_EQ(app.parts().size(), 2U);
    EXPECT_EQ(part(5, 0)->mesh, sv::MeshKind::ThinTorus) << "the ring came first";
    EXPECT_EQ(part(5, 1)->mesh, sv::MeshKind::Sphere) << "only the orb has a second part";
    EXPECT_EQ(part(5, 1)->material.look, sv::Look::Glow);
}

TEST_F(Drawn, AColourChangeKeepsTheEntityAndSwapsItsMaterial) {
    show({{.id = 1, .shape = shape::tile, .color = 0xff0000}});
    app.frame();
    const auto first = entity(1, 0);
    const auto material = app.world().get<engine::mesh::MeshMaterial3d>(first)->material;
    show({{.id = 1, .shape = shape::tile, .color = 0x00ff00}}, 1016);
    app.frame();
    EXPECT_EQ(entity(1, 0), first);
    EXPECT_EQ(app.parts().size(), 1U);
    // The colour is part of the material key, so a new colour means another material handle on the
    // same entity.
    EXPECT_NE(app.world().get<engine::mesh::MeshMaterial3d>(first)->material, material);
    EXPECT_EQ(part(1, 0)->material.color, 0x00ff00U);
    // A shape change swaps the mesh in place too.
    show({{.id = 1, .shape = shape::orb, .color = 0x00ff00}}, 1032);
    app.frame();
    EXPECT_EQ(entity(1, 0), first);
    EXPECT_EQ(app.world().get<engine::mesh::Mesh3d>(first)->mesh,
              app.assets().mesh(sv::MeshKind::Sphere));
}

TEST_F(Drawn, MovingPropsCreateNoAssets) {
    // x moves a box, one end of a beam and a gem, so the beam changes its length and direction
    // too, which must come from the transform and not from a new mesh.
    const auto rows = [](float x) {
        return std::vector<Row>{{.id = 1, .shape = shape::box, .at = {x, 0, 0}, .solid = true},
                                {.id = 2, .shape = shape::beam, .at = {x, 1, 0}, .to = {0, 5, 0}},
                                {.id = 3, .shape = shape::gem, .at = {0, 1, x}}};
    };
    show(rows(0));
    app.frame(0.016);
    // Counted after the first frame, which is allowed to create what the props need; from here on
    // the numbers must stand still.
    const std::size_t materials = app.materials();
    const std::size_t meshes = app.world().resource<sv::MeshStore>().size();
    const auto entities = app.parts();
    for (int i = 1; i < 10; ++i) {
        show(rows(static_cast<float>(i)), 1000 + 16 * static_cast<std::uint64_t>(i));
        app.frame(0.016);
        EXPECT_EQ(app.materials(), materials);
        EXPECT_EQ(app.world().resource<sv::MeshStore>().size(), meshes);
        // Compares the entities themselves, so a despawn and respawn that kept the count would
        // still fail.
        EXPECT_EQ(app.parts(), entities);
    }
    EXPECT_NEAR(app.world().get<engine::transform::Transform>(entity(1, 0))->translation.x, 9.0F,
                1e-5F);
    ASSERT_EQ(app.stage().solids.size(), 1U);
    EXPECT_NEAR(app.stage().solids[0].center.x, 9.0F, 1e-5F);
}

TEST_F(Drawn, NoReplicaDespawnsEveryPart) {
    show({{.id = 1, .shape = shape::tile, .solid = true}, {.id = 2, .shape = shape::flag}});
    app.frame();
    // One part for the tile and three for the flag.
    EXPECT_EQ(app.parts().size(), 4U);
    EXPECT_EQ(app.stage().solids.size(), 1U);
    // Phase 7 ends the drawn stage. The entities, the map and the solid boxes must go together, or
    // movement would still collide with things no longer seen.
    app.arcade().round.phase = 7;
    app.frame();
    EXPECT_TRUE(app.parts().empty());
    EXPECT_TRUE(app.stage().parts.empty());
    EXPECT_TRUE(app.stage().solids.empty());
}

TEST_F(Drawn, APropThatLeavesTheSceneIsDespawned) {
    show({{.id = 1, .shape = shape::tile}, {.id = 2, .shape = shape::disc, .fill = 0.5F}});
    app.frame();
    // One for the tile and three for the disc, whose fill is a part of its own in slot 2.
    EXPECT_EQ(app.parts().size(), 4U);
    show({{.id = 1, .shape = shape::tile}, {.id = 2, .shape = shape::disc}}, 1016);
    app.frame();
    EXPECT_EQ(app.parts().size(), 3U) << "the disc's fill went";
    EXPECT_FALSE(part(2, 2));
}

TEST_F(Drawn, AFollowedPropFloatsOverItsPlayerAndIsNotSolid) {
    // The prop's own position of 50 must not matter: the anchor replaces it.
    show({{.id = 4, .shape = shape::tile, .at = {50, 0, 0}, .solid = true, .anchor = 9}});
    app.frame();
    EXPECT_TRUE(app.parts().empty()) << "no entity for player 9 yet";
    EXPECT_TRUE(app.stage().solids.empty());
    player(9, {3, 1, -2});
    app.frame();
    ASSERT_EQ(app.parts().size(), 1U);
    // The player stands at (3, 1, -2) and the prop floats 2.35 above that.
    EXPECT_EQ(app.world().get<engine::transform::Transform>(entity(4, 0))->translation,
              glm::vec3(3, 1 + 2.35F, -2));
    EXPECT_TRUE(app.stage().solids.empty());
}

TEST_F(Drawn, AnEntityLostFromUnderItsKeyIsSpawnedAgain) {
    show({{.id = 1, .shape = shape::tile}});
    app.frame();
    const auto first = entity(1, 0);
    // Despawned without telling the stage, whose map still holds the dead entity under (1, 0).
    app.world().despawn(first);
    app.frame();
    ASSERT_EQ(app.parts().size(), 1U);
    EXPECT_NE(entity(1, 0), first);
}

}  // namespace
