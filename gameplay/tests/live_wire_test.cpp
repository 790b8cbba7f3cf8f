/*
 * Pins down the rules of a charge-passing mode by building a State, ticking it directly against a
 * Stand of pawns and reading back holders, deadlines, hints, pushes and events. A round follows
 * absolute times: the choosing is shown from pick_at, the charge is live from live_at and goes off
 * at blow_at, after which the next round begins. With a single pawn alive the round is solo, and
 * the charge is grounded at a node instead of being passed on. The last tests query scene, hint
 * and banner at chosen times and restore saved states through the registry.
 */
#include "kovali/gameplay/show/live_wire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "support/hostile_saves.hpp"
#include "support/stand.hpp"

namespace kovali_gameplay::show::live_wire {
namespace {

using testing::Stand;

constexpr std::uint64_t kDuration = 90000;

// Calls the State without a Live around it. Deadlines are compared with now, while time outside
// the ring adds up from dt, so a test may jump straight to a deadline but has to step through a
// stay outside.
void tick(State& s, Stand& stand, std::uint64_t now, std::uint64_t dt = 50) {
    World w = stand.at(now, dt, kDuration);
    s.tick(w);
}

// Gives the score of the first Finished event for the pawn. Without such an event the empty result
// compares unequal to any score, so an expectation on it fails instead of reading a made-up
// number.
std::optional<std::int64_t> finished_with(const Stand& stand, std::uint32_t id) {
    for (const Event& e : stand.cmds.events) {
        if (const auto* f = std::get_if<Finished>(&e); f && f->id == id)
            return f->score;
    }
    return std::nullopt;
}

// A round live from 1000 to 21000 ms inside a 20 m ring, without arcs.
State live_round(std::vector<std::uint32_t> alive, std::vector<std::uint32_t> holders) {
    // Setting the fields directly skips begin, so holders and times are known exactly. The ring
    // has equal start and end radii and therefore does not shrink during a test.
    State s = State::make(5);
    s.alive = std::move(alive);
    s.holders = std::move(holders);
    s.round = 1;
    s.live_at = 1000;
    s.blow_at = 21000;
    s.ring = Ring{20.0f, 20.0f, 0};
    s.seal = 3;
    s.base = 15000;
    return s;
}

TEST(LiveWireRules, BaseFuseOverThePlayerCount) {
    // Indexed by player count minus one: a lone player gets 10000 ms, two to four get 15000, and
    // from nine on it is 10000 again.
    const std::uint64_t want[] = {10000, 15000, 15000, 15000, 14073, 14073, 10988, 10988,
                                  10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000};
    for (std::uint64_t n = 1; n <= 16; ++n)
        EXPECT_EQ(base_fuse(n), want[n - 1]) << n;
    struct Holders {
        std::uint64_t c, k;
    };
    // The pairs sit on both sides of each step: one charge up to 5 players, two from 6 to 10,
    // three from 11.
    for (const Holders h : {Holders{1, 0}, Holders{2, 1}, Holders{5, 1}, Holders{6, 2},
                            Holders{10, 2}, Holders{11, 3}, Holders{16, 3}})
        EXPECT_EQ(holders_for(h.c), h.k) << h.c;
}

TEST(LiveWireRules, ChargesSpreadOverTheAliveList) {
    Stand stand;
    for (int i = 0; i < 11; ++i)
        stand.add({static_cast<float>(i), 0.1f, 0});
    State s = State::make(77);
    World w = stand.at(0, 50, kDuration);
    s.start(w);
    // Repeats the draw of the first holder from the same seed. The limit of 10 keeps the index
    // inside the eleven entries even if the product rounds up to 11.
    const std::uint64_t first =
        std::min<std::uint64_t>(10, static_cast<std::uint64_t>(11.0f * kit::unit(77, 31)));
    ASSERT_EQ(s.holders.size(), 3u);
    // Three charges over eleven players lie 11/3 apart, rounded down to 0, 3 and 7. Ids start at
    // 1, so with first = 9 the holders would be 10, 2 and 6, wrapping past the end of the list.
    const std::uint64_t offsets[] = {0, 3, 7};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(s.holders[i], (first + offsets[i]) % 11 + 1) << i;
    EXPECT_EQ(s.round, 1u);
    EXPECT_EQ(s.pick_at, 800u);
    // The charge goes live 2200 ms after the pick at 800, and the fuse for eleven players is added
    // to that.
    EXPECT_EQ(s.live_at, 3000u);
    EXPECT_EQ(s.blow_at, 3000u + 10000u);
    EXPECT_EQ(s.seal, 3u);
    EXPECT_EQ(s.ring.from, 27.0f);
    EXPECT_FLOAT_EQ(s.ring.to, 26.6f);
}

TEST(LiveWireRules, RoundsShortenTheFuseAndAddArcs) {
    struct Case {
        std::uint32_t round;  // after begin
        std::uint8_t arcs, solo_arcs;
        float speed;
    };
    // Speed grows by 0.05 a round from 0.65 and stops at 1.05, which round 9 reaches. Arcs come in
    // from round 3 with several players and from round 2 when solo, up to two and three
    // respectively.
    for (const Case c :
         {Case{1, 0, 0, 0.65f}, Case{2, 0, 1, 0.7f}, Case{3, 1, 1, 0.75f}, Case{4, 1, 2, 0.8f},
          Case{5, 2, 2, 0.85f}, Case{6, 2, 3, 0.9f}, Case{9, 2, 3, 1.05f}, Case{20, 2, 3, 1.05f}}) {
        for (bool solo : {false, true}) {
            Stand stand;
            stand.add({5, 0.1f, 0});
            if (!solo)
                stand.add({-5, 0.1f, 0});
            State s = State::make(3);
            s.alive = solo ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{1, 2};
            s.base = 15000;
            // begin raises the round number itself, so the state is set one round earlier.
            s.round = c.round - 1;
            World w = stand.at(40000, 50, kDuration);
            // The second argument is the pause before the pick: 40000 + 1200 = 41200. The charge
            // then needs 700 ms more to go live in a solo round and 2200 ms otherwise.
            s.begin(w, 1200);
            EXPECT_EQ(s.round, c.round);
            EXPECT_EQ(s.solo, solo);
            EXPECT_EQ(s.arcs.count, solo ? c.solo_arcs : c.arcs) << c.round << solo;
            EXPECT_FLOAT_EQ(s.arcs.speed, c.speed) << c.round;
            EXPECT_EQ(s.pick_at, 41200u);
            const std::uint64_t fuse = shortened(15000, c.round);
            if (solo) {
                EXPECT_EQ(s.live_at, 41900u);
                // The shortened fuse has a lower bound, 3600 ms when solo and 4500 ms with several
                // players, so late rounds remain playable.
                EXPECT_EQ(s.blow_at - s.live_at, std::max<std::uint64_t>(3600, fuse));
                EXPECT_EQ(s.holders, s.alive);
                EXPECT_EQ(s.ring.to, 26.0f);
            } else {
                EXPECT_EQ(s.live_at, 43400u);
                EXPECT_EQ(s.blow_at - s.live_at, std::max<std::uint64_t>(4500, fuse));
                EXPECT_EQ(s.holders.size(), 1u);
                EXPECT_FLOAT_EQ(s.ring.to, 12.2f);
            }
        }
    }
    EXPECT_EQ(shortened(15000, 1), 15000u);
    EXPECT_EQ(shortened(15000, 2), 13500u);
    // By round 13 the shortened value is already under the 4500 ms bound, and a huge round number
    // ends at 0 rather than wrapping around.
    EXPECT_LT(shortened(15000, 13), 4500u);
    EXPECT_EQ(shortened(15000, 5000), 0u);
}

TEST(LiveWireRules, ArcsCarryOnFromWhereTheyStood) {
    Stand stand;
    stand.add({5, 0.1f, 0});
    stand.add({-5, 0.1f, 0});
    State s = State::make(3);
    s.alive = {1, 2};
    s.round = 4;
    s.arcs = Arcs{1, 6.0f, 1.0f, 10000};
    World w = stand.at(12000, 50, kDuration);
    s.begin(w, 1200);
    // The arc stood at 6 and turned for 2 s at 1 rad/s, which gives 8, or about 1.72 after a full
    // turn is taken off. begin stores that angle with the current time; otherwise the new round's
    // speed would apply to time already past and the arcs would jump.
    EXPECT_NEAR(s.arcs.angle, std::fmod(8.0f, kTwoPi), 1e-5f);
    EXPECT_EQ(s.arcs.since, 12000u);
    EXPECT_EQ(s.arcs.count, 2u);
    // Two arcs share the circle, so the second stands half a turn from the first.
    EXPECT_NEAR(s.arc_angle(12000, 1), s.arcs.angle + kPi, 1e-5f);
}

TEST(LiveWirePass, TagbackAndGrace) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({1, 0.1f, 0});
    stand.add({-15, 0.1f, 0});
    State s = live_round({1, 2, 3}, {1});
    tick(s, stand, 5000);
    ASSERT_EQ(s.holders, (std::vector<std::uint32_t>{2}));
    // The giver cannot get the charge back for 1500 ms, and the receiver is frozen and cannot pass
    // it on for 500 ms. The two maps are keyed by different pawns: tagback by the giver, grace by
    // the receiver.
    EXPECT_EQ(s.tagback.at(1), 6500u);
    EXPECT_EQ(s.grace.at(2), 5500u);
    EXPECT_EQ(stand.pawns[1].frozen_until, 5500u);
    EXPECT_EQ(stand.pawns[0].hint, "Passed · 16 s · get clear");
    EXPECT_EQ(stand.pawns[1].hint, "YOU HOLD THE CHARGE · 16 s · touch someone");
    EXPECT_EQ(stand.pawns[2].hint, "Stay clear of the charge · 16 s");
    tick(s, stand, 5450);  // still in grace
    tick(s, stand, 5500);  // the old holder still blocked
    tick(s, stand, 6450);
    EXPECT_EQ(s.holders, (std::vector<std::uint32_t>{2}));
    // A block ends at its own deadline, not after it, so the charge returns in the tick at exactly
    // 6500.
    tick(s, stand, 6500);
    EXPECT_EQ(s.holders, (std::vector<std::uint32_t>{1}));
}

TEST(LiveWirePass, EqualDistancesGoToTheEarlierPawnAndTheLowerSlot) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({1, 0.1f, 0});
    stand.add({-1, 0.1f, 0});
    State s = live_round({1, 2, 3}, {1});
    tick(s, stand, 5000);
    // Both neighbours are 1 m away; the tie goes to the one that comes first in the pawn list.
    EXPECT_EQ(s.holders, (std::vector<std::uint32_t>{2}));

