/*
 * Checks how one typed line, read against a profile with two notes, becomes either a compact JSON
 * request or an error message. Each case compares a single string, in which a leading "!" marks
 * the error. A request is a JSON object and starts with a brace, so the two outcomes can't be
 * mistaken for each other.
 */
#include "kovali/companion/action.hpp"

#include <ostream>

#include <gtest/gtest.h>

namespace {

using kovali::muse_state::action;

// Expected for a bare /remember or /clear, a command in the wrong case and a doubled space before
// confirm.
const std::string kCommands =
    "Commands: /remember text, /forget N, /name name, /face 0|1, "
    "/initiative quiet|conversational|chatty, /clear confirm";

struct ActionCase {
    const char* line;
    std::string sent;  // the compact JSON, or the message after "!"
    // Names a failing case by its typed line; without it GoogleTest would print the object's raw
    // bytes.
    friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }
};

class MuseAction : public testing::TestWithParam<ActionCase> {};

TEST_P(MuseAction, TurnsTypedLinesIntoRequests) {
    kovali::muse::Profile profile;
    // Memory numbers count from 1: 2 is n-b, while 0 and 3 are both unknown.
    profile.notes = {{"n-a", "likes tea"}, {"n-b", "lives north"}};
    const auto got = action(GetParam().line, profile);
    EXPECT_EQ(got ? got->dump() : "!" + got.error(), GetParam().sent);
}

// One space ends a command and further ones belong to the argument, so "/remember  tea" keeps "
// tea" and "/edit  1 fix" has an empty number. A value outside the choices may still pass here, as
// "/initiative loud" does.
INSTANTIATE_TEST_SUITE_P(
    Muse, MuseAction,
    testing::Values(ActionCase{"  hello there  ", R"({"action":"chat","text":"hello there"})"},
                    ActionCase{"", R"({"action":"chat","text":""})"},
                    ActionCase{"say /remember x", R"({"action":"chat","text":"say /remember x"})"},
                    ActionCase{"/remember  tea", R"({"action":"remember","text":" tea"})"},
                    ActionCase{"/remember", "!" + kCommands}, ActionCase{"/clear", "!" + kCommands},
                    ActionCase{"/Remember tea", "!" + kCommands},
                    ActionCase{"/clear  confirm", "!" + kCommands},
                    ActionCase{"/clear confirm", R"({"action":"clear_memories"})"},
                    ActionCase{"/name Kai", R"({"action":"set","name":"Kai"})"},
                    ActionCase{"/face +1", R"({"action":"set","face":1})"},
                    ActionCase{"/face 2", "!Choose face 0 or 1"},
                    ActionCase{"/face -1", "!Use /face 0 or /face 1"},
                    ActionCase{"/face one", "!Use /face 0 or /face 1"},
                    ActionCase{"/face 99999999999999999999999", "!Use /face 0 or /face 1"},
                    ActionCase{"/voice vivian", R"({"action":"set","voice":"vivian"})"},
                    ActionCase{"/initiative loud", R"({"action":"set","initiative":"loud"})"},
                    ActionCase{"/forget 2", R"({"action":"forget","id":"n-b"})"},
                    ActionCase{"/forget 3", "!Unknown memory number"},
                    ActionCase{"/forget 0", "!Unknown memory number"},
                    ActionCase{"/forget two", "!Use /forget followed by the memory number"},
                    ActionCase{"/edit 1", "!Use /edit N corrected text"},
                    ActionCase{"/edit one fix", "!Unknown memory number"},
                    ActionCase{"/edit  1 fix", "!Unknown memory number"},
                    ActionCase{"/edit 1  green tea",
                               R"({"action":"edit","id":"n-a","text":" green tea"})"}));

}  // namespace
