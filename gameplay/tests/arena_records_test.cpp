/*
 * Checks the arena records as JSON and the helpers that build and look up course objects. Objects,
 * agents and views are read from both the keyed and the array form, refused with a telling error
 * when malformed, and written and read back without change. The refusals are a table run by one
 * parameterized test, most of whose object texts are made by patching a single valid text,
 * kObject. The last tests cover arena::obj, which places an object relative to the session's
 * origin and derives its label, and arena::find.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay {
namespace {

// The pieces join into one text without spaces. Other tests rely on this form: they insert or cut
// right after the opening brace, and object_with finds a value by its quoted key and colon. The
// colour 16763972 is 0xffcc44 in decimal.
const std::string kObject =
    R"({"id":"step-3","shape":"box","center":[1,2.5,-3],"half":[1.35,1,1.35],"yaw":0,)"
    R"("color":16763972,"emissive":0.15,"solid":true,"active":false,"role":"safe_pad",)"
    R"("label":"safe pad"})";

// Success gives the word "read", so a text that was accepted by mistake can be told from any
// refusal.
template <class T>
std::string error_of(std::string_view text) {
    const auto read = json::read_text<T>(text);
    return read ? std::string("read") : read.error().text();
}

TEST(ArenaRecords, ObjectReadsEveryFieldAndSkipsUnknownKeys) {
    std::string text = kObject;
    // Position 1 is just after the opening brace, so the unknown key comes first. Its value is an
    // object with an array inside, which the reader has to skip as a whole before it meets the
    // known fields.
    text.insert(1, R"("note":{"any":[1,"thing"]},)");
    const auto o = json::read_text<ArenaObject>(text);
    ASSERT_TRUE(o) << o.error().text();
    EXPECT_EQ(*o, (ArenaObject{"step-3",
                               "box",
                               {1, 2.5f, -3},
                               {1.35f, 1, 1.35f},
                               0.0f,
                               0xffcc44,
                               0.15f,
                               true,
                               false,
                               "safe_pad",
                               "safe pad"}));
}

TEST(ArenaRecords, ArrayFormsFollowTheFieldOrder) {
    // Role comes before label.
    const auto o = json::read_text<ArenaObject>(
        R"(["a","ring",[0,0,0],[1,1,1],0.5,0,1,false,true,"ring","Ring 1"])");
    ASSERT_TRUE(o) << o.error().text();
    // Role and label are both strings, so swapping them would still read without an error. Only
    // checking the values catches a wrong order.
    EXPECT_EQ(o->role, "ring");
    EXPECT_EQ(o->label, "Ring 1");

    // In the array form the null keeps the goal's place, so that the next value is still taken as
    // the jump flag.
    const auto agent = json::read_text<ArenaAgent>(R"([4,null,true,"it",false])");
    ASSERT_TRUE(agent) << agent.error().text();
    EXPECT_EQ(*agent, (ArenaAgent{4, std::nullopt, true, "it", false}));

    const auto view = json::read_text<ArenaView>(R"([[],[],"x"])");
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_TRUE(view->objects.empty());
    EXPECT_TRUE(view->agents.empty());
    EXPECT_EQ(view->banner, "x");
}

TEST(ArenaRecords, AgentGoalMayBeMissingOrNull) {
    // A missing goal and a null one both end as an empty optional. The goal is special in this:
    // leaving out the jump flag is refused further down.
    for (const char* text : {R"({"player_id":2,"jump":false,"role":"runner","carrying":false})",
                             R"({"player_id":2,"goal":null,"jump":false,"role":"runner",)"
                             R"("carrying":false})"}) {
        const auto agent = json::read_text<ArenaAgent>(text);
        ASSERT_TRUE(agent) << text << ": " << agent.error().text();
        EXPECT_FALSE(agent->goal) << text;
    }
    const auto aimed = json::read_text<ArenaAgent>(
        R"({"player_id":2,"goal":[1,0.85,-3],"jump":true,"role":"carrier","carrying":true})");
    ASSERT_TRUE(aimed) << aimed.error().text();
    // An empty optional never equals a value, so this also checks that a goal was read at all.
    EXPECT_EQ(aimed->goal, (Vec3{1, 0.85f, -3}));
}

// Picks the record type at run time, since the table holds plain values while error_of needs its
// type when compiled.
enum class Record { object, agent, view };

struct Refusal {
    const char* what;
    Record record;
    std::string text;
    const char* says;  // a part of the error text
};

class ArenaRecordRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(ArenaRecordRefusals, FailWithTheirReason) {
    const Refusal& r = GetParam();
    const std::string error = r.record == Record::object  ? error_of<ArenaObject>(r.text)
                              : r.record == Record::agent ? error_of<ArenaAgent>(r.text)
                                                          : error_of<ArenaView>(r.text);
    EXPECT_NE(error, "read") << r.what;
    // Only a part of the message is compared, so the wording around it may change while the stated
    // reason must stay.
    EXPECT_NE(error.find(r.says), std::string::npos) << r.what << ": " << error;
}

// Returns kObject with the value of one key replaced; the key must occur in it. The added 3 steps
// over the two quotes and the colon. A value ends at the next comma or brace, but for an array the
// search starts at its closing bracket: in "center":[1,2.5,-3] the commas between the numbers are
// passed over and the one after the bracket ends the value.
std::string object_with(std::string_view key, std::string_view value) {
    std::string text = kObject;
    const std::size_t at = text.find(fmt::format("\"{}\":", key)) + key.size() + 3;
    const std::size_t end = text.find_first_of(",}", text[at] == '[' ? text.find(']', at) : at);
    text.replace(at, end - at, value);
    return text;
}

// 4294967296 is 2 to the power 32, one more than a u32 can hold. The doubled key comes from
// putting a second id in front of kObject without its brace. An array one element short is refused
// with the full count, 11 for an object and 3 for a view, and one that is too long is refused too.
// Cases are named by index because test names may not contain the spaces found in the
// descriptions.
INSTANTIATE_TEST_SUITE_P(
    Records, ArenaRecordRefusals,
    ::testing::Values(
        Refusal{"agent without jump", Record::agent,
                R"({"player_id":2,"goal":null,"role":"runner","carrying":false})", "jump"},
        Refusal{"two-number centre", Record::object, object_with("center", "[1,2]"),
                "invalid length"},
        Refusal{"fractional colour", Record::object, object_with("color", "1.5"), "expected u32"},
        Refusal{"negative colour", Record::object, object_with("color", "-1"), "expected u32"},
        Refusal{"colour above 32 bits", Record::object, object_with("color", "4294967296"),
                "expected u32"},
        Refusal{"number as a flag", Record::object, object_with("solid", "1"),
                "expected a boolean"},
        Refusal{"object key twice", Record::object, R"({"id":"a",)" + kObject.substr(1),
                "duplicate"},
        Refusal{"object missing its role first", Record::object,
                R"({"id":"a","shape":"box","center":[0,0,0],"half":[1,1,1],"yaw":0,"color":0,)"
                R"("emissive":0,"solid":true,"active":true})",
                "role"},
        Refusal{"object array of ten", Record::object,
                R"(["a","box",[0,0,0],[1,1,1],0,0,0,true,true,"wall"])",
                "struct ArenaObject with 11 elements"},
        Refusal{"view without its banner", Record::view, R"([[],[]])",
                "struct ArenaView with 3 elements"},
        Refusal{"view array of four", Record::view, R"([[],[],"x","y"])", "invalid length"},
        Refusal{"view as a number", Record::view, "7", "struct ArenaView"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::to_string(info.index); });

TEST(ArenaRecords, WrittenViewReadsBackEqual) {
    ArenaView view;
    view.objects.push_back(ArenaObject{"glass-0-1",
                                       "box",
                                       {1.6f, 0.55f, -4},
                                       {1.3f, 0.55f, 1.5f},
                                       0.25f,
                                       0x87cfff,
                                       0.15f,
                                       false,
                                       false,
                                       "glass",
                                       "glass"});
    view.objects.push_back(ArenaObject{"meteor",
                                       "cylinder",
                                       {-3.9f, 0.06f, -32.9f},
                                       {2.4f, 0.06f, 2.4f},
                                       0,
                                       0xffaa44,
                                       1,
                                       false,
                                       true,
                                       "warning",
                                       "Impact 3"});
    view.agents.push_back(ArenaAgent{3, Vec3{1, 0.85f, -9}, true, "carrier", true});
    // One agent with a goal and one without, so both states of the optional go through the writer.
    view.agents.push_back(ArenaAgent{9, std::nullopt, false, "runner", false});
    // The middle dot lies outside ASCII, so the round trip covers such text too.
    view.banner = "Impact 3 / 6 \u00b7 avoid orange circles";
    const auto back = json::read_text<ArenaView>(json::write(view).value().dump());
    ASSERT_TRUE(back) << back.error().text();
    // Equality is exact, so a float such as 0.55 or -32.9 has to be written with enough digits to
    // read back as the same value.
    EXPECT_EQ(*back, view);

    // The same view again, now nested in a whole game view and passed through that record's own
    // writer and reader.
    GameView game;
    game.game_id = "meteor_shower";
    game.arena = view;
    const auto whole = read_game_view(write_game_view(game).value().dump());
    ASSERT_TRUE(whole) << whole.error().text();
    EXPECT_EQ(*whole, game);
}

TEST(ArenaObjectBuilder, AddsTheOriginsGroundPointAndDerivesTheLabel) {
    // With this origin the centre {1, 2, 3} becomes {11, 2, -17}: x and z are shifted, and the
    // height stays 2 and does not become 7.
    const Session s(Kind::SkylineObby, "g", {10, 5, -20}, 1);
    const ArenaObject pad =
        arena::obj(s, "pad", "cylinder", {1, 2, 3}, {1, 0.5f, 1}, "safe_pad", false, 0x48ee99);
    EXPECT_EQ(pad, (ArenaObject{"pad",
                                "cylinder",
                                {11, 2, -17},
                                {1, 0.5f, 1},
                                0.0f,
                                0x48ee99,
                                1.0f,
                                false,
                                true,
                                "safe_pad",
                                "safe pad"}));

    const ArenaObject wall =
        arena::obj(s, "w", "box", {0, 1.5f, 0}, {3, 1.5f, 0.4f}, "wall", true, 0x455483);
    // The glow is not an argument. The solid wall gets 0.15 here, where the pad that is not solid
    // got 1.
    EXPECT_EQ(wall.emissive, 0.15f);
    EXPECT_TRUE(wall.solid);
    EXPECT_EQ(wall.center, (Vec3{10, 1.5f, -20}));

    const std::string borrowed = "green_light";
    EXPECT_EQ(arena::obj(s, "g", "sphere", {}, {}, borrowed, false, 0).label, "green light");
    const ArenaObject bare = arena::obj(s, "e", "box", {}, {}, "", false, 0);
    EXPECT_TRUE(bare.role.empty());
    EXPECT_TRUE(bare.label.empty());
    // Each underscore becomes one space, with no merging or trimming: the double one leaves two
    // spaces and the last one a space at the end.
    EXPECT_EQ(arena::obj(s, "m", "box", {}, {}, "a__b_", false, 0).label, "a  b ");
}

TEST(ArenaObjectLookup, FirstMatchInListOrder) {
    const Session s(Kind::SkylineObby, "g", {}, 1);
    std::vector<ArenaObject> list{arena::obj(s, "a", "box", {}, {}, "one", false, 0),
                                  arena::obj(s, "b", "box", {}, {}, "two", false, 0),
                                  arena::obj(s, "a", "box", {}, {}, "three", false, 0)};
    // Two objects share the id "a"; the earlier one wins, so the role is "one" and not "three".
    EXPECT_EQ(arena::find(list, "a").role, "one");
    EXPECT_EQ(arena::find(list, "b").role, "two");
    // Ids are case-sensitive, and a missing one ends the process instead of returning something.
    // Callers must therefore ask only for ids known to be in the list.
    EXPECT_DEATH((void)arena::find(list, "A"), "arena object contract");
}

}  // namespace
}  // namespace kovali_gameplay
