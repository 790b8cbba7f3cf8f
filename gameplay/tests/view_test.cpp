/*
 * Checks how game views and show views are read from JSON text and written back, comparing values,
 * messages and error columns exactly. Two base texts supply valid input: a constant show view, and
 * a game view from a function that takes extra members. Tests alter one spot of a base text, or
 * give a whole text of their own, and read the result. Error columns count from 1 over the whole
 * text, so a change to the length of a base text shifts the columns expected in the error tables.
 */
#include "kovali/gameplay/game_view.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kovali/gameplay/show/view.hpp"

namespace kovali_gameplay {
namespace {

// Leaves out `goal`, `hp` and `hp_max`, so reading it shows their defaults. It is 95 characters
// long and starts at column 81 of kShow, which fixes the columns of errors inside and after it.
const std::string kPawn =
    R"({"id":7,"frozen_until":0,"out":0,"team":1,"score":-5,"step":2,"target":3,"place":0,"hint":"go"})";
// One line of 270 characters. kPawn has to be defined above it, because the two are initialised in
// order of definition. The fractions 0.5 and 2.5 are exact in binary, so the tests can compare
// floats for equality.
const std::string kShow =
    R"({"t":1200,"live":true,"origin":[1,2,3],"ground":0.5,"state":{"seed":9},)"
    R"("pawns":[)" +
    kPawn +
    R"(],"fx":[{"t":1000,"kind":"zap","pos":[0,1,0],)"
    R"("size":2.5,"color":255}],"banner":"Watch the sky"})";

// `extra` goes in just before the closing brace, so it is either empty or begins with its own
// comma, which then stands at column 190. `remaining_ms` is the largest unsigned 64-bit value;
// going through a double would round it.
std::string game_view(const std::string& extra) {
    return R"({"game_id":"meteor_storm","title":"Meteor Storm","instructions":"i","stage":"PLAY",)"
           R"("elapsed_ms":5,"remaining_ms":18446744073709551615,"targets":[],"players":[],)"
           R"("cue":[],"cue_remaining_ms":0)" +
           extra + "}";
}

TEST(ShowViewReader, ReadsEveryField) {
    const auto view = read_show_view(kShow);
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_EQ(view->t, 1200u);
    EXPECT_TRUE(view->live);
    EXPECT_EQ(view->origin, (Vec3{1, 2, 3}));
    EXPECT_EQ(view->ground, 0.5f);
    EXPECT_EQ(view->state.text, R"({"seed":9})");
    ASSERT_EQ(view->pawns.size(), 1u);
    const Pawn& p = view->pawns[0];
    EXPECT_EQ(p.id, 7u);
    EXPECT_EQ(p.score, -5);  // the reader does not apply the rules' range
    EXPECT_EQ(p.team, 1);
    EXPECT_EQ(p.hint, "go");
    // Members absent from kPawn read as zero or empty, not as an error.
    EXPECT_EQ(p.hp, 0);
    EXPECT_EQ(p.hp_max, 0);
    EXPECT_FALSE(p.goal);
    ASSERT_EQ(view->fx.size(), 1u);
    EXPECT_EQ(view->fx[0], (Fx{1000, FxKind::zap, {0, 1, 0}, 2.5f, 255}));
    EXPECT_EQ(view->banner, "Watch the sky");
}

TEST(ShowViewReader, KeepsStateExactlyAsWritten) {
    // Repeated members, order and number literals reach the game's reader untouched.
    const std::string state = R"({"b":1.0, "a":[1e2,-0], "b":2})";
    std::string text = kShow;
    // 10 is the length of `{"seed":9}`. Parsing the new state and writing it again could lose its
    // spaces, the repeated `b` or the spelling of `1.0`, `1e2` and `-0`.
    text.replace(text.find(R"({"seed":9})"), 10, state);
    const auto view = read_show_view(text);
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_EQ(view->state.text, state);
}

// A struct may also come as an array with its fields in a fixed order. The first pawn has 10
// elements and omits the last two, `hp` and `hp_max`; the second has all 12. An effect kind may be
// an object with the variant as its key and null as its value.
TEST(ShowViewReader, PositionalForms) {
    const auto view = read_show_view(
        R"([5,false,[0,0,0],0,null,[[1,0,null,0,0,0,0,0,0,""],[2,0,[1,2,3],1,1,9,1,1,2,"h",30,40]],)"
        R"([[0,{"spark":null},[0,0,0],1,2]],""])");
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_EQ(view->state.text, "null");
    ASSERT_EQ(view->pawns.size(), 2u);
    EXPECT_EQ(view->pawns[0].hp_max, 0);
    EXPECT_EQ(view->pawns[1].goal, (Vec3{1, 2, 3}));
    EXPECT_EQ(view->pawns[1].hp, 30);
    EXPECT_EQ(view->pawns[1].hp_max, 40);
    EXPECT_EQ(view->fx[0].kind, FxKind::spark);
}

TEST(ShowViewReader, PawnExtrasAreSkippedAndStayZero) {
    std::string text = kShow;
    // `pos` and `act` are fields of Pawn, yet the reader passes over them, so the text cannot set
    // them.
    text.replace(text.find(R"("id":7)"), 6, R"("id":7,"pos":[1,2,3],"act":{"kind":1})");
    const auto view = read_show_view(text);
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_EQ(view->pawns[0].pos, Vec3{});
    EXPECT_EQ(view->pawns[0].act, Act{});
}

struct ErrorCase {
    // Ends the name of the generated test, so it may hold only letters, digits and underscores and
    // must be unique within its table.
    std::string name;
    std::string text;
    std::string error;
};

class ShowViewErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ShowViewErrors, ExactError) {
    const auto view = read_show_view(GetParam().text);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().text(), GetParam().error);
}

