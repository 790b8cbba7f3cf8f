// Client-chosen text in the devserver's log lines: nothing a client sends can end a line, start
// a line of its own, add a field or run on without end.

#include "log_text.hpp"

#include <string>

#include <gtest/gtest.h>

#include "game_session.hpp"
#include "kovali/gameplay/homes.hpp"

namespace devserver {
namespace {

struct Case {
    std::string text;
    std::string quoted;
    std::string word;
};

TEST(LogText, ClientTextCannotWriteLinesOrFields) {
    const Case cases[] = {
        {"games-1-0-3", "games-1-0-3", "games-1-0-3"},
        {"", "", ""},
        {"x\nDEVSERVER_READY origin=evil", "x?DEVSERVER_READY origin=evil",
         "x?DEVSERVER_READY?origin=evil"},
        {"a accepted=true code=ENROLLED", "a accepted=true code=ENROLLED",
         "a?accepted=true?code=ENROLLED"},
        {"call \"3\"\r", "call ?3??", "call??3??"},
        {std::string("nul\0tab\t", 8), "nul?tab?", "nul?tab?"},
        {"caf\xc3\xa9", "caf??", "caf??"},
        {std::string(100, 'z'), std::string(40, 'z'), std::string(40, 'z')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log_quoted(c.text), c.quoted) << c.text;
        EXPECT_EQ(log_word(c.text), c.word) << c.text;
    }
    EXPECT_EQ(log_word("abcdef", 3), "abc");
}

// A home request whose id carries a line break and fields of its own is logged as one line.
TEST(LogText, AHomeReplyLineShowsTheRequestIdAsOneWord) {
    namespace homes = kovali_gameplay::homes;
    const std::string id = "b\nHOME_REPLY request=x accepted=true";
    const homes::HomeAction list{id, homes::HomeActionKind::list, std::nullopt, 0};
    GameSession session(1, "avatar.vrm");
    testing::internal::CaptureStdout();
    session.receive(protocol::ClientMessage{protocol::HomeRequest{id, homes::write_action(list)}}
                        .encode_to_vec());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "HOME_REPLY request=b?HOME_REPLY?request=x?accepted=true accepted=true code=\n");
}

}  // namespace
}  // namespace devserver
