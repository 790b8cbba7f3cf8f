/*
 * Pins how a typed chat line becomes an action and how that action becomes JSON. `parse` sorts a
 * line into speech, help, a plain request, unstuck or forget, and the argument of a forget goes on
 * to `forget_request` together with a list of residents, which yields either a request or a text
 * saying why there is none. The remaining tests fix the exact bytes of requests and request ids.
 * The forget tests share the residents built by `ana_and_bo`, so changing that list shifts the
 * memory numbers they expect.
 */
#include "kovali/chat/chat_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kovali::chat_state;
using nlohmann::json;

TEST(Parse, TurnsLinesIntoWhatTheyAskFor) {
    const ChatInput help = input::Help{std::string(kCommandHelp)};
    const ChatInput memories = input::Request{json{{"action", "memories"}}};
    struct Case {
        const char* name;
        std::string line;
        ChatInput expected;
    };
    // The command word matches in either case and surplus arguments are dropped. An unknown word
    // after a leading slash, or a bare `/forget`, turns into help instead of being spoken.
    // `/forget \a\a` does carry an argument, so it stays a Forget, whose name cleans down to
    // nothing.
    const Case cases[] = {
        {"plain line trimmed", "  hello  ", input::Say{"hello"}},
        {"empty", "", input::Say{""}},
        {"blank", " \t ", input::Say{""}},
        {"upper case", "/MEMORIES", memories},
        {"argument ignored", "/memories now", memories},
        {"unstuck", "/Unstuck", input::Unstuck{}},
        {"unstuck with argument", "/unstuck please", input::Unstuck{}},
        {"forget alone", "/forget", help},
        {"forget and spaces", "/forget   ", help},
        {"unknown", "/foo", help},
        {"slash alone", "/", help},
        {"slash and space", "/ memories", help},
        {"forget a name", "/forget  Ana 2 ", input::Forget{"Ana 2"}},
        {"forget split at a Unicode space",
         "/FORGET\xe3\x80\x80"
         "Bo",
         input::Forget{"Bo"}},
        {"forget of controls only", "/forget \a\a", input::Forget{""}},
        {"slash later in the line", "hi /memories", input::Say{"hi /memories"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.line), c.expected);
    }
    // The byte length of the help text is fixed, so a change of wording has to update this number
    // as well.
    EXPECT_EQ(kCommandHelp.size(), 83u);
}

TEST(Parse, ForgetArgumentIsCutTo80Characters) {
    // The command word and its space do not use up the limit: of the 100 letters after them, 80
    // survive.
    const ChatInput got = parse("/forget " + std::string(100, 'n'));
    EXPECT_EQ(got, ChatInput(input::Forget{std::string(80, 'n')}));
}

// Ana has three memories and Bo has none, so `Ana 2` resolves to `m2`, counting from 1, and `Bo 1`
// is refused.
std::vector<Remembered> ana_and_bo() {
    Remembered ana;
    ana.persona = "persona-ana";
    ana.name = "Ana";
    ana.memories = {{"m1", "", "one"}, {"m2", "", "two"}, {"m3", "", "three"}};
    Remembered bo;
    bo.persona = "persona-bo";
    bo.name = "Bo";
    return {ana, bo};
}

TEST(ForgetRequest, ByNameNumberOrEverything) {
    const json ana_second{{"action", "forget"}, {"memory", "m2"}, {"persona", "persona-ana"}};
    const json everything{{"action", "forget"}, {"all", true}};
    const auto by_name = [](const char* name) {
        return json{{"action", "forget"}, {"name", name}};
    };
    const std::string no_number = "There is no memory with that number";
    const std::string list_first =
        "Type /memories first, then /forget <name> <number> from that list";
    struct Case {
        const char* argument;
        bool with_residents;
        std::expected<json, std::string> expected;
    };
    // A trailing number is split off only if it fits an unsigned 64-bit value, with at most one
    // plus sign. 18446744073709551615 still fits, so it is a number beyond Ana's three memories;
    // one more overflows, and the whole argument becomes a name. `Cy 2` goes by name because no
    // listed resident is called Cy. With no residents at all a number cannot be resolved, so the
    // answer is to list them first.
    const Case cases[] = {
        {"ALL", true, everything},
        {" all ", false, everything},
        {"Ana 2", true, ana_second},
        {"ana  2", true, ana_second},
        {"Ana +2", true, ana_second},
        {"Ana 4", true, std::unexpected(no_number)},
        {"Ana 0", true, std::unexpected(no_number)},
        {"Ana 18446744073709551615", true, std::unexpected(no_number)},
        {"Ana 18446744073709551616", true, by_name("Ana 18446744073709551616")},
        {"Ana -2", true, by_name("Ana -2")},
        {"Ana 2x", true, by_name("Ana 2x")},
        {"Ana +", true, by_name("Ana +")},
        {"Ana ++2", true, by_name("Ana ++2")},
        {"Cy 2", true, by_name("Cy 2")},
        {"Ana", true, by_name("Ana")},
        {"Ana 2", false, std::unexpected(list_first)},
        {"Ana", false, by_name("Ana")},
        {"Bo 1", true, std::unexpected(no_number)},
    };
    const std::vector<Remembered> residents = ana_and_bo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto got =
            forget_request(c.argument, c.with_residents ? std::span<const Remembered>(residents)
                                                        : std::span<const Remembered>());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ForgetRequest, AResidentNamedLikeTheWholeArgumentIsAskedByName) {
    std::vector<Remembered> residents = ana_and_bo();
    // Now `Ana 2` could mean Ana's second memory or this resident. The full name has to win, or
    // the request would delete a memory of the wrong person.
    residents[1].name = "Ana 2";
    const auto got = forget_request("Ana 2", residents);
    EXPECT_EQ(got, (json{{"action", "forget"}, {"name", "Ana 2"}}));
}

TEST(SocialRequests, KeysAreWrittenInAscendingOrder) {
    EXPECT_EQ(memories_request().dump(), R"({"action":"memories"})");
    EXPECT_EQ(identify_answer(42, "person").dump(),
              R"({"action":"identify","guess":"person","subject":42})");
    // nlohmann's default object type is a sorted map, so keys come out alphabetically whatever
    // order the code sets them in.
    EXPECT_EQ((*forget_request("Ana 1", ana_and_bo())).dump(),
              R"({"action":"forget","memory":"m1","persona":"persona-ana"})");
    EXPECT_EQ((*forget_request("all", {})).dump(), R"({"action":"forget","all":true})");
}

TEST(RequestId, JoinsPrefixTimeAndCounter) {
    EXPECT_EQ(request_id("chat", 1'767'225'600'123, 7), "chat-1767225600123-7");
    EXPECT_EQ(request_id("social", UINT64_MAX, UINT64_MAX),
              "social-18446744073709551615-18446744073709551615");
    EXPECT_EQ(request_id("voice", 0, 0), "voice-0-0");
}

}  // namespace
