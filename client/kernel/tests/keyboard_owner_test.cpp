/*
 * Checks the ownership rules as a truth table, then the way facts are told to the resource. In the
 * second part a writer system copies Told into the KeyboardOwner through keyboard::tell, and a
 * reader that runs after it records whether the resource was marked changed, so the test can step
 * one update at a time and look at the last record.
 */
#include "kovali/kernel/keyboard_owner.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>

namespace kovali {
namespace {

TEST(KeyboardOwner, TheRulesOfEachFact) {
    // The four expectations default to false, so a row that gives none states that nothing is
    // held.
    struct Case {
        std::string name;
        KeyboardOwner owner;
        bool owns = false;      // owns_keyboard
        bool movement = false;  // holds_movement_keys
        bool feature = false;   // holds_feature_keys
        bool dialogue = false;  // dialogue_owns_keyboard
    };
    // Stands for a conversation with someone other than the companion, so it must differ from
    // companion_target.
    constexpr std::uint32_t resident = 7;
    // The companion's conversation is the telling case: with its panel closed the feature keys are
    // held, yet dialogue does not own the keyboard, unlike with a resident. The last row shows
    // that large panels, phone and help page count for none of the four answers.
    const std::vector<Case> cases = {
        {"nothing open", {}},
        {"the companion's panel open without a conversation", {.companion_open = true}},
        {"a resident's conversation", {.conversation = resident}, false, false, true, true},
        {"a resident's conversation with the companion's panel open",
         {.conversation = resident, .companion_open = true},
         true,
         true,
         true,
         true},
        {"the companion's conversation, its panel closed",
         {.conversation = companion_target},
         false,
         false,
         true,
         false},
        {"the companion's conversation, its panel open",
         {.conversation = companion_target, .companion_open = true},
         true,
         true,
         true,
         true},
        {"the chat line", {.chat_typing = true}, false, true, true, true},
        {"the chat line beside the companion's closed conversation",
         {.conversation = companion_target, .chat_typing = true},
         false,
         true,
         true,
         true},
        {"every large panel, the phone and the help page",
         {.map = true, .games = true, .homes = true, .radio = true, .phone = true, .help = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.owner.owns_keyboard(), c.owns);
        EXPECT_EQ(c.owner.holds_movement_keys(), c.movement);
        EXPECT_EQ(c.owner.holds_feature_keys(), c.feature);
        EXPECT_EQ(c.owner.dialogue_owns_keyboard(), c.dialogue);
        // Through the readers' functions, the same answers; an absent owner holds nothing.
        EXPECT_EQ(keyboard::holds_feature_keys(&c.owner), c.feature);
        EXPECT_EQ(keyboard::dialogue_owns_keyboard(&c.owner), c.dialogue);
    }
    EXPECT_FALSE(keyboard::holds_feature_keys(nullptr));
    EXPECT_FALSE(keyboard::dialogue_owns_keyboard(nullptr));
}

// What the writer tells this frame, and whether the reader after it saw the owner change.
struct Told {
    bool typing = false;
    std::optional<std::uint32_t> conversation{};
};
struct Seen {
    std::vector<bool> changed;
};

// The owner is optional so that the system can also run where no KeyboardOwner was inserted, as in
// the last test.
void writer(engine::ecs::Res<Told> told, std::optional<engine::ecs::ResMut<KeyboardOwner>> owner) {
    keyboard::tell(owner, &KeyboardOwner::chat_typing, told->typing);
    keyboard::tell(owner, &KeyboardOwner::conversation, told->conversation);
}

void reader(engine::ecs::Res<KeyboardOwner> owner, engine::ecs::ResMut<Seen> seen) {
    seen->changed.push_back(owner.is_changed());
}

TEST(KeyboardOwner, ATellWritesOnlyAChangedFact) {
    engine::app::App app;
    app.insert_resource(KeyboardOwner{});
    app.insert_resource(Told{});
    app.insert_resource(Seen{});
    // The chain fixes the order: the reader has to run after the writer to record a change in the
    // same update.
    app.add_systems(engine::app::Update, engine::ecs::chain(engine::ecs::system<&writer>(),
                                                            engine::ecs::system<&reader>()));
    ASSERT_TRUE(app.update());  // the first run sees the inserted resource as new
    // Replaces the whole Told, so a fact left out of the braces goes back to its default.
    const auto step = [&app](Told told) {
        app.world().resource_mut<Told>() = told;
        EXPECT_TRUE(app.update());
        return app.world().resource<Seen>().changed.back();
    };
    // Telling values equal to the stored ones must not mark the resource changed.
    EXPECT_FALSE(step({}));
    EXPECT_TRUE(step({.typing = true}));
    EXPECT_TRUE(app.world().resource<KeyboardOwner>().chat_typing);
    EXPECT_FALSE(step({.typing = true}));
    EXPECT_TRUE(step({.typing = true, .conversation = companion_target}));
    EXPECT_EQ(app.world().resource<KeyboardOwner>().conversation, companion_target);
    EXPECT_FALSE(step({.typing = true, .conversation = companion_target}));
    // Both facts return to their defaults within one update.
    EXPECT_TRUE(step({}));
    EXPECT_EQ(app.world().resource<KeyboardOwner>(), KeyboardOwner{});
}

TEST(KeyboardOwner, ATellWithoutTheResourceTakesNothing) {
    engine::app::App app;
    app.insert_resource(Told{.typing = true});
    app.add_systems(engine::app::Update, engine::ecs::system<&writer>());
    EXPECT_TRUE(app.update());
    // The writer ran, but telling must not create the resource.
    EXPECT_FALSE(app.world().contains_resource<KeyboardOwner>());
}

}  // namespace
}  // namespace kovali