    Stand ring;
    ring.add({5, 0.1f, 0});
    ring.add({-5, 0.1f, 0});
    ring.add({0, 0.1f, 25});
    ring.add({0, 0.1f, -5});
    State r = live_round({1, 2, 3, 4}, {1, 2});
    // Fifteen ticks from 5000 to 5700 add up to 750 ms outside the ring, one tick short of the
    // jump.
    for (std::uint64_t t = 5000; t < 5750; t += 50)
        tick(r, ring, t);
    EXPECT_EQ(r.holders, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(ring.pawns[2].hint, "OUTSIDE THE RING · the charge will jump to you");
    tick(r, ring, 5750);
    // Pawn 3 is equally far from both holders, so the charge in the first slot moves and the
    // second stays. The former holder gets the usual tagback block, 5750 + 1500 = 7250.
    EXPECT_EQ(r.holders, (std::vector<std::uint32_t>{3, 2}));
    EXPECT_EQ(r.tagback.at(1), 7250u);
}

TEST(LiveWirePass, OnlyEightHundredMillisecondsInARowOutsideMakeTheChargeJump) {
    Stand stand;
    stand.add({5, 0.1f, 0});
    stand.add({0, 0.1f, 25});
    stand.add({0, 0.1f, -5});
    State s = live_round({1, 2, 3}, {1});
    std::uint64_t t = 5000;
    // Captures t by reference so that the clock runs on from one call to the next and the stays
    // outside follow each other without a gap.
    auto run = [&](float z, std::uint64_t ms) {
        stand.pawns[1].pos.z = z;
        for (std::uint64_t k = 0; k < ms / 50; ++k, t += 50)
            tick(s, stand, t);
    };
    run(25, 600);
    EXPECT_EQ(s.outside.at(2), 600u);
    // A single tick inside removes the entry, so the earlier 600 ms do not count towards the next
    // stay.
    run(10, 50);
    EXPECT_FALSE(s.outside.contains(2));
    run(25, 750);
    EXPECT_EQ(s.holders, (std::vector<std::uint32_t>{1}));
    run(25, 50);
    EXPECT_EQ(s.holders, (std::vector<std::uint32_t>{2}));
    // The jump clears the count as well; the new holder does not carry 800 ms over.
    EXPECT_FALSE(s.outside.contains(2));
}

TEST(LiveWireArcs, StunOnlyTheFloorBetweenThreeMetresAndTheRing) {
    struct Case {
        const char* name;
        Vec3 at;
        bool stunned;
    };
    // The pairs mark the limits: a height of 1.1 m is already clear, the floor within 3 m of the
    // core is spared, and the reach ends half a metre past the 20 m ring.
    for (const Case c :
         {Case{"on the floor", {10, 1.09f, 0}, true}, Case{"raised", {10, 1.1f, 0}, false},
          Case{"near the core", {2.9f, 0.1f, 0}, false},
          Case{"at the ring's edge", {20.5f, 0.1f, 0}, true},
          Case{"beyond it", {20.6f, 0.1f, 0}, false},
          Case{"behind the arc", {0, 0.1f, -10}, false}}) {
        Stand stand;
        stand.add(c.at);
        stand.add({-10, 2, 0});  // the holder, out of reach of arcs and touch
        State s = live_round({1, 2}, {2});
        // The arc starts its turn at the tick's own time, so it points along +x with no rotation
        // added.
        s.arcs = Arcs{1, 0.0f, 1.0f, 5000};
        tick(s, stand, 5000);
        EXPECT_EQ(stand.pawns[0].frozen_until != 0, c.stunned) << c.name;
        EXPECT_EQ(s.zapped.contains(1), c.stunned) << c.name;
    }

    Stand stand;
    stand.add({10, 0.1f, 0});
    stand.add({-10, 2, 0});
    State s = live_round({1, 2}, {2});
    // A hit freezes for 700 ms and sets zapped to 1600 ms later, the time from which the pawn can
    // be hit again. The tick at 6550 falls within that span and changes nothing, while the one at
    // 6600 counts.
    for (std::uint64_t t : {5000, 6550, 6600}) {
        s.arcs = Arcs{1, 0.0f, 1.0f, t};  // the arc over the player at each of these ticks
        tick(s, stand, t);
        if (t == 5000) {
            EXPECT_EQ(stand.pawns[0].frozen_until, 5700u);
            EXPECT_EQ(s.zapped.at(1), 6600u);
        }
        if (t == 6550) {
            EXPECT_EQ(stand.pawns[0].frozen_until, 5700u);
        }
    }
    EXPECT_EQ(stand.pawns[0].frozen_until, 7300u);
    EXPECT_EQ(s.zapped.at(1), 8200u);
}

TEST(LiveWireRounds, TheHolderLeavesAndTheRoundStartsAgain) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    stand.add({8, 0.1f, 0});
    stand.add({-8, 0.1f, 0});
    State s = live_round({1, 2, 3}, {1});
    s.round = 4;
    // A non-zero out marks the pawn as no longer in play, here without any blast.
    stand.pawns[0].out = 2;
    tick(s, stand, 5000);
    // A round lost because its holder left is replayed under the same number, after a pause of 300
    // ms instead of the 1200 ms that follow a blast.
    EXPECT_EQ(s.round, 4u);
    EXPECT_EQ(s.alive, (std::vector<std::uint32_t>{2, 3}));
    ASSERT_EQ(s.holders.size(), 1u);
    EXPECT_EQ(s.pick_at, 5300u);
    EXPECT_EQ(s.live_at, 7500u);
    EXPECT_EQ(stand.pawns[1].hint, "Round 4 · 2 left · the charge is choosing");
}

