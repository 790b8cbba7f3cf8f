// The saved states of the eight course shows: one wire format, read and written by one set of
// rules, shown by one table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/breach.hpp"
#include "kovali/gameplay/show/circuit.hpp"
#include "kovali/gameplay/show/courier.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/gauntlet.hpp"
#include "kovali/gameplay/show/overdrive.hpp"
#include "kovali/gameplay/show/skyline_ascent.hpp"
#include "kovali/gameplay/show/street_race.hpp"
#include "kovali/gameplay/show/switchback.hpp"

namespace kovali_gameplay::show {
namespace {

// One row of the table: a saved text, the show it is offered to, and whether that show should
// accept it.
struct Case {
    Kind kind;
    const char* text;
    // True when restore must give back a non-null mode, false when it must refuse the text with a
    // null result.
    bool reads;
};

// Three entries of two points, each point three numbers. The failing Courier row below gives an
// entry with a single point, which shows that both are required.
constexpr const char* kRoute = R"([[[1,0,2],[3,0,4]],[[5,0,6],[7,0,8]],[[9,0,1],[2,0,3]]])";

TEST(CourseRecords, ReadsOrFails) {
    // Held in a named string because the table keeps only a char pointer: the joined text has to
    // outlive the loop that reads it.
    const std::string courier_ok =
        std::string(R"({"seed":5,"route":)") + kRoute + R"(,"legs":{"4":3}})";
    // A state may come as an object or as an array of its fields by position. The array needs the
    // exact length: Gauntlet has one field, so "[7]" reads while "[]" and "[7,1]" fail, and
    // SkylineAscent has none, so "[]" reads and "[1]" fails.
    const Case cases[] = {
        // One more key, of any value, is skipped; the named ones are all required.
        {Kind::Gauntlet, R"({"seed":7,"x":[1,{"y":null}]})", true},
        {Kind::Gauntlet, R"({"x":"seed","seed":7})", true},
        {Kind::Gauntlet, "{}", false},
        {Kind::Gauntlet, "[7]", true},
        {Kind::Gauntlet, "[7,1]", false},
        {Kind::Gauntlet, "[]", false},
        {Kind::SkylineAscent, "{}", true},
        {Kind::SkylineAscent, R"({"seed":7,"climb":{"1":2}})", true},
        {Kind::SkylineAscent, "[]", true},
        {Kind::SkylineAscent, "[1]", false},
        // Repeats: an unnamed key may come twice, a named one may not.
        {Kind::Gauntlet, R"({"seed":7,"x":1,"x":2})", true},
        {Kind::SkylineAscent, R"({"x":1,"x":{}})", true},
        {Kind::Gauntlet, R"({"seed":7,"seed":7})", false},
        {Kind::Overdrive, R"({"passed":{},"passed":{}})", false},
        {Kind::Circuit, R"({"gates":{"3":1,"3":1}})", false},
        // Street Race: the destination may be left out or null, never half given.
        {Kind::StreetRace, R"({"seed":1})", true},
        {Kind::StreetRace, R"({"seed":1,"dest":null})", true},
        {Kind::StreetRace, R"({"seed":1,"dest":[1,2,3]})", true},
        {Kind::StreetRace, R"({"seed":1,"dest":[1,2]})", false},
        {Kind::StreetRace, R"({"seed":1,"dest":[1,2,3,4]})", false},
        {Kind::StreetRace, R"({"dest":[1,2,3]})", false},
        {Kind::StreetRace, "[1]", false},
        {Kind::StreetRace, "[1,null]", true},
        // Circuit: decimal ids, u8 counts.
        {Kind::Circuit, R"({"gates":{"12":3}})", true},
        {Kind::Circuit, R"({"gates":{"x":3}})", false},
        {Kind::Circuit, R"({"gates":{"-1":3}})", false},
        {Kind::Circuit, R"({"gates":{"12":300}})", false},
        {Kind::Circuit, R"([{"12":3}])", true},
        // Overdrive: u32 counts.
        {Kind::Overdrive, R"({"passed":{"1":4294967295}})", true},
        {Kind::Overdrive, R"({"passed":{"1":4294967296}})", false},
        // Breach: the clue's third value is an i8.
        {Kind::Breach, R"({"open":[],"tested":[],"clues":[[1,2,-1,4]],"sweeps":[],"lead":0})",
         true},
        {Kind::Breach, R"({"open":[],"tested":[],"clues":[[1,2,255,4]],"sweeps":[],"lead":0})",
         false},
        {Kind::Breach, R"({"open":[],"tested":[],"clues":[],"sweeps":[],"lead":0,"seed":3})", true},
        // Switchback: u16 keys, u32 times, at most two pace drones.
        {Kind::Switchback, R"({"seed":1,"burn":[[65535,4294967295]],"pacers":0})", true},
        {Kind::Switchback, R"({"seed":1,"burn":[[65536,0]],"pacers":0})", false},
        {Kind::Switchback, R"({"seed":1,"burn":[[1,2,3]],"pacers":0})", false},
        {Kind::Switchback, R"({"seed":1,"burn":[],"pacers":3})", false},
        {Kind::Switchback, R"([1,[],2])", true},
        // Courier: every field saved, whole-number legs.
        {Kind::Courier, courier_ok.c_str(), true},
        {Kind::Courier, R"({"seed":5,"route":[[[1,0,2]]],"legs":{}})", false},
        {Kind::Courier, R"({"seed":5,"route":[],"legs":{"4":1.5}})", false},
        {Kind::Courier, R"({"seed":5,"route":[]})", false},
        {Kind::Courier, R"({"seed":5,"route":[],"legs":{"4":18446744073709551615}})", true},
        // Numbers: whole numbers in range for integers; any number for an f32.
        {Kind::Gauntlet, R"({"seed":1.5})", false},
        {Kind::Gauntlet, R"({"seed":-1})", false},
        {Kind::Gauntlet, R"({"seed":1e3})", false},
        {Kind::Gauntlet, R"({"seed":18446744073709551615})", true},
        {Kind::Gauntlet, R"({"seed":null})", false},
        {Kind::StreetRace, R"({"seed":1,"dest":[2,0,-1.5e3]})", true},
        {Kind::StreetRace, R"({"seed":1,"dest":[2,null,0]})", false},
    };
    for (const Case& c : cases) {
        // All rows share this one check, so the kind and the text are printed to tell which row
        // failed.
        EXPECT_EQ(games::registry().restore(c.kind, std::string_view(c.text)) != nullptr, c.reads)
            << c.kind.name() << " " << c.text;
    }
    // Anything but an object or an array, for every kind.
    for (Kind kind : {Kind(Kind::SkylineAscent), Kind(Kind::Gauntlet), Kind(Kind::Switchback),
                      Kind(Kind::Breach), Kind(Kind::Overdrive), Kind(Kind::Circuit),
                      Kind(Kind::StreetRace), Kind(Kind::Courier)}) {
        // SkylineAscent matters most here: it requires no field at all and reads "{}", yet a bare
        // null or number must still be refused.
        for (const char* text : {R"("seed")", "7", "true", "null"})
            EXPECT_EQ(games::registry().restore(kind, std::string_view(text)), nullptr)
                << kind.name() << " " << text;
    }
}

TEST(CourseRecords, AnIntegerReadsAsAFloat) {
    // The numbers are written without a decimal point, and each is small enough for a float to
    // hold exactly, so the comparison can be exact.
    const auto s = json::read_text<street_race::State>(R"({"seed":1,"dest":[2,0,-3]})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->dest, (Vec3{2.0f, 0.0f, -3.0f}));
}

// Saves the state, reads it back and saves again.
template <class S>
void expect_round_trip(const S& state, const std::string& text) {
    // The text serves as both the expected output and the input of the read. Comparing texts
    // covers only what is saved, so fields kept in memory alone need their own check after the
    // round trip.
    const auto written = json::write(state);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->dump(), text);
    const auto read = json::read_text<S>(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(json::write(*read)->dump(), text);
}

// Map keys become JSON strings and sort as text, so "12" comes before "3" although the number is
// larger. Floats are written as doubles, which exposes their rounding: 3.4f appears as
// 3.4000000953674316.
TEST(CourseRecords, WriterSortsKeysAndWidensFloats) {
    circuit::State circuit;
    circuit.gates = {{3, 1}, {12, 9}};
    // Filled so that the expected text, which has no "line" key, proves that this field is not
    // written.
    circuit.line[3] = 4;
    expect_round_trip(circuit, R"({"gates":{"12":9,"3":1}})");
    EXPECT_TRUE(json::read_text<circuit::State>(R"({"gates":{"12":9,"3":1}})")->line.empty());

    overdrive::State overdrive;
    overdrive.passed = {{3, 1}, {12, 9}};
    // The per-runner record is filled here but must not reach the text; only the passed counts are
    // saved.
    overdrive.runs[3].line = 7;
    expect_round_trip(overdrive, R"({"passed":{"12":9,"3":1}})");
    EXPECT_TRUE(json::read_text<overdrive::State>(R"({"passed":{}})")->runs.empty());

    // An unset destination is written as an explicit null, although the reader also accepts a text
    // that leaves the key out.
    street_race::State race = street_race::State::make(9);
    expect_round_trip(race, R"({"dest":null,"seed":9})");
    race.dest = Vec3{3.4f, 0.0f, -2.0f};
    // Another field that stays in memory: the expected text holds just the destination and the
    // seed.
    race.closest[1] = 5.0f;
    expect_round_trip(race, R"({"dest":[3.4000000953674316,0.0,-2.0],"seed":9})");

    switchback::State climb = switchback::State::make(4);
    // Unlike the maps above, burn is written as an array of pairs in its stored order, so 12 stays
    // ahead of 3 because it was put first, not because of sorting.
    climb.burn = {{12, 300}, {3, 400}};
    climb.pacers = 1;
    climb.best[2] = {1, 0.5f};
    expect_round_trip(climb, R"({"burn":[[12,300],[3,400]],"pacers":1,"seed":4})");

    courier::State courier = courier::State::make(2);
    // One entry of two points, written as nested arrays. The values are exact in binary, so no
    // long decimal tail appears.
    courier.route = {{{1.5f, 0.0f, 2.0f}, {3.0f, 0.0f, 4.0f}}};
    courier.legs = {{3, 1}, {12, 2}};
    expect_round_trip(
        courier, R"({"legs":{"12":2,"3":1},"route":[[[1.5,0.0,2.0],[3.0,0.0,4.0]]],"seed":2})");

    // The seed is all that is saved; the reached entry set next must be gone after a read.
    gauntlet::State run = gauntlet::State::make(7);
    run.reached[1] = 2;
    expect_round_trip(run, R"({"seed":7})");
    EXPECT_TRUE(json::read_text<gauntlet::State>(R"({"seed":7})")->reached.empty());

    // The seed given here is not saved: the text is an empty object whatever the tower was made
    // from.
    skyline_ascent::State tower = skyline_ascent::State::make(7);
    expect_round_trip(tower, "{}");

    // The keys stand in reverse order and the sweep holds a plain 3.4. Reading must not depend on
    // key order, while writing gives sorted keys and the widened float, so the expected text
    // differs from this input.
    const auto breach = json::read_text<breach::State>(
        R"({"lead":2,"sweeps":[[5000,3.4]],"clues":[[1,2,-1,4]],"tested":[0,4],"open":[1]})");
    ASSERT_TRUE(breach);
    expect_round_trip(
        *breach,
        R"({"clues":[[1,2,-1,4]],"lead":2,"open":[1],"sweeps":[[5000,3.4000000953674316]],"tested":[0,4]})");
    // The rows are not part of the saved text, so a state that was just read has none.
    EXPECT_TRUE(breach->rows.empty());
}

}  // namespace
}  // namespace kovali_gameplay::show
