// The chat panel as the render system leaves it, without a window: rows, colours, the memories
// panel, the identify prompt and the bubbles over players.
#include <gtest/gtest.h>

#include "kovali/kernel/keyboard_owner.hpp"
#include "support/chat_app.hpp"

namespace {

using chat_test::ChatApp;
using chat_test::KeyCode;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using namespace kovali::chat;

// The text and colour come from a node's first span, with the display and background beside them,
// copied out so a test can keep them after the world has moved on.
struct Row {
    ui::Display display;
    std::string text;
    ui::Color color;
    ui::Color background;
};

// An entity is listed when it has the marker and all three UI components. With no spans the row
// reads as empty text in white, so a colour check on a row means something only beside a text
// check. Tests index the result, so they rely on the query's order: the log test expects the first
// line said at index 0.
template <class Marker>
std::vector<Row> rows(ChatApp& app) {
    std::vector<Row> out;
    for (auto [node, text, background] :
         ecs::Query<const ui::Node&, const ui::Text&, const ui::BackgroundColor&,
                    ecs::With<Marker>>(app.world()))
        out.push_back({node.display, text.spans.empty() ? "" : text.spans[0].text,
                       text.spans.empty() ? ui::white : text.spans[0].color, background.color});
    return out;
}

// The pointers lead into the world's component storage, so use them before the next frame(), which
// may move or remove the entities.
std::vector<std::pair<const BubbleBox*, const ui::Node*>> bubbles(ChatApp& app) {
    std::vector<std::pair<const BubbleBox*, const ui::Node*>> out;
    for (auto [box, node] : ecs::Query<const BubbleBox&, const ui::Node&>(app.world()))
        out.emplace_back(&box, &node);
    return out;
}

// Takes the first match, so it suits a world with one bubble. No bubble gives an empty string,
// while a bubble without spans throws from at(0).
std::string bubble_text(ChatApp& app) {
    for (const ui::Text& text : ecs::Query<const ui::Text&, ecs::With<BubbleText>>(app.world()))
        return text.spans.at(0).text;
    return {};
}

TEST(ChatPanel, ElevenHiddenRowsAtStart) {
    ChatApp app;
    app.frame();
    // Checked before the loop, which would pass without checking anything if no rows were found.
    EXPECT_EQ(rows<ChatRow>(app).size(), 11u);
    for (const Row& row : rows<ChatRow>(app))
        EXPECT_EQ(row.display, ui::Display::none);
}

TEST(ChatPanel, NoticesAndPlayerLinesTakeTheirColours) {
    ChatApp app;
    app.chat().log.system("Voices on", 0.0);
    app.chat().log.say("Ana", "hello", 0.0);
    app.frame();
    const auto shown = rows<LogLine>(app);
    // An ASSERT, because the indexing below must not run on a shorter list.
    ASSERT_EQ(shown.size(), 8u);
    // A notice gets a "* " prefix; a player's line gets the name and a colon instead.
    EXPECT_EQ(shown[0].text, "* Voices on");
    EXPECT_EQ(shown[0].display, ui::Display::flex);
    EXPECT_EQ(shown[0].color, (ui::Color{0.72f, 0.86f, 0.95f, 1.0f}));
    EXPECT_EQ(shown[0].background, (ui::Color{0.075f, 0.05f, 0.17f, 0.66f}));
    EXPECT_EQ(shown[1].text, "Ana: hello");
    EXPECT_EQ(shown[1].color, ui::white);
    // Two lines were logged, so rows 2 to 7 have nothing to show.
    for (std::size_t i = 2; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].display, ui::Display::none) << i;

    // Opening the map hides the log at once.
    app.world().resource_mut<kovali::KeyboardOwner>().map = true;
    app.frame();
    for (const Row& row : rows<LogLine>(app))
        EXPECT_EQ(row.display, ui::Display::none);
}

TEST(ChatPanel, TheOpenLineShowsTheOptionsAndTheDraft) {
    ChatApp app;
    app.player(ChatApp::kLocal, {0, 0, 0});
    // The voice list pairs the id "a" with the name "Alto"; the options line below must print the
    // name, not the chosen id.
    app.chat().server = {{{"a", "Alto"}}, "a", true, false};
    // T opens the line, and the "t" that arrives with the same press must not land in the draft:
    // the row below reads "hi", not "thi".
    app.frame({{KeyCode::KeyT, "t"}});
    // Two presses in one frame must be added in the order given.
    app.frame({{KeyCode::KeyH, "h"}, {KeyCode::KeyI, "i"}});
    EXPECT_EQ(rows<InputRow>(app).at(0).text, "Say: hi_      (Enter send, Esc close, /memories)");
    EXPECT_EQ(rows<OptionsRow>(app).at(0).text,
              "F1 Mic: off  |  F2 Speak my messages: unavailable  |  F3 Hear voices: on  |  F4 "
              "My voice: Alto");
    EXPECT_EQ(rows<StatusRow>(app).at(0).display, ui::Display::none);
    // Closing hides the row with Display::none; the entity stays, so at(0) still finds it.
    app.frame({{KeyCode::Escape}});
    EXPECT_EQ(rows<InputRow>(app).at(0).display, ui::Display::none);
}

