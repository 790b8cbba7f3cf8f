// The test bed of the built-in show games: every registered show kind runs through the harness
// and must restore and draw exactly as the running show, keep its scores and places in range and
// end everyone's show once. A new game adds one row to kShowGames.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay {

// Declared before the unnamed namespace so that it has external linkage. GoogleTest looks PrintTo
// up by argument type to show both props when a comparison fails.
void PrintTo(const Prop& p, std::ostream* os);

namespace {

using show::Live;
using show::Replica;
using show::sim::Sim;
using show::sim::Steer;

// Both exceptions apply only to the -1 mutants. The key is compared with the last part of a path
// at any depth, the pattern with the whole path; a null pointer means that the row has no such
// exception.
struct ShowGame {
    Kind kind;
    const char* name;
    const char* signed_key = nullptr;   // a key whose integers may be negative (-1 is a value)
    const char* signed_path = nullptr;  // a pattern of the paths of signed integers in arrays
};

// One row per show game in the built-in registry.
const ShowGame kShowGames[] = {
    {Kind::MeteorStorm, "MeteorStorm"},
    {Kind::LaserGrid, "LaserGrid"},
    {Kind::Airstrike, "Airstrike"},
    {Kind::Crushers, "Crushers"},
    {Kind::ChaosProtocol, "ChaosProtocol"},
    {Kind::Rollers, "Rollers"},
    {Kind::SkylineAscent, "SkylineAscent"},
    {Kind::Gauntlet, "Gauntlet"},
    {Kind::Switchback, "Switchback"},
    {Kind::Breach, "Breach"},
    {Kind::Overdrive, "Overdrive"},
    {Kind::Circuit, "Circuit"},
    {Kind::CaptureTheFlag, "CaptureTheFlag"},
    {Kind::Uplink, "Uplink"},
    {Kind::Territory, "Territory"},
    {Kind::Bounty, "Bounty"},
    {Kind::Harvest, "Harvest"},
    {Kind::PowerGrid, "PowerGrid", "owner"},
    {Kind::VaultRaid, "VaultRaid"},
    {Kind::Lockdown, "Lockdown"},
    {Kind::StreetRace, "StreetRace"},
    {Kind::FlagHunt, "FlagHunt"},
    {Kind::Courier, "Courier"},
    {Kind::Manhunt, "Manhunt"},
    {Kind::Turbine, "Turbine"},
    {Kind::Shockwave, "Shockwave"},
    {Kind::LastLight, "LastLight"},
    {Kind::Overload, "Overload"},
    {Kind::Crossfire, "Crossfire"},
    {Kind::Collapse, "Collapse"},
    {Kind::Blackout, "Blackout"},
    {Kind::Erosion, "Erosion"},
    {Kind::Afterimage, "Afterimage", nullptr, R"(^/trails/\d+/p/\d+$)"},  // packed trail points
    {Kind::Vertigo, "Vertigo", "3"},  // the gust's side: [n, warn, at, dir]
    {Kind::RingRush, "RingRush"},
    {Kind::DropShaft, "DropShaft"},
    {Kind::DropZone, "DropZone"},
    {Kind::Rally, "Rally"},
    {Kind::Minefield, "Minefield", nullptr, R"(^/(shown/\d+/1/\d+|scorch/\d+/1)/[01]$)"},
    {Kind::Fracture, "Fracture"},
    {Kind::Trace, "Trace"},
    {Kind::DataHeist, "DataHeist"},
    {Kind::Infection, "Infection"},
    {Kind::LiveWire, "LiveWire"},
    {Kind::FloodLine, "FloodLine"},
    {Kind::SteppingStones, "SteppingStones"},
    {Kind::Knockout, "Knockout"},
    {Kind::Sentinel, "Sentinel"},
    {Kind::GaleForce, "GaleForce"},
    {Kind::HunterDrones, "HunterDrones"},
};

// Two seeds and five player counts give ten bed cases for each row of the table.
constexpr std::uint64_t kSeeds[] = {1, 0x5eed5eedull};
constexpr std::uint32_t kPlayerCounts[] = {1, 2, 5, 6, 16};

// The player's id is ignored, so everybody follows the game's own guide.
const show::sim::Policy kAuto = [](std::uint32_t) { return Steer::Auto(); };

// The id must stay the second word in both texts, because the bed test reads it back from there to
// count how often each pawn ended.
std::string event_text(const Event& e) {
    if (const auto* f = std::get_if<Finished>(&e))
        return fmt::format("finished {} {}", f->id, f->score);
    // std::get throws if the event is neither of the two kinds, so a new kind of event shows up as
    // a failure here.
    const auto& x = std::get<Eliminated>(e);
    return fmt::format("eliminated {} {}", x.id, x.reason);
}

void expect_same_props(const Scene& replica, const Scene& live, std::string_view what) {
    // The sizes are compared first because the loop indexes both lists. Props are matched by
    // position, so the same props in another order also fail.
    ASSERT_EQ(replica.props.size(), live.props.size()) << what;
    for (std::size_t i = 0; i < live.props.size(); ++i)
        ASSERT_EQ(replica.props[i], live.props[i]) << what << ", prop " << i;
}

// Saves the running show, restores it through the registry and compares what both draw.
void expect_restores_as_live(Kind kind, const Live& live, std::uint64_t t, Vec3 origin) {
    // The view is what a replica is built from; its state text is kept only to be shown if the
    // replica cannot be made.
    const ShowView view = live.view(t, true, origin);
    const std::string saved = view.state.text;
    auto replica = Replica::create(kind, view);
    ASSERT_TRUE(replica) << saved;
    EXPECT_EQ(replica->mode().save().dump(), live.mode().save().dump());
    EXPECT_EQ(replica->stage(), live.mode().d_stage());
    // Live::scene takes the origin itself, while compose takes only the height of the origin above
    // the ground, so it is worked out once here.
    const float h = origin.y - live.ground;
    // Neither side ticks between these times, so the later two check that both draw ahead from the
    // same saved state in the same way.
    for (std::uint64_t at : {t, t + 16, t + 250}) {
        expect_same_props(replica->scene(at, std::nullopt), live.scene(at, origin),
                          fmt::format("t {}", at));
        // Some games draw differently for each player's role.
        for (const Pawn& viewer : live.pawns) {
            // The live side passes its effects to compose, so the replica must have received them
            // through the view to draw the same props.
            expect_same_props(replica->scene(at, viewer.id),
                              compose(live.mode(), at, viewer.id, live.fx, h),
                              fmt::format("t {} viewer {}", at, viewer.id));
        }
    }
}

// What one run leaves behind for comparison with a second run of the same seed. The sampled states
// show a difference that happens to cancel out before the end.
struct Played {
    std::vector<std::string> events;
    std::vector<std::string> states;  // saved every 10th step
    std::vector<Pawn> pawns;
};

// Plays the show to its end with every player on the game's own guide, checking on the way.
Played play(Kind kind, std::uint64_t seed, std::uint32_t players) {
    Sim sim(kind, seed, players);
    Played run;
    // The extra second leaves room for the closing steps. It also bounds the loop: a show that
    // never ends its pawns leaves it here and then fails the check on their outcome.
    const std::uint64_t end = kind.spec().duration_ms + 1000;
    std::size_t steps = 0;
    while (sim.t < end && sim.playing() > 0) {
        sim.step(kAuto);
        ++steps;
        const Live& live = *sim.session.live;
        for (const Pawn& p : live.pawns) {
            EXPECT_GE(p.score, 0) << p.id;
            EXPECT_LE(p.score, 500) << p.id;
        }
        if (steps % 10 == 0) {
            // The trace lasts until the end of this block, so each failure inside the restore
            // check is reported with the step and time at which it arose.
            SCOPED_TRACE(fmt::format("step {} t {}", steps, sim.t));
            expect_restores_as_live(kind, live, sim.t, sim.origin);
            run.states.push_back(live.mode().save().dump());
            // A failed ASSERT leaves only the helper it stands in, so play has to ask for it and
            // stop. The run then returns without events or pawns, and callers must check for a
            // fatal failure before using it.
            if (::testing::Test::HasFatalFailure())
                return run;
        }
    }
    for (const Event& e : sim.events)
        run.events.push_back(event_text(e));
    run.pawns = sim.session.live->pawns;
    return run;
}

// One combination of game, seed and player count; the test name is built from all three.
struct BedCase {
    ShowGame game;
    std::uint64_t seed;
    std::uint32_t players;
};

class ShowGameBed : public ::testing::TestWithParam<BedCase> {};

TEST_P(ShowGameBed, RunsToItsEndAndRestoresAsTheLiveShow) {
    const auto& [game, seed, players] = GetParam();
    const Played run = play(game.kind, seed, players);
    // A run that stopped early is incomplete, so the checks below would only add misleading
    // failures.
    ASSERT_FALSE(HasFatalFailure());

    // Nobody is left in play, and each pawn ended exactly once.
    ASSERT_EQ(run.pawns.size(), players);
    // Takes the text after the first space, and stoul stops at the next one: "finished 3 250"
    // becomes "3 250" and then 3.
    std::map<std::uint32_t, int> ends;
    for (const std::string& e : run.events)
        ++ends[static_cast<std::uint32_t>(std::stoul(e.substr(e.find(' ') + 1)))];
    std::vector<std::uint32_t> places;
    for (const Pawn& p : run.pawns) {
        EXPECT_NE(p.out, 0) << p.id;
        // The map yields 0 for a pawn without any event, so a missing end fails here just as a
        // double one does.
        EXPECT_EQ(ends[p.id], 1) << p.id;
        // Only the range is checked; two pawns may share a place.
        EXPECT_GE(p.place, 1u) << p.id;
        EXPECT_LE(p.place, players) << p.id;
        EXPECT_GE(p.score, 0);
        EXPECT_LE(p.score, 500);
    }

    // One seed, one show.
    const Played again = play(game.kind, seed, players);
    EXPECT_EQ(again.events, run.events);
    EXPECT_EQ(again.states, run.states);
    EXPECT_EQ(again.pawns, run.pawns);
}

TEST_P(ShowGameBed, SaveRestoreSaveIsStable) {
    const auto& [game, seed, players] = GetParam();
    // The show has not been ticked yet, so this covers the state in which lists and maps may still
    // be empty.
    const auto fresh = show::games::create(game.kind, seed);
    ASSERT_NE(fresh, nullptr);
    const std::string saved = fresh->save().dump();
    const auto restored = show::games::registry().restore(game.kind, std::string_view(saved));
    ASSERT_NE(restored, nullptr) << saved;
    // Comparing the two texts shows that reading loses nothing that writing puts out, without the
    // test knowing the game's fields.
    EXPECT_EQ(restored->save().dump(), saved);
}

// A show copied mid-way (its unsaved bookkeeping included) plays on exactly as the original.
class ShowGameCopy : public ::testing::TestWithParam<ShowGame> {};

TEST_P(ShowGameCopy, ACopyMidShowTicksBesideTheOriginal) {
    const Kind kind = GetParam().kind;
    // Each count starts a new simulation; the trace tells which of them failed.
    for (std::uint32_t players : {1u, 2u, 6u}) {
        SCOPED_TRACE(fmt::format("{} players", players));
        Sim sim(kind, kSeeds[0], players);
        const std::uint64_t half = kind.spec().duration_ms / 2;
        // If everyone is out before half time, the loop below does not run and the copy is
        // compared just as it was taken.
        while (sim.t < half && sim.playing() > 0)
            sim.step(kAuto);
        // From here on both simulations are stepped separately, so the copy must bring along
        // everything that affects later steps, not only what save() writes.
        Sim twin = sim;
        const std::uint64_t end = kind.spec().duration_ms + 1000;
        while (sim.t < end && sim.playing() > 0) {
            sim.step(kAuto);
            twin.step(kAuto);
            // Comparing after each step stops the test at the first difference, and its time
            // points to the cause.
            ASSERT_EQ(twin.session.live->mode().save().dump(),
                      sim.session.live->mode().save().dump())
                << "t " << sim.t;
        }
        EXPECT_EQ(twin.t, sim.t);
        EXPECT_EQ(twin.events, sim.events);
        EXPECT_EQ(twin.session.live->pawns, sim.session.live->pawns);
    }
}

INSTANTIATE_TEST_SUITE_P(Games, ShowGameCopy, ::testing::ValuesIn(kShowGames),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the full product of games, seeds and player counts, so a new row in the table is covered
// without further changes.
std::vector<BedCase> bed_cases() {
    std::vector<BedCase> cases;
    for (const ShowGame& game : kShowGames) {
        for (std::uint64_t seed : kSeeds) {
            for (std::uint32_t n : kPlayerCounts)
                cases.push_back({game, seed, n});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Games, ShowGameBed, ::testing::ValuesIn(bed_cases()),
                         [](const auto& info) {
                             // Test names must be unique and made of letters, digits and
                             // underscores, so the seed is printed as bare hex, as in
                             // MeteorStorm_seed5eed5eed_16p.
                             return fmt::format("{}_seed{:x}_{}p", info.param.game.name,
                                                info.param.seed, info.param.players);
                         });

// A saved state rewritten with one fault (or one harmless change) and whether it must still read.
struct Mutant {
    std::string what;
    std::string text;
    bool reads;
};

// Renders a saved value as JSON text; `edit` may change one object's members on the way (it
// receives the object's path and its members as (key, text) pairs, and may rewrite them).
using Members = std::vector<std::pair<std::string, std::string>>;
using Edit = std::function<void(const std::string& path, Members&)>;

// Works on text rather than on a json value because a json object cannot hold the same key twice,
// which one of the faults needs. Paths join keys with slashes unescaped, so they serve as JSON
// pointers only for keys without a slash or tilde.
std::string render(const nlohmann::json& v, const std::string& path, const Edit& edit) {
    if (v.is_object()) {
        Members members;
        for (const auto& [key, value] : v.items())
            members.emplace_back(nlohmann::json(key).dump(), render(value, path + "/" + key, edit));
        // The children are already text when the edit runs, so it may drop, repeat or replace
        // members without caring what the values hold. It is called for objects only, not for
        // arrays.
        edit(path, members);
        std::string out = "{";
        // The text holds just the opening brace before the first member, so a length over 1 means
        // that a comma is due.
        for (const auto& [key, value] : members)
            out += (out.size() > 1 ? "," : "") + key + ":" + value;
        return out + "}";
    }
    if (v.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < v.size(); ++i)
            out += (i ? "," : "") + render(v[i], fmt::format("{}/{}", path, i), edit);
        return out + "]";
    }
    return v.dump();
}

// Tells maps from records by their keys: {"1":5,"12":0} is a map, {"n":1} is not. An empty object
// does not count as one, as it has no key to judge by.
bool is_map(const nlohmann::json& v) {
    return v.is_object() && !v.empty() &&
           std::all_of(v.items().begin(), v.items().end(), [](const auto& m) {
               return std::all_of(m.key().begin(), m.key().end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
           });
}

// Every object of a saved state with its path, and every unsigned integer's path.
void walk(const nlohmann::json& v, const std::string& path,
          std::vector<std::pair<std::string, const nlohmann::json*>>& objects,
          std::vector<std::string>& integers) {
    if (v.is_object()) {
        // The list keeps pointers into the json value, so that value must outlive the list and
        // stay unchanged.
        objects.emplace_back(path, &v);
        for (const auto& [key, value] : v.items())
            walk(value, path + "/" + key, objects, integers);
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i)
            walk(v[i], fmt::format("{}/{}", path, i), objects, integers);
    } else if (v.is_number_unsigned()) {
        // Values held as signed integers, fractions or booleans are not collected, so no -1 or 1.5
        // mutant is made from them.
        integers.push_back(path);
    }
}

// The strictness table of a real save: each named key left out (a key that may be null may be
// left out too) or given twice, an integer as -1 (unless the game's row names its key as signed,
// or its path matches the row's pattern of signed array elements) or 1.5 and a map key with a
// leading zero are refused; an unknown key is skipped.
std::vector<Mutant> mutants(Kind kind, const nlohmann::json& saved, const char* signed_key,
                            const char* signed_path) {
    std::vector<std::pair<std::string, const nlohmann::json*>> objects;
    std::vector<std::string> integers;
    walk(saved, "", objects, integers);
    // Asks the game's real reader, which answers null for a refused save.
    const auto reads = [&](const std::string& text) {
        return show::games::registry().restore(kind, std::string_view(text)) != nullptr;
    };
    std::vector<Mutant> out;
    for (const auto& [path, object] : objects) {
        const bool map = is_map(*object);
        for (const auto& member : object->items()) {
            const std::string key = nlohmann::json(member.key()).dump();
            // Renders the whole save again and applies the change only to the object at this path.
            // The path is copied into the capture because C++17 does not let a lambda capture a
            // structured binding directly.
            auto on = [&, path = path](auto change) {
                return render(saved, "", [&](const std::string& at, Members& m) {
                    if (at == path)
                        change(m);
                });
            };
            auto find = [&](Members& m) {
                return std::find_if(m.begin(), m.end(),
                                    [&](const auto& e) { return e.first == key; });
            };
            // The second copy has the same value as the first, so only the repeated key can be the
            // reason for the refusal: {"a":1,"b":2} becomes {"a":1,"b":2,"a":1}.
            out.push_back({fmt::format("{} {} twice", path, key),
                           on([&](Members& m) { m.push_back(*find(m)); }), false});
            if (map) {
                out.push_back(
                    {fmt::format("{} key {} with a leading zero", path, key),
                     on([&](Members& m) { find(m)->first = "\"0" + member.key() + "\""; }), false});
                // A map's entries are data and may be absent, so leaving one out is no fault. Its
                // keys are tested instead, with 3 rewritten as 03.
                continue;
            }
            // Whether a key is optional is found by trial: if the reader accepts null for it, it
            // must also accept the save without the key.
            const bool optional = reads(on([&](Members& m) { find(m)->second = "null"; }));
            out.push_back({fmt::format("{} without {}", path, key),
                           on([&](Members& m) { m.erase(find(m)); }), optional});
        }
    }
    for (const std::string& path : integers) {
        for (const char* bad : {"-1", "1.5"}) {
            // Splits the path into its holder and the last part: /pulses/0/n gives /pulses/0 and
            // n. For a top-level key such as /wave the holder's path is empty, which means the
            // save itself.
            const auto slash = path.rfind('/');
            const std::string parent = path.substr(0, slash);
            const std::string leaf = path.substr(slash + 1);
            const nlohmann::json* holder = &saved;
            if (!parent.empty())
                holder = &saved.at(nlohmann::json::json_pointer(parent));
            std::string text;
            if (holder->is_object()) {
                const std::string key = nlohmann::json(leaf).dump();
                // The path and the key must both match, since the same key can occur in many
                // objects of one save.
                text = render(saved, "", [&](const std::string& at, Members& m) {
                    for (auto& e : m) {
                        if (at == parent && e.first == key)
                            e.second = bad;
                    }
                });
            } else {
                // The edit hook does not reach array elements, so a marker number takes the
                // element's place and its decimal text, 3737844653, is then replaced in the
                // output. The first match is taken, so the marker must not occur earlier in the
                // save.
                nlohmann::json copy = saved;
                copy.at(nlohmann::json::json_pointer(path)) = 0xdecafbadull;
                text = copy.dump();
                text.replace(text.find("3737844653"), 10, bad);
            }
            // An exception from the row lets -1 through but not 1.5, which is refused for every
            // collected integer. The search is unanchored, so a row's pattern needs its own start
            // and end marks to match a whole path.
            const bool may_be_negative =
                std::string_view(bad) == "-1" &&
                ((signed_key && leaf == signed_key) ||
                 (signed_path && std::regex_search(path, std::regex(signed_path))));
            out.push_back({fmt::format("{} as {}", path, bad), text, may_be_negative});
        }
    }
    // The value is nested on purpose: the reader has to skip a whole array with an object inside,
    // not just one simple value.
    out.push_back({"an unknown key",
                   render(saved, "",
                          [](const std::string& at, Members& m) {
                              if (at.empty())
                                  m.emplace_back("\"zz_unknown\"", "[1,{\"a\":2}]");
                          }),
                   true});
    return out;
}

class ShowGameReader : public ::testing::TestWithParam<ShowGame> {};

TEST_P(ShowGameReader, RefusesEveryFaultOfARealSave) {
    const Kind kind = GetParam().kind;
    // The fullest state of a six-player show serves: it holds the most maps and lists.
    Sim sim(kind, 7, 6);
    std::string fullest;
    nlohmann::json saved;
    while (sim.t < kind.spec().duration_ms && sim.playing() > 0) {
        sim.step(kAuto);
        nlohmann::json now = sim.session.live->mode().save();
        // Fullness is measured by the length of the text, and a tie keeps the earlier state. The
        // text and the json value are replaced together because the check below reads one and the
        // mutants are made from the other.
        if (now.dump().size() > fullest.size()) {
            fullest = now.dump();
            saved = std::move(now);
        }
    }
    // The unchanged save must be readable first; otherwise each mutant that should be refused
    // would pass for the wrong reason.
    ASSERT_TRUE(show::games::registry().restore(kind, std::string_view(fullest))) << fullest;
    for (const Mutant& m : mutants(kind, saved, GetParam().signed_key, GetParam().signed_path)) {
        EXPECT_EQ(show::games::registry().restore(kind, std::string_view(m.text)) != nullptr,
                  m.reads)
            << m.what << ": " << m.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Games, ShowGameReader, ::testing::ValuesIn(kShowGames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowGameTable, ListsExactlyTheRegisteredKinds) {
    // Only values from 0 up to Kind::Rally are visited, so a kind with a higher number needs this
    // bound raised. The result of from_value is dereferenced unchecked, so each value in the range
    // must name a kind.
    for (std::uint8_t v = 0; v <= Kind::Rally; ++v) {
        const Kind kind = *Kind::from_value(v);
        const bool listed = std::any_of(std::begin(kShowGames), std::end(kShowGames),
                                        [&](const ShowGame& g) { return g.kind == kind; });
        // Works both ways: a kind that can be created but has no row fails, and so does a row
        // whose kind cannot be created.
        EXPECT_EQ(show::games::create(kind, 1) != nullptr, listed) << kind.name();
    }
}

}  // namespace
}  // namespace kovali_gameplay