TEST(LiveWireRounds, TheBlastThrowsTheOthersBack) {
    Stand stand;
    stand.add({0, 0.1f, 0});      // holder
    stand.add({0, 0.1f, 0});      // on top of it
    stand.add({8, 0.1f, 0});      // at 8 m
    stand.add({0, 0.1f, -8.1f});  // beyond
    State s = live_round({1, 2, 3, 4}, {1});
    // A deadline far beyond 21000 keeps pawn 1 from passing the charge to the pawn standing on it
    // before the fuse runs out.
    s.grace[2] = 1u << 30;  // keep the charge where it is
    s.grace[1] = 1u << 30;
    tick(s, stand, 21000);
    EXPECT_EQ(stand.eliminated(1), "FUSE_OUT");
    EXPECT_EQ(stand.pawns[0].hint, "The fuse ran out");
    // At zero distance there is no direction to push in, so the blast falls back to +x. Its
    // sideways strength goes from 24 there to 12 at 8 m, the upward part stays 6, and beyond 8 m
    // nothing happens.
    EXPECT_EQ(stand.pushes(2), (std::vector<Vec3>{{24, 6, 0}}));
    EXPECT_EQ(stand.pushes(3), (std::vector<Vec3>{{12, 6, 0}}));
    EXPECT_TRUE(stand.pushes(4).empty());
    EXPECT_EQ(s.alive, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(s.round, 2u);
    EXPECT_EQ(s.pick_at, 22200u);
}

TEST(LiveWireRounds, TwoPlayersEndWithThreeGroundings) {
    Stand stand;
    stand.add({3, 0.1f, 0});
    stand.add({-3, 0.1f, 0});
    State s = State::make(8);
    World w = stand.at(0, 50, kDuration);
    s.start(w);
    EXPECT_EQ(s.base, 15000u);
    EXPECT_FLOAT_EQ(s.ring.to, 12.2f);
    ASSERT_EQ(s.holders.size(), 1u);
    const std::uint32_t holder = s.holders[0];
    // The ids are 1 and 2, so subtracting from 3 gives the other pawn whichever one was drawn.
    const std::uint32_t last = 3 - holder;
    EXPECT_EQ(s.blow_at, 800u + 2200u + 15000u);
    // Keep them apart until the fuse runs out.
    stand.pawns[0].pos = {10, 0.1f, 0};
    stand.pawns[1].pos = {-10, 0.1f, 0};
    tick(s, stand, s.blow_at);
    EXPECT_EQ(stand.eliminated(holder), "FUSE_OUT");
    EXPECT_TRUE(s.solo);
    EXPECT_EQ(s.round, 2u);
    EXPECT_EQ(s.holders, (std::vector<std::uint32_t>{last}));
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // Each grounding begins a new round with its own node and times, so both are read again on
        // every pass.
        const std::uint64_t t = s.live_at;
        // The banner counts the grounding now being attempted, so it shows 1/3 before the first
        // one is done.
        EXPECT_EQ(s.banner(t),
                  fmt::format("FUSE {:.1f} — last one standing — ground the charge to seal it "
                              "({}/3)",
                              static_cast<double>(s.blow_at - t) / 1000.0, k));
        // One metre from the node is close enough to ground the charge.
        stand.pawns[last - 1].pos = {s.node[0] + 1.0f, 0.1f, s.node[1]};
        tick(s, stand, t);
        EXPECT_EQ(s.grounded, k);
    }
    // The third grounding reaches the seal of 3, which finishes the last pawn with a score and
    // empties the alive list.
    EXPECT_EQ(finished_with(stand, last), 500);
    EXPECT_EQ(stand.pawns[last - 1].hint, "Charge grounded · the round is yours");
    EXPECT_TRUE(s.alive.empty());
}

