/*
 * Checks how long spoken lines show, how long ones are cut, and how typing, idle, prune and clear
 * treat each kind of bubble. The clock is a plain number given to each call, so the end times can
 * be compared without waiting.
 */
#include "kovali/chat/bubbles.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kovali::chat_state::Bubble;
using kovali::chat_state::Bubbles;

TEST(Bubbles, SpokenLinesShowLongerTheLongerTheyAre) {
    struct Case {
        std::string text;
        double until;
        std::string shown;
    };
    const std::string long_line(300, 'x');
    const std::string cut = std::string(157, 'x') + "...";
    // 161 characters of two bytes each: the cut must count characters, so 157 of them, or 314
    // bytes, remain.
    std::string accents;
    for (int i = 0; i < 161; ++i)
        accents += "\xc3\xa9";
    // From 100.0 on, 20 characters last 5 seconds. 160 reach the 12 second cap exactly and stay
    // uncut, while 300 would come to 19 and are capped.
    const Case cases[] = {
        {std::string(20, 'a'), 105.0, std::string(20, 'a')},
        {long_line, 112.0, cut},
        {"", 104.0, ""},
        {std::string(160, 'b'), 112.0, std::string(160, 'b')},
        {accents, 112.0, accents.substr(0, 314) + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        Bubbles bubbles;
        bubbles.say(7, "Ana", c.text, 100.0);
        const Bubble& b = bubbles.all().at(7);
        EXPECT_DOUBLE_EQ(b.until, c.until);
        EXPECT_EQ(b.text, c.shown);
        EXPECT_EQ(b.speaker, "Ana");
        EXPECT_FALSE(b.typing);
    }
}

TEST(Bubbles, TypingWaitsForASpokenLineToEnd) {
    Bubbles bubbles;
    bubbles.say(3, "Bo", std::string(20, 'a'), 100.0);  // until 105
    bubbles.typing(3, "Bo", 104.0);
    EXPECT_FALSE(bubbles.all().at(3).typing);
    // At exactly 105 the spoken line is over, so typing may replace it.
    bubbles.typing(3, "Bo", 105.0);
    const Bubble& b = bubbles.all().at(3);
    EXPECT_TRUE(b.typing);
    EXPECT_EQ(b.text, "...");
    EXPECT_DOUBLE_EQ(b.until, 113.0);
    bubbles.typing(3, "Bo", 106.0);  // a typing bubble is renewed
    EXPECT_DOUBLE_EQ(bubbles.all().at(3).until, 114.0);
}

TEST(Bubbles, IdleRemovesOnlyTypingBubbles) {
    Bubbles bubbles;
    bubbles.typing(1, "Ana", 0.0);
    bubbles.say(2, "Bo", "hi", 0.0);
    bubbles.idle(1);
    bubbles.idle(2);
    // Id 9 has no bubble, and idle must accept that.
    bubbles.idle(9);
    EXPECT_FALSE(bubbles.all().contains(1));
    EXPECT_TRUE(bubbles.all().contains(2));
}

TEST(Bubbles, PruneRemovesBubblesWhoseTimeIsUp) {
    Bubbles bubbles;
    bubbles.say(1, "Ana", std::string(20, 'a'), 100.0);  // until 105
    bubbles.say(2, "Bo", std::string(40, 'a'), 100.0);   // until 106
    // The end time itself already counts as over: the bubble that ends at 105 goes, the one that
    // ends at 106 stays.
    bubbles.prune(105.0);
    EXPECT_FALSE(bubbles.all().contains(1));
    EXPECT_TRUE(bubbles.all().contains(2));
    bubbles.clear();
    EXPECT_TRUE(bubbles.all().empty());
}

}  // namespace