// The text with its first `from` replaced by `to`.
std::string edited(std::string text, std::string_view from, std::string_view to) {
    // `from` has to occur in the text: otherwise find gives npos and replace throws
    // std::out_of_range. As the first match is taken, `[1,2,3]` in kShow means the origin.
    text.replace(text.find(from), from.size(), to);
    return text;
}

std::string with(std::string_view from, std::string_view to) {
    return edited(kShow, from, to);
}

// The column is where the offending value starts, or the opening quote of a repeated key: in
// `{"t":1200,"t":1` that is 11. A missing field is reported at the closing brace: without the 25
// characters of the banner member, 270 - 25 = 245. The element count in a message includes
// optional fields at the end, so a pawn of 9 is told 12 although 10 are enough. In `trailing`, the
// `x` stands at 270 + 2 = 272.
INSTANTIATE_TEST_SUITE_P(
    Table, ShowViewErrors,
    ::testing::Values(
        ErrorCase{"duplicate_t", with(R"("t":1200,)", R"("t":1200,"t":1,)"),
                  "duplicate field `t` at line 1 column 11"},
        ErrorCase{"missing_banner", with(R"(,"banner":"Watch the sky")", ""),
                  "missing field `banner` at line 1 column 245"},
        ErrorCase{"unknown_fx_kind", with(R"("zap")", R"("ZAP")"),
                  "unknown variant `ZAP`, expected one of `blast`, `shock`, `spark`, `out`, `zap` "
                  "at line 1 column 201"},
        ErrorCase{"out_of_width", with(R"("out":0)", R"("out":256)"),
                  "invalid value: integer `256`, expected u8 at line 1 column 112"},
        ErrorCase{"negative_t", with(R"("t":1200)", R"("t":-1)"),
                  "invalid value: integer `-1`, expected u64 at line 1 column 6"},
        ErrorCase{"fraction_in_integer", with(R"("color":255)", R"("color":1.5)"),
                  "invalid type: floating point `1.5`, expected u32 at line 1 column 240"},
        ErrorCase{"origin_length", with("[1,2,3]", "[1,2]"),
                  "invalid length 2, expected an array of length 3 at line 1 column 32"},
        ErrorCase{"wrong_type", "7",
                  "invalid type: integer `7`, expected struct ShowView at line 1 column 1"},
        ErrorCase{"short_array", "[1,true,[0,0,0],0,null,[],[]]",
                  "invalid length 7, expected struct ShowView with 8 elements at line 1 column 1"},
        ErrorCase{"pawn_nine", with(kPawn, "[1,0,null,0,0,0,0,0,0]"),
                  "invalid length 9, expected struct Pawn with 12 elements at line 1 column 81"},
        ErrorCase{"fx_long",
                  with(R"({"t":1000,"kind":"zap","pos":[0,1,0],"size":2.5,"color":255})",
                       R"([1,"zap",[0,0,0],1,2,3])"),
                  "invalid length 6, expected struct Fx with 5 elements at line 1 column 184"},
        ErrorCase{"trailing", kShow + " x", "trailing characters at line 1 column 272"}),
    [](const auto& info) { return info.param.name; });