TEST(LiveWireRounds, OnePlayerGroundsRoundAfterRound) {
    Stand stand;
    stand.add({0, 0.1f, 0});
    State s = State::make(8);
    World w = stand.at(0, 50, kDuration);
    s.start(w);
    // A seal of zero means there is no target: a player who starts alone goes on round after round
    // and is never finished by grounding.
    EXPECT_EQ(s.seal, 0u);
    EXPECT_EQ(s.base, 10000u);
    EXPECT_TRUE(s.solo);
    EXPECT_EQ(s.pick_at, 2300u);
    EXPECT_EQ(s.live_at, 3000u);
    for (std::uint32_t k = 1; k <= 5; ++k) {
        const std::uint64_t t = s.live_at;
        stand.pawns[0].pos = {s.node[0], 0.1f, s.node[1]};
        tick(s, stand, t);
        EXPECT_EQ(s.grounded, k);
        EXPECT_EQ(s.round, k + 1);
        EXPECT_EQ(stand.pawns[0].out, 0u);
    }
    EXPECT_EQ(stand.pawns[0].hint, "Charge re-forming · find the green node");
    tick(s, stand, s.live_at + 50);
    // Compares only the start of the hint, since the seconds that follow depend on the fuse.
    EXPECT_EQ(stand.pawns[0].hint.rfind("YOU HOLD THE CHARGE · ", 0), 0u);
}

