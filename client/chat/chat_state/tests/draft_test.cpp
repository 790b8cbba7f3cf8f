/*
 * Pins the line being typed: `push` and `pop` edit its text, `take` hands it over cleaned, and
 * `signal` is polled with the current time to learn whether to announce typing. A result of true
 * or false is to be sent, and no value means there is nothing to send.
 */
#include "kovali/chat/draft.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kovali::chat_state::Draft;

TEST(Draft, PushKeepsAtMost400Characters) {
    Draft draft;
    draft.push(std::string(450, 'a'));
    EXPECT_EQ(draft.text, std::string(400, 'a'));
    draft.push("b");
    EXPECT_EQ(draft.text, std::string(400, 'a'));
}

TEST(Draft, TheLimitCountsCharactersNotBytes) {
    Draft draft;
    std::string chunk;
    // 401 two-byte characters go in and 400 are kept, which makes 800 bytes.
    for (int i = 0; i < 401; ++i)
        chunk += "\xc3\xa9";
    draft.push(chunk);
    EXPECT_EQ(draft.text.size(), 800u);
}

TEST(Draft, PushSkipsControlCharacters) {
    Draft draft;
    draft.push(
        "a\tb\rc\x7f"
        "d\xc2\x85");
    EXPECT_EQ(draft.text, "abcd");
}

TEST(Draft, PopRemovesOneWholeCharacter) {
    Draft draft;
    draft.pop();
    EXPECT_EQ(draft.text, "");
    draft.push("a\xf0\x9f\x98\x80");
    draft.pop();
    EXPECT_EQ(draft.text, "a");
    draft.pop();
    EXPECT_EQ(draft.text, "");
}

TEST(Draft, TakeCleansAndEmpties) {
    Draft draft;
    // Only spaces were typed, so there is nothing to send, but the text and the typing time are
    // still reset.
    draft.push("   ");
    draft.typing_since = 3.0;
    EXPECT_EQ(draft.take(), std::nullopt);
    EXPECT_EQ(draft.text, "");
    EXPECT_EQ(draft.typing_since, std::nullopt);

    draft.push("  hello  ");
    EXPECT_EQ(draft.take(), "hello");
    EXPECT_EQ(draft.text, "");
}

TEST(Draft, TypingSignalRepeatsEveryTwoSecondsThenStopsOnce) {
    Draft draft;
    draft.open = true;
    draft.push("a");
    struct Step {
        double now;
        std::optional<bool> signal;
    };
    // The time of the last true is remembered: 11.9 is 1.9 seconds after it and stays quiet, while
    // 12.0 is exactly 2 and repeats it.
    const Step typing[] = {{10.0, true}, {10.5, std::nullopt}, {11.9, std::nullopt}, {12.0, true}};
    for (const Step& s : typing) {
        SCOPED_TRACE(s.now);
        EXPECT_EQ(draft.signal(s.now), s.signal);
    }
    // Removing the only letter leaves the draft blank, so false goes out once.
    draft.pop();
    EXPECT_EQ(draft.signal(12.1), false);
    EXPECT_EQ(draft.signal(12.2), std::nullopt);
}

TEST(Draft, ABlankDraftOrAClosedLineSendsNothing) {
    Draft draft;
    EXPECT_EQ(draft.signal(1.0), std::nullopt);
    draft.push("a");
    EXPECT_EQ(draft.signal(1.0), std::nullopt);  // closed
    draft.open = true;
    draft.text = "\xe3\x80\x80 ";  // only white space
    EXPECT_EQ(draft.signal(1.0), std::nullopt);
}

TEST(Draft, ClosingTheLineStopsTyping) {
    Draft draft;
    draft.open = true;
    draft.push("hi");
    EXPECT_EQ(draft.signal(1.0), true);
    draft.open = false;
    EXPECT_EQ(draft.signal(1.1), false);
    EXPECT_EQ(draft.signal(1.2), std::nullopt);
}

TEST(Draft, TakingTheLineForgetsTheSignalWithoutStopping) {
    Draft draft;
    draft.open = true;
    draft.push("hi");
    EXPECT_EQ(draft.signal(1.0), true);
    EXPECT_EQ(draft.take(), "hi");
    // `take` has cleared the typing time, so no false follows the line.
    EXPECT_EQ(draft.signal(1.1), std::nullopt);
}

}  // namespace
