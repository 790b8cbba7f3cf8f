// The brief table, the mission view reader and the restore path from a mission view to a replica.
#include <gtest/gtest.h>

#include <string>

#include "kovali/gameplay/mission/brief.hpp"
#include "kovali/gameplay/mission/registry.hpp"
#include "kovali/gameplay/mission/rooftop_run.hpp"
#include "kovali/gameplay/mission/view.hpp"
#include "kovali/gameplay/show/replica.hpp"

namespace kovali_gameplay::mission {
namespace {

// Covers the path from stored text to a playable copy of a mission. Briefs are looked up by id, a
// view is read from JSON as an object or an array, and its id and raw state text then choose and
// feed the mission's own state reader. The result is a mode, which a replica wraps to draw scenes.
// Each stage is tested alone and then joined, with the same two-beacon rooftop state running
// through most of the view and replica tests. A bad id or state yields an empty result, while a
// malformed view yields an error text with its position.
TEST(MissionBrief, LooksUpWholeIdsOnly) {
    struct Case {
        std::string_view id;
        std::string_view title;  // empty: no brief
        std::uint64_t duration_ms;
    };
    for (const Case& c : {
             Case{"street_race", "Block Sprint", 240000},
             Case{"rooftop_run", "Paper Trail", 150000},
             Case{"hot_delivery", "Hot Delivery", 120000},
             Case{"signal_theft", "Signal Theft", 150000},
             Case{"drone_nest", "Drone Nest", 180000},
             Case{"Street_race", "", 0},
             Case{"street_rac", "", 0},
             Case{"street_race ", "", 0},
             Case{"", "", 0},
             Case{"gauntlet", "", 0},
         }) {
        const Brief* b = brief(c.id);
        if (c.title.empty()) {
            EXPECT_EQ(b, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->id, c.id);
        EXPECT_EQ(b->title, c.title);
        EXPECT_EQ(b->duration_ms, c.duration_ms);
    }
}

TEST(MissionBrief, TableOrderAndShops) {
    const auto all = briefs();
    // The loop below indexes both nine-entry arrays by the table's size, so a longer table must
    // stop the test here.
    ASSERT_EQ(all.size(), 9u);
    const char* ids[] = {"signal_theft", "skyline_courier", "blackout_run",
                         "rooftop_run",  "street_race",     "hot_delivery",
                         "ghost_grid",   "road_swarm",      "drone_nest"};
    const char* shops[] = {"electronics", "records",  "market",   "stationery", "cycles",
                           "ramen",       "pharmacy", "clothing", "camera"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, ids[i]);
        EXPECT_EQ(all[i].shop, shops[i]);
    }
    EXPECT_EQ(brief("hot_delivery")->description,
              "Carry an order to another shop before it goes cold. On foot, by line or by car.");
}

// The view's numbers agree: t is 1200, and the wrapper's 148800 ms remaining is 150000 less that.
// `route` stands before `next` on purpose for the write test, which expects them in the other
// order.
const std::string kShow =
    R"({"t":1200,"live":true,"origin":[1,2,3],"ground":0,)"
    R"("state":{"route":[[0,0,10],[5,1,20]],"next":1},"pawns":[],"fx":[],"banner":"b"})";

// `middle` is pasted between two members, so it must be empty or end with a comma, as in
// `"city":true,`.
std::string view_object(std::string_view middle) {
    return R"({"id":"rooftop_run","title":"Paper Trail","duration_ms":150000,)"
           R"("remaining_ms":148800,)" +
           std::string(middle) + R"("show":)" + kShow + "}";
}

TEST(MissionViewReader, ObjectWithAndWithoutCity) {
    const auto with_city = read_mission_view(view_object(R"("city":true,)"));
    ASSERT_TRUE(with_city) << with_city.error().text();
    EXPECT_TRUE(with_city->city);
    EXPECT_EQ(with_city->id, "rooftop_run");
    EXPECT_EQ(with_city->remaining_ms, 148800u);
    EXPECT_EQ(with_city->show.t, 1200u);
    // A missing `city` reads as false, and an unknown key is skipped together with its nested
    // value.
    const auto without = read_mission_view(view_object(R"("extra":[1,{"x":2}],)"));
    ASSERT_TRUE(without) << without.error().text();
    EXPECT_FALSE(without->city);
    EXPECT_EQ(without->show, with_city->show);
}

// The array form is positional: id, title, duration, remaining, city, show. Blanks before it and a
// newline after it are accepted.
TEST(MissionViewReader, ArrayOfSix) {
    const auto view =
        read_mission_view(R"( ["street_race","Block Sprint",240000,0,true,)" + kShow + "]\n");
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_TRUE(view->city);
    EXPECT_EQ(view->title, "Block Sprint");
}

TEST(MissionViewReader, WriteReadsBack) {
    auto view = read_mission_view(view_object(R"("city":true,)"));
    ASSERT_TRUE(view);
    const auto again = read_mission_view(write_mission_view(*view).value().dump());
    ASSERT_TRUE(again) << again.error().text();
    // The state is kept as raw text, and writing sorts its keys, so `next` now comes before
    // `route`.
    EXPECT_EQ(again->show.state.text, R"({"next":1,"route":[[0,0,10],[5,1,20]]})");
    MissionView same = *again;
    // The two state texts differ in key order though they mean the same. Taking over the original
    // text lets the comparison cover every other field.
    same.show.state = view->show.state;
    EXPECT_EQ(same, *view);
}

struct ErrorCase {
    // Used as the generated test's name, so it may hold only letters, digits and underscores, and
    // must be unique in the table.
    std::string name;
    std::string text;
    std::string error;
};

class MissionViewErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MissionViewErrors, ExactError) {
    const auto view = read_mission_view(GetParam().text);
    // Must be fatal, since `error()` may be read only when there is no value.
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().text(), GetParam().error);
}