TEST(LiveWireStage, PropsThroughTheRound) {
    State s = State::make(1);
    s.alive = {1, 2, 3};
    s.holders = {2};
    s.round = 3;
    s.pick_at = 1000;
    s.live_at = 3200;
    s.blow_at = 13200;
    s.ring = Ring{20.0f, 20.0f, 0};
    s.arcs = Arcs{1, 0.0f, 0.75f, 0};
    // Builds a fresh Scene for every query, so props from one time cannot add to the next.
    auto at = [&](std::uint64_t t) {
        Scene scene;
        s.scene(t, std::nullopt, scene);
        return scene.props;
    };
    std::vector<Prop> pause = at(500);
    ASSERT_EQ(pause.size(), 3u);
    EXPECT_EQ(pause[0].id, 0x10000u);
    EXPECT_EQ(pause[1].color, 0x2a3442u);
    EXPECT_EQ(pause[2].id, 0x20000u);
    EXPECT_EQ(pause[2].alpha, 0.3f);

    // While the charge is choosing, a marker moves along the alive list every 110 ms and starts
    // over after the last pawn; it does not yet show the real holder.
    for (const auto& [t, anchor] : {std::pair<std::uint64_t, std::uint32_t>{1000, 1},
                                    {1109, 1},
                                    {1110, 2},
                                    {1220, 3},
                                    {1330, 1}}) {
        const std::vector<Prop> p = at(t);
        ASSERT_EQ(p.size(), 4u) << t;
        EXPECT_EQ(p[3].id, 0x30000u);
        EXPECT_EQ(p[3].anchor, anchor) << t;
    }
    // From 700 ms before live_at the marker stays with the actual holder and blinks: hidden at
    // 2500, visible at 2600.
    EXPECT_EQ(at(2500).size(), 3u);  // the set markers blink
    const std::vector<Prop> set = at(2600);
    ASSERT_EQ(set.size(), 4u);
    EXPECT_EQ(set[3].anchor, 2u);
    EXPECT_EQ(set[3].half.x, 0.3f);

    const std::vector<Prop> live = at(3200);
    ASSERT_EQ(live.size(), 6u);
    EXPECT_EQ(live[1].color, 0xffb02eu);
    EXPECT_EQ(live[2].id, 0x10002u);
    EXPECT_EQ(live[2].center, (Vec3{0, 11, 0}));
    EXPECT_EQ(live[2].half, (Vec3{0.7f, 9, 0.7f}));
    EXPECT_EQ(live[3].emissive, 3.0f);
    EXPECT_EQ(live[4].id, 0x40000u);
    EXPECT_EQ(live[4].color, 0xff2d43u);
    EXPECT_EQ(live[5].id, 0x50000u);
    EXPECT_EQ(live[5].half.x, 1.5f);

    // The colour changes once less than 3000 ms are left: 13200 - 10200 is exactly 3000 and still
    // amber, one millisecond later it is red.
    EXPECT_EQ(at(10200)[1].color, 0xffb02eu);
    const std::vector<Prop> hot = at(10201);
    EXPECT_EQ(hot[1].color, 0xff2d43u);
    EXPECT_EQ(hot[2].color, 0xff2d43u);
    // This marker widens over the fuse from 1.5 to 2.6; one millisecond before the end it has all
    // but arrived.
    EXPECT_NEAR(at(13199)[5].half.x, 2.6f, 1e-3f);
}