TEST(ChatPanel, PromptAndMemoriesPanel) {
    ChatApp app;
    app.chat().identify = PendingIdentify{"Bo", 100.0, 7};
    app.chat().memories_panel = MemoriesPage{};
    app.frame();
    for (auto [text, visibility] :
         ecs::Query<const ui::Text&, const ui::UiVisibility&, ecs::With<IdentifyPrompt>>(
             app.world())) {
        EXPECT_EQ(visibility.value, ui::Visibility::visible);
        EXPECT_EQ(text.spans.at(0).text,
                  "Was Bo a person or a resident?    1 person    2 resident    3 skip");
    }
    for (auto [text, visibility] :
         ecs::Query<const ui::Text&, const ui::UiVisibility&, ecs::With<MemoriesPanel>>(
             app.world())) {
        // The expected visibility follows from the text the page really gives, so the check holds
        // whether an empty page renders as nothing or as a message.
        const std::string page = kovali::chat_state::memories_text({}, 0);
        EXPECT_EQ(visibility.value,
                  page.empty() ? ui::Visibility::hidden : ui::Visibility::visible);
    }
}

// The camera is level with the anchor, so the eye-to-anchor distance is exactly c.distance. That
// matters at the limit: measured to the feet, 45.0 m would come out near 45.01 m. The cases put
// 45.0 inside the range and 45.1 outside it.
TEST(ChatBubbles, OverPlayersWithin45Metres) {
    struct Case {
        float distance;
        bool shown;
    };
    for (const Case c : {Case{10.0f, true}, Case{45.0f, true}, Case{45.1f, false}}) {
        // A new application for each case, so a bubble from the case before can't be counted.
        ChatApp app;
        // The anchor sits 1.05 m above the feet; the camera looks straight at it.
        app.camera({0, 1.05f, 0}, {0, 1.05f, -1});
        app.player(5, {0, 0, -c.distance});
        app.chat().bubbles.say(5, "Ana", "hello", 0.0);
        app.frame();
        app.frame();
        const auto shown = bubbles(app);
        // Stops the test before shown[0] is read from an empty list.
        ASSERT_EQ(shown.size(), c.shown ? 1u : 0u) << c.distance;
        if (!c.shown)
            continue;
        EXPECT_EQ(bubble_text(app), "Ana: hello");
        // Centred horizontally, its lower edge at the anchor (the middle of an 800 px window).
        EXPECT_EQ(shown[0].second->left, ui::Val::Px(640.0f - 140.0f));
        // The anchor projects to the middle of the window. Its left is 640 - 140 = 500 px, which
        // centres a box 280 px wide, and its bottom is 800 / 2 = 400 px.
        EXPECT_EQ(shown[0].second->bottom, ui::Val::Px(400.0f));
    }
}

TEST(ChatBubbles, TheSameBubbleTurnsFromTypingToTheLine) {
    ChatApp app;
    app.camera({0, 1.05f, 0}, {0, 1.05f, -1});
    app.player(5, {0, 0, -10});
    app.chat().bubbles.typing(5, "Ana", 0.0);
    app.frame();
    app.frame();
    ASSERT_EQ(bubbles(app).size(), 1u);
    EXPECT_EQ(bubble_text(app), "Ana ...");
    // Exactly one bubble was asserted above, so the loop leaves that bubble's entity here.
    ecs::Entity before{};
    for (auto [entity, box] : ecs::Query<ecs::Entity, const BubbleBox&>(app.world()))
        before = entity;
    // The same player id as the typing call. The line has to replace the text on the existing
    // entity; a despawn and a fresh spawn would change the entity and fail the comparison below.
    app.chat().bubbles.say(5, "Ana", "here", 0.0);
    app.frame();
    EXPECT_EQ(bubble_text(app), "Ana: here");
    for (auto [entity, box] : ecs::Query<ecs::Entity, const BubbleBox&>(app.world()))
        EXPECT_EQ(entity, before);
    // The map hides every bubble.
    app.world().resource_mut<kovali::KeyboardOwner>().map = true;
    app.frame();
    app.frame();
    // bubbles() counts entities whatever their display is, so the boxes must be gone from the
    // world, not just set to Display::none.
    EXPECT_TRUE(bubbles(app).empty());
}

}  // namespace

namespace {

// Guards against systems that rewrite unchanged UI. With a log line and a bubble on screen, a
// further frame without input must leave text, nodes and backgrounds unmarked as changed.
TEST(ChatPanel, AnIdleFrameWritesNothing) {
    ChatApp app;
    app.camera({0, 1.05f, 0}, {0, 1.05f, -1});
    app.player(5, {0, 0, -10});
    app.chat().log.system("Voices on", 0.0);
    app.chat().bubbles.say(5, "Ana", "hello", 0.0);
    app.frame();
    app.frame();
    // Taken after two frames, so the writes that first build the rows and the bubble fall before
    // it and are not counted.
    const ecs::Tick before = app.world().change_tick();
    app.frame();
    // The component type appears in no parameter, so it can't be deduced; hence the explicit
    // operator() calls below.
    const auto changed = [&]<class C>() {
        // Counts entities whose C was written between the saved tick and now, which covers just
        // the last frame.
        return ecs::Query<ecs::Entity, ecs::Changed<C>>(app.world(), before,
                                                        app.world().change_tick())
            .count();
    };
    EXPECT_EQ(changed.template operator()<ui::Text>(), 0u);
    EXPECT_EQ(changed.template operator()<ui::Node>(), 0u);
    EXPECT_EQ(changed.template operator()<ui::BackgroundColor>(), 0u);
}

}  // namespace