// The columns count from 1 and show where each error is reported. A missing field is reported at
// the closing brace, column 68. In `view_object` the fixed part takes 85 characters, so with
// `"city":1` the value stands at column 93, and after `"city":true,` the second key opens at 98. A
// wrong element count points at the start of the array. The whole object is 222 characters long,
// so the extra brace is at 223. Changing `kShow` or the fixed part shifts these numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, MissionViewErrors,
    ::testing::Values(
        ErrorCase{"no_show",
                  R"({"id":"a","title":"b","duration_ms":1,"remaining_ms":0,"city":false})",
                  "missing field `show` at line 1 column 68"},
        ErrorCase{"five_elements", R"(["a","b",1,0,true])",
                  "invalid length 5, expected struct MissionView with 6 elements at line 1 "
                  "column 1"},
        ErrorCase{"seven_elements", R"(["a","b",1,0,true,)" + kShow + ",1]",
                  "invalid length 7, expected struct MissionView with 6 elements at line 1 "
                  "column 1"},
        ErrorCase{"duplicate_city", view_object(R"("city":true,"city":false,)"),
                  "duplicate field `city` at line 1 column 98"},
        ErrorCase{"city_type", view_object(R"("city":1,)"),
                  "invalid type: integer `1`, expected a boolean at line 1 column 93"},
        ErrorCase{"number", "42",
                  "invalid type: integer `42`, expected struct MissionView at line 1 column 1"},
        ErrorCase{"trailing", view_object("") + "}", "trailing characters at line 1 column 223"}),
    [](const auto& info) { return info.param.name; });