TEST(LiveWireStage, ASoloRoundDrawsTheNode) {
    State s = State::make(1);
    s.alive = {1};
    s.holders = {1};
    s.solo = true;
    s.round = 2;
    s.pick_at = 1000;
    s.live_at = 1700;
    s.blow_at = 5700;
    s.ring = Ring{26.0f, 26.0f, 0};
    s.node = {4, -6};
    Scene before;
    s.scene(999, std::nullopt, before);
    EXPECT_EQ(before.props.size(), 2u);
    Scene forming;
    s.scene(1350, std::nullopt, forming);
    ASSERT_EQ(forming.props.size(), 6u);
    EXPECT_EQ(forming.props[0].color, 0x2a3442u);
    EXPECT_EQ(forming.props[2].id, 0x40000u);
    EXPECT_EQ(forming.props[2].color, 0xffb02eu);
    EXPECT_EQ(forming.props[3].id, 0x60000u);
    // Halfway between the pick at 1000 and going live at 1700, hence a fill of one half.
    EXPECT_FLOAT_EQ(forming.props[3].fill, 0.5f);
    EXPECT_FLOAT_EQ(forming.props[4].alpha, 0.3f);
    Scene live;
    s.scene(3700, std::nullopt, live);
    ASSERT_EQ(live.props.size(), 7u);  // ring, core, fuse, holder marker, node
    // At 3700 half of the 4000 ms fuse has gone, so the node is again half filled.
    EXPECT_FLOAT_EQ(live.props[4].fill, 0.5f);
    for (const Prop& p : live.props)
        EXPECT_NE(p.id & 0xffff0000u, 0x50000u);
}