TEST(GameViewReader, OptionalNestedViews) {
    const auto bare = read_game_view(game_view(""));
    ASSERT_TRUE(bare) << bare.error().text();
    EXPECT_FALSE(bare->arena);
    EXPECT_FALSE(bare->show);
    EXPECT_EQ(bare->remaining_ms, 18446744073709551615u);
    // An explicit null reads the same as an absent member, and the unknown `extra` is passed over
    // with all it contains.
    const auto nulls =
        read_game_view(game_view(R"(,"arena":null,"extra":{"a":[1,{"b":null}]},"show":null)"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*bare, *nulls);
    const auto full = read_game_view(
        game_view(R"(,"arena":{"objects":[],"agents":[{"player_id":3,"goal":null,"jump":false,)"
                  R"("role":"runner","carrying":false}],"banner":"b"},"show":)" +
                  kShow) +
        " \n\t");
    ASSERT_TRUE(full) << full.error().text();
    EXPECT_EQ(full->arena->agents[0].role, "runner");
    EXPECT_EQ(full->show->pawns[0].id, 7u);
}

TEST(GameViewReader, ArrayFormOfTenElements) {
    // The array may stop after ten elements, without the two optional nested views. Its player has
    // all 14 elements, the last a null `baton_holder`. The integer 3 is accepted for the float
    // `x`.
    const auto view = read_game_view(
        R"(["rally","Rally","i","PLAY",1,2,[["target-1","A",3,4.5,2,16711680,"finish",true]],)"
        R"([[7,-25,1,3,"h",[1,2],["target-1"],[],0,0,0,0,1,null]],[1,4],0])");
    ASSERT_TRUE(view) << view.error().text();
    EXPECT_EQ(view->targets[0].x, 3.0f);
    EXPECT_EQ(view->players[0].score, -25);
    EXPECT_FALSE(view->players[0].baton_holder);
    EXPECT_EQ(view->cue, (std::vector<std::uint32_t>{1, 4}));
}

TEST(GameViewReader, ProgressBatonHolder) {
    const std::string progress =
        R"({"player_id":1,"score":0,"step":0,"target":1,"hint":"","remember":[],"collected":[],)"
        R"("last_answer":[],"exact":0,"misplaced":0,"attempts":0,"misses":0,"team":0)";
    // `extra` follows the last member of the only player, so it too needs a leading comma.
    const auto read = [&](const std::string& extra) {
        return read_game_view(
            edited(game_view(""), R"("players":[])", R"("players":[)" + progress + extra + "}]"));
    };
    EXPECT_FALSE(read("")->players[0].baton_holder);
    EXPECT_FALSE(read(R"(,"baton_holder":null)")->players[0].baton_holder);
    EXPECT_EQ(read(R"(,"baton_holder":7)")->players[0].baton_holder, 7u);
    // A negative holder fails the whole read; it is not taken as an empty field.
    EXPECT_FALSE(read(R"(,"baton_holder":-1)"));
}

class GameViewErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GameViewErrors, ExactError) {
    const auto view = read_game_view(GetParam().text);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().text(), GetParam().error);
}