// The restore path: only the mission's own reader, only the nine ids.
TEST(MissionRestore, Cases) {
    struct Case {
        std::string_view name;
        std::string_view id;
        std::string_view state;
        bool restores;
    };
    // Each mission has its own rules for shape. Unknown keys are skipped, but a missing required
    // field or a repeated one is refused. The race's `started` may be left out of the object, and
    // its largest 64-bit value must be accepted, yet the array with three values is too short. The
    // delivery accepts a third array element and an object without `door`. The state given with
    // "gauntlet" would suit the rooftop mission, so that row fails by its id alone.
    for (const Case& c : {
             Case{"rooftop", "rooftop_run", R"({"route":[[1,2,3]],"next":0})", true},
             Case{"array", "rooftop_run", R"([[[1,2,3]],0])", true},
             Case{"extra_key", "rooftop_run", R"({"route":[],"next":0,"speed":[1,2]})", true},
             Case{"no_route", "rooftop_run", R"({"next":0})", false},
             Case{"duplicate", "rooftop_run", R"({"route":[],"next":0,"next":1})", false},
             Case{"short_array", "rooftop_run", R"([[]])", false},
             Case{"street", "street_race", R"({"route":[],"passed":0,"length":0})", true},
             Case{"street_started", "street_race",
                  R"({"route":[],"passed":1,"started":18446744073709551615,"length":0})", true},
             Case{"street_array_3", "street_race", R"([[],0,null])", false},
             Case{"delivery", "hot_delivery", R"({"delivered":false})", true},
             Case{"delivery_array", "hot_delivery", R"([[1,2,3],true,7])", true},
             Case{"delivery_no_flag", "hot_delivery", R"({"door":null})", false},
             Case{"show_id", "gauntlet", R"({"route":[],"next":0})", false},
             Case{"nest_without_its_fields", "drone_nest", R"({})", false},
             Case{"not_json", "rooftop_run", R"({"route":)", false},
         }) {
        EXPECT_EQ(registry().restore(c.id, c.state) != nullptr, c.restores) << c.name;
    }
    // A row without rules restores nothing, whatever the state.
    EXPECT_FALSE(
        registry().with("rooftop_run", {}).restore("rooftop_run", R"({"route":[],"next":0})"));
}

TEST(MissionRestore, FromABorrowedValueLeavesItAlone) {
    const std::string text = R"({"route":[[1,2,3]],"next":0})";
    // The document owns the parsed value. `restore` only borrows its root, so the document has to
    // stay alive during the call.
    const auto doc = kovali::json::parse(text);
    ASSERT_TRUE(doc);
    const auto mode = restore("rooftop_run", doc->root());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(doc->root().raw(), text);
    // `state_of` gives the state as the mission's own type, and the single beacon shows that the
    // route was really read.
    EXPECT_EQ(show::state_of<rooftop_run::State>(*mode)->route.size(), 1u);
}

TEST(MissionReplica, ViewRestoresAndTwoReplicasAreIndependent) {
    const auto view = read_mission_view(view_object(R"("city":true,)"));
    ASSERT_TRUE(view);
    auto a = view->replica();
    auto b = view->replica();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    const Scene first = a->scene(1200, std::nullopt);
    // Beacon 1 is next: one column and one ring, and nothing of beacon 0.
    ASSERT_EQ(first.props.size(), 2u);
    EXPECT_EQ(first.props[0].id, 0x10001u);
    // Beacon 1 stands at (5, 1, 20), and its column is centred 20 m above that.
    EXPECT_EQ(first.props[0].center, (Vec3{5, 21, 20}));
    // Naming a viewer changes nothing in this scene: it equals the one drawn for nobody in
    // particular.
    EXPECT_EQ(a->scene(1200, 3u), first);
    EXPECT_EQ(b->scene(1200, std::nullopt), first);
    // Equal scenes alone could come from one shared mode. Distinct addresses show that each
    // replica owns its state.
    EXPECT_NE(&a->mode(), &b->mode());
    // The replica can give back the very view it was made from.
    EXPECT_EQ(a->view(), view->show);
    EXPECT_TRUE(a->stage().city);
}

TEST(MissionReplica, NoneForAShowIdOrABadState) {
    auto view = read_mission_view(view_object(""));
    ASSERT_TRUE(view);
    // Only the id changes, so the failure comes from looking it up and not from the state.
    view->id = "gauntlet";
    EXPECT_FALSE(view->replica());
    view->id = "street_race";  // the rooftop state does not read as the street race's
    EXPECT_FALSE(view->replica());
    // A valid id is not enough: a default view carries no state that the rooftop reader accepts.
    EXPECT_FALSE(show::Replica::mission("rooftop_run", ShowView{}));
}

}  // namespace
}  // namespace kovali_gameplay::mission