TEST(LiveWireGuide, StunnedOrJustChargedBotsWait) {
    State s = live_round({1, 2}, {2});
    Pawn pawns[2];
    for (std::uint32_t i = 0; i < 2; ++i) {
        pawns[i].id = i + 1;
        pawns[i].present = true;
        pawns[i].pos = {static_cast<float>(i) * 4.0f, 0.1f, 0};
    }
    EXPECT_TRUE(s.hint(5000, pawns[0], pawns).goal);  // fleeing the holder 4 m away
    s.zapped[1] = 6600;
    EXPECT_FALSE(s.hint(5000, pawns[0], pawns).goal);
    // The stun itself lasts until 700 ms after the hit, while zapped holds the end of the longer
    // immunity, 1600 ms after it. The wait therefore ends 900 ms before the stored time, at 5700.
    EXPECT_FALSE(s.hint(5699, pawns[0], pawns).goal);
    EXPECT_TRUE(s.hint(5700, pawns[0], pawns).goal);

    const Guide chase = s.hint(5000, pawns[1], pawns);
    ASSERT_TRUE(chase.goal);
    EXPECT_EQ(*chase.goal, pawns[0].pos);
    s.grace[2] = 5500;
    EXPECT_FALSE(s.hint(5000, pawns[1], pawns).goal);
    EXPECT_TRUE(s.hint(5500, pawns[1], pawns).goal);
    // The only other pawn may not be tagged yet, so the holder has nobody to chase until the block
    // ends.
    s.tagback[1] = 7000;
    EXPECT_FALSE(s.hint(6000, pawns[1], pawns).goal);
    EXPECT_TRUE(s.hint(7000, pawns[1], pawns).goal);
}

TEST(LiveWireGuide, RunnersFleeOrComeBackInside) {
    State s = live_round({1, 2}, {2});
    Pawn pawns[2];
    for (std::uint32_t i = 0; i < 2; ++i) {
        pawns[i].id = i + 1;
        pawns[i].present = true;
    }
    pawns[0].pos = {5, 0.1f, 0};
    pawns[1].pos = {-14, 0.1f, 0};
    EXPECT_FALSE(s.hint(5000, pawns[0], pawns).goal);  // 19 m from the holder, inside 18 m
    // Within the 20 m ring but past 18 m the way back in comes first; the goal is the centre at
    // the pawn's own height.
    pawns[0].pos = {19, 0.3f, 0};
    const Guide home = s.hint(5000, pawns[0], pawns);
    ASSERT_TRUE(home.goal);
    EXPECT_EQ(*home.goal, (Vec3{0, 0.3f, 0}));
    pawns[0].pos = {5, 0.1f, 0};
    pawns[1].pos = {1, 0.1f, 0};
    const Guide flee = s.hint(5000, pawns[0], pawns);
    ASSERT_TRUE(flee.goal);
    EXPECT_GT(flee.goal->x, 9.0f);  // away from the holder
}