// The deepest bracket is at level `levels` + 2, so 125 gives 127 and 126 gives 128.
std::string nested_state(std::size_t levels) {
    // The game view (level 1) holds the show view (level 2) whose state opens level 3.
    return game_view(R"(,"show":)" +
                     with(R"({"seed":9})", std::string(levels, '[') + std::string(levels, ']')));
}

// Columns in a nested view still count from the start of the whole text. kShow begins at column
// 198 here, so its kind moves from 201 to 197 + 201 = 398. In `depth_128` the first bracket of the
// state, level 3, is at 197 + 61 = 258, which puts level 128 at 258 + 125 = 383. A progress array
// needs all 14 elements, even the `baton_holder` that the object form may omit.
INSTANTIATE_TEST_SUITE_P(
    Table, GameViewErrors,
    ::testing::Values(
        ErrorCase{"missing_cue", edited(game_view(""), R"("cue":[],)", ""),
                  "missing field `cue` at line 1 column 181"},
        ErrorCase{"duplicate_title", game_view(R"(,"title":"x")"),
                  "duplicate field `title` at line 1 column 191"},
        ErrorCase{"duplicate_show", game_view(R"(,"show":null,"show":null)"),
                  "duplicate field `show` at line 1 column 203"},
        ErrorCase{"color_fraction",
                  edited(game_view(""), R"("targets":[])",
                         R"("targets":[{"id":"a","label":"b","x":1,"z":2,"radius":3,)"
                         R"("color":1.5,"kind":"k","active":true}])"),
                  "invalid type: floating point `1.5`, expected u32 at line 1 column 199"},
        ErrorCase{"color_negative",
                  edited(game_view(""), R"("targets":[])",
                         R"("targets":[{"id":"a","label":"b","x":1,"z":2,"radius":3,)"
                         R"("color":-1,"kind":"k","active":true}])"),
                  "invalid value: integer `-1`, expected u32 at line 1 column 199"},
        ErrorCase{"target_seven",
                  edited(game_view(""), R"("targets":[])", R"("targets":[["a","b",1,2,3,4,"k"]])"),
                  "invalid length 7, expected struct Target with 8 elements at line 1 column 146"},
        ErrorCase{"progress_thirteen",
                  edited(game_view(""), R"("players":[])",
                         R"("players":[[1,0,0,1,"",[],[],[],0,0,0,0,0]])"),
                  "invalid length 13, expected struct Progress with 14 elements at line 1 "
                  "column 159"},
        ErrorCase{"game_view_nine", R"(["a","b","c","d",1,2,[],[],[]])",
                  "invalid length 9, expected struct GameView with 12 elements at line 1 column 1"},
        ErrorCase{"unknown_kind_in_show", game_view(R"(,"show":)" + with(R"("zap")", R"("boom")")),
                  "unknown variant `boom`, expected one of `blast`, `shock`, `spark`, `out`, "
                  "`zap` at line 1 column 398"},
        ErrorCase{"depth_128", nested_state(126),
                  "nesting deeper than 127 levels is not allowed at line 1 column 383"}),
    [](const auto& info) { return info.param.name; });

TEST(GameViewReader, DepthOfOneHundredTwentySevenReads) {
    const auto view = read_game_view(nested_state(125));
    ASSERT_TRUE(view) << view.error().text();
    // 125 opening and 125 closing brackets. Levels inside the state count towards the limit even
    // though the state is kept as plain text.
    EXPECT_EQ(view->show->state.text.size(), 250u);
}

TEST(GameViewReader, TrailingWhitespaceOnly) {
    EXPECT_TRUE(read_game_view(game_view("") + " \r\n"));
    EXPECT_FALSE(read_game_view(game_view("") + " }"));
}

TEST(ViewWriter, RoundTrips) {
    const auto view = read_game_view(game_view(R"(,"show":)" + kShow));
    ASSERT_TRUE(view);
    const std::string text = write_game_view(*view).value().dump();
    const auto again = read_game_view(text);
    ASSERT_TRUE(again) << again.error().text();
    // Compares views, not texts, so the test does not depend on the spacing or member order the
    // writer chooses.
    EXPECT_EQ(*again, *view);
}

}  // namespace
}  // namespace kovali_gameplay
