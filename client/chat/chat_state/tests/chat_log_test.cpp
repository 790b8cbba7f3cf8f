/*
 * Pins the chat log: how text is cleaned, how many lines are kept and how they fade. Player lines
 * enter through `say` unchanged, while notices enter through `system`, which runs them through
 * `clean` with a limit of 240 characters. `visible` then picks the lines to draw for a given time
 * and gives each an alpha. Times are plain seconds passed in by the caller, so the tests need no
 * clock.
 */
#include "kovali/chat/chat_log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kovali::chat_state::ChatLog;
using kovali::chat_state::clean;
using kovali::chat_state::Line;

TEST(Clean, ReplacesControlsCutsThenTrims) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    // Cutting comes before trimming, so leading spaces cost room: `   abc` cut to 4 characters is
    // `   a`, which trims to `a`, and cut to 3 it is blank. Several literals are split in two
    // because a hex escape swallows each hex digit that follows; `\x7fb` would be read as one
    // escape.
    const Case cases[] = {
        {"tab and bell", "\tHello\aworld  ", 100, "Hello world"},
        {"cut before trim", "   abc", 4, "a"},
        {"leading spaces use up the limit", "   abc", 3, ""},
        {"C1 controls and DEL",
         "a\x7f"
         "b\xc2\x85"
         "c\xc2\x9f"
         "d",
         100, "a b c d"},
        {"a two-byte character is one", "\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9"},
        {"a four-byte character is one", "\xf0\x9f\x98\x80x\xf0\x9f\x98\x80", 2,
         "\xf0\x9f\x98\x80x"},
        {"Unicode spaces trimmed", "\xe3\x80\x80\xc2\xa0hi\xe2\x80\xaf\xe2\x80\xa8", 100, "hi"},
        {"NBSP inside kept",
         "a\xc2\xa0"
         "b",
         100,
         "a\xc2\xa0"
         "b"},
        {"zero-width space is not white space", "\xe2\x80\x8bx", 100, "\xe2\x80\x8bx"},
        {"limit 0", "abc", 0, ""},
        {"invalid UTF-8 becomes U+FFFD",
         "a\xff"
         "b",
         100,
         "a\xef\xbf\xbd"
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clean(c.text, c.limit), c.expected);
    }
}

TEST(ChatLog, KeepsTheEightNewestLinesInOrder) {
    ChatLog log;
    for (int i = 0; i < 9; ++i)
        log.say("Ana", std::to_string(i), i);
    ASSERT_EQ(log.lines().size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(log.lines()[i].text, std::to_string(i + 1));
    log.clear();
    EXPECT_TRUE(log.lines().empty());
}

TEST(ChatLog, SayStoresTextAsGiven) {
    ChatLog log;
    log.say("  Ana ", "\thi", 1.0);
    EXPECT_EQ(log.lines().back().speaker, "  Ana ");
    EXPECT_EQ(log.lines().back().text, "\thi");
}

TEST(ChatLog, NoticesAreCleanedToTheirLimit) {
    ChatLog log;
    log.system("", 1.0);
    EXPECT_EQ(log.lines().back().speaker, "");
    EXPECT_EQ(log.lines().back().text, "");
    EXPECT_EQ(log.lines().back().display(), "* ");

    log.system(std::string(300, 'x'), 2.0);
    EXPECT_EQ(log.lines().back().text, std::string(240, 'x'));

    // The cut at 240 keeps the 239 letters and one of the two spaces, and trimming then removes
    // that space.
    log.system(std::string(239, 'y') + "  tail", 3.0);
    EXPECT_EQ(log.lines().back().text, std::string(239, 'y'));
}

TEST(ChatLog, LinesFadeOutAfterTwentySeconds) {
    ChatLog log;
    log.say("Ana", "hi", 100.0);
    struct Case {
        double now;
        bool all;
        std::optional<float> alpha;
    };
    // A line is fully opaque up to an age of 20 seconds and then fades linearly over 2 more: at
    // 121.5 its age is 21.5, leaving 0.5 of 2 seconds, or 0.25. From 22 seconds on it is left out,
    // unless `all` is set, which shows it at full alpha whatever its age.
    const Case cases[] = {
        {120.0, false, 1.0f},  {121.0, false, 0.5f}, {122.0, false, std::nullopt},
        {500.0, true, 1.0f},   {50.0, false, 1.0f},  // a line from the future is not brighter
        {121.5, false, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        const auto shown = log.visible(c.now, c.all);
        if (!c.alpha) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        // The entry points at the log's own line and is not a copy, so it should not be held on to
        // while the log changes.
        EXPECT_EQ(shown[0].line, &log.lines()[0]);
        EXPECT_FLOAT_EQ(shown[0].alpha, *c.alpha);
    }
}

TEST(ChatLog, VisibleListsOnlyTheLinesStillShowingOldestFirst) {
    ChatLog log;
    log.say("Ana", "old", 0.0);
    log.say("Bo", "new", 10.0);
    // At 25.0 the first line is 25 seconds old and gone, while the second is 15 seconds old and
    // still opaque.
    const auto shown = log.visible(25.0, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].line->text, "new");
    const auto every = log.visible(25.0, true);
    ASSERT_EQ(every.size(), 2u);
    EXPECT_EQ(every[0].line->text, "old");
}

TEST(Line, Display) {
    EXPECT_EQ((Line{"Ana", "hi", 0.0}).display(), "Ana: hi");
    // An empty speaker marks a notice, which is shown with a star in place of a name.
    EXPECT_EQ((Line{"", "hi", 0.0}).display(), "* hi");
}

}  // namespace