TEST(LiveWireText, Banners) {
    State s = live_round({1, 2, 3}, {1});
    s.pick_at = 500;
    struct Case {
        std::uint64_t t;
        const char* text;
    };
    // The switch to CHARGE SET lies 700 ms before live_at, at 300, and does not depend on pick_at.
    // After blow_at the remaining time stays at zero instead of wrapping around.
    for (const Case c :
         {Case{0, "Round 1 — 3 left — the charge is choosing"},
          Case{299, "Round 1 — 3 left — the charge is choosing"}, Case{300, "CHARGE SET"},
          Case{1000, "FUSE 20.0 — touch someone to pass the charge"},
          Case{20951, "FUSE 0.0 — touch someone to pass the charge"},
          Case{30000, "FUSE 0.0 — touch someone to pass the charge"}})
        EXPECT_EQ(s.banner(c.t), c.text) << c.t;
    s.holders = {1, 2};
    EXPECT_EQ(s.banner(11000), "FUSE 10.0 — 2 charges live — pass them on");
    s.solo = true;
    EXPECT_EQ(s.banner(0), "Charge re-forming — the grounding node has moved");
    s.seal = 0;
    EXPECT_EQ(s.banner(12500), "FUSE 8.5 — run the charge into the green node");
}

TEST(LiveWireState, ReadsBothFormsAndRefusesBrokenStates) {
    State s = live_round({1, 2, 3}, {1});
    s.arcs = Arcs{2, 1.5f, 0.8f, 400};
    s.node = {3.5f, -4};
    s.grace[1] = 9;
    const nlohmann::json saved = Boxed<State>(s).save();
    ASSERT_TRUE(saved.is_object());
    EXPECT_TRUE(saved.at("ring").is_array());
    const auto back = games::registry().restore(Kind::LiveWire, std::string_view(saved.dump()));
    ASSERT_NE(back, nullptr);
    State want = s;
    // Grace is not part of the saved form, so the entry set above is gone after restoring.
    want.grace.clear();
    EXPECT_EQ(*state_of<State>(*back), want);

    // The array form is positional, with ring, arcs and node as nested arrays of their own.
    const char* array =
        R"([5, [1, 2], 3, [2], 100, 2300, 9000, [27, 12.2, 100], [1, 0.5, 0.75, 100], false, [0, 0], 0, 3, 15000])";
    ASSERT_NE(games::registry().restore(Kind::LiveWire, std::string_view(array)), nullptr);
    // Each entry breaks one thing: the last value is left out, the ring lacks a number, the arc
    // count does not fit 8 bits, a radius exceeds the range of float, and a number stands where a
    // bool belongs.
    for (
        const char* bad : {
            R"([5, [1, 2], 3, [2], 100, 2300, 9000, [27, 12.2, 100], [1, 0.5, 0.75, 100], false, [0, 0], 0, 3])",
            R"([5, [1, 2], 3, [2], 100, 2300, 9000, [27, 12.2], [1, 0.5, 0.75, 100], false, [0, 0], 0, 3, 15000])",
            R"([5, [1, 2], 3, [2], 100, 2300, 9000, [27, 12.2, 100], [256, 0.5, 0.75, 100], false, [0, 0], 0, 3, 15000])",
            R"([5, [1, 2], 3, [2], 100, 2300, 9000, [27, 1e39, 100], [1, 0.5, 0.75, 100], false, [0, 0], 0, 3, 15000])",
            R"([5, [1, 2], 3, [2], 100, 2300, 9000, [27, 12.2, 100], [1, 0.5, 0.75, 100], 0, [0, 0], 0, 3, 15000])",
        }) {
        EXPECT_EQ(games::registry().restore(Kind::LiveWire, std::string_view(bad)), nullptr) << bad;
    }
}

TEST(LiveWireState, HostileTimesAreDrawnSafely) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Every value fits its type, so restoring succeeds and drawing has to cope: holders who are
    // not alive, a pick time after live_at, a negative radius and times at the top of the 64-bit
    // range.
    const char* hostile =
        R"([1, [4294967295, 1], 4294967295, [7, 8, 9], 18446744073709551615, 5, 18446744073709551615,)"
        R"( [1e30, -1e30, 18446744073709551615], [255, 1e30, 1e30, 0], true, [1e30, 1e30], 4294967295, 4294967295,)"
        R"( 18446744073709551615])";
    const auto mode = games::registry().restore(Kind::LiveWire, std::string_view(hostile));
    ASSERT_NE(mode, nullptr);
    Pawn p;
    p.present = true;
    // The times lie at both ends of the range and just past live_at, where sums and differences of
    // times would wrap around first.
    testing::expect_drawn_safely(*mode, {std::uint64_t{0}, std::uint64_t{6}, kMax - 1, kMax}, 2u,
                                 p);
}

}  // namespace
}  // namespace kovali_gameplay::show::live_wire
