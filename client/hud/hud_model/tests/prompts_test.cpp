// The prompt chips as pure rules: a hint split into key and label, the hint and talk list, and
// the order in which the surroundings add, replace and cut chips.
#include "kovali/hud/prompts.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hud_model {

// Lets a failed check print a chip readably. It has to stand in the namespace of Prompt, because
// GoogleTest finds the operator through the type's own namespace.
std::ostream& operator<<(std::ostream& os, const Prompt& p) {
    return os << '[' << p.key << "|" << p.label << ']';
}

}  // namespace hud_model

namespace {

using hud_model::Prompt;
using hud_model::Surroundings;
using List = std::vector<Prompt>;

TEST(HudPrompts, AHintGivesAKeyAndACapitalisedLabel) {
    struct Case {
        std::string hint;
        std::optional<Prompt> prompt;
    };
    // In these cases the first word becomes the key if it has at most five characters and no
    // lower-case letter, so digits as in F5 are fine; otherwise the whole hint is the label with
    // an empty key. "ÄÖÜ" is three characters but six bytes in UTF-8, so a limit counted in bytes
    // would refuse it. A hint of spaces alone gives no chip, the same as an empty one.
    const std::vector<Case> cases = {
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"V get in the car", Prompt("V", "Get in the car")},
        {"F5 retry now", Prompt("F5", "Retry now")},
        {"  F5   retry now  ", Prompt("F5", "Retry now")},
        {"go now", Prompt("", "Go now")},
        {"press here", Prompt("", "Press here")},
        {"ABCDEF go", Prompt("", "ABCDEF go")},
        {"ABCDE go", Prompt("ABCDE", "Go")},
        {"Enter", Prompt("", "Enter")},
        // Six characters in five bytes' worth of letters: counted by characters.
        {"ÄÖÜ go", Prompt("ÄÖÜ", "Go")},
        // A lower-case letter outside ASCII keeps the first word in the label.
        {"Xé go", Prompt("", "Xé go")},
        {"ΣΑ go", Prompt("ΣΑ", "Go")},
        {"Σα go", Prompt("", "Σα go")},
        // Only an ASCII first letter is capitalised.
        {"V élan vital", Prompt("V", "élan vital")},
        {"ñu", Prompt("", "ñu")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hud_model::prompt_from_hint(c.hint), c.prompt) << c.hint;
}

// The first flag drops only the talk chip, while either of the last two empties the list, hint
// included. An empty name still offers to talk, without the "to".
TEST(HudPrompts, HintThenTalkUnlessHeld) {
    EXPECT_EQ(hud_model::prompts("V get in the car", false, "Ana", false, false),
              (List{{"V", "Get in the car"}, {"Enter", "Talk to Ana"}}));
    EXPECT_EQ(hud_model::prompts("", false, "", false, false), (List{{"Enter", "Talk"}}));
    EXPECT_EQ(hud_model::prompts("V leave the car", true, "Ana", false, false),
              (List{{"V", "Leave the car"}}));
    EXPECT_TRUE(hud_model::prompts("V get in the car", false, "Ana", true, false).empty());
    EXPECT_TRUE(hud_model::prompts("V get in the car", false, "Ana", false, true).empty());
}

// A player on foot in the world with nothing around.
Surroundings on_foot() {
    // Every other field keeps its default, so those defaults must stand for "nothing there"; the
    // first case below relies on it with an empty list.
    Surroundings around;
    around.local_player = true;
    return around;
}

// Each row names one situation and the exact list of chips, order included. Together they fix the
// rules that interact: which surroundings add a chip, which replace one, and what is dropped once
// three are shown.
TEST(HudPrompts, SurroundingsAddReplaceAndCut) {
    // Declared outside the cases so that it lives until the loop at the end has read them all.
    const std::uint32_t crew[] = {12};
    struct Case {
        std::string name;
        Surroundings around;
        List chips;
    };
    std::vector<Case> cases;
    // Starts each case from a fresh player on foot and applies one change, so no case inherits
    // from another. The parameter is auto because each lambda has its own type.
    auto add = [&](std::string name, auto change, List chips) {
        Surroundings around = on_foot();
        change(around);
        cases.push_back({std::move(name), around, std::move(chips)});
    };
    add("nothing around", [](Surroundings&) {}, {});
    // Missing the local player or being in a game must win over a car in reach; without the car,
    // an empty list would prove nothing.
    add("no local player", [](Surroundings& a) { a.local_player = false, a.car_in_reach = true; },
        {});
    add("in a city game", [](Surroundings& a) { a.in_game = true, a.car_in_reach = true; }, {});
    add("a car and a player",
        [](Surroundings& a) {
            // The talk chip uses the full name, the invitation only its first word.
            a.car_in_reach = true;
            a.nearby = Surroundings::Other{12, "Ana Lopez"};
        },
        {{"V", "Get in the car"}, {"Enter", "Talk to Ana Lopez"}, {"Y", "Ask Ana along"}});
    add("crew by the short name",
        [&](Surroundings& a) {
            // Id 12 is on the crew list, so the Y chip offers the reverse action. Membership goes
            // by id, not by name.
            a.nearby = Surroundings::Other{12, "Ana Lopez"};
            a.crew = crew;
        },
        {{"Enter", "Talk to Ana Lopez"}, {"Y", "Ask Ana to head off"}});
    add("a resident is never crew",
        [](Surroundings& a) {
            // Ids in the residents' range get the talk chip but no Y. The next two cases fix the
            // upper end: 2,999,999 is still a resident, 3,000,000 is not.
            a.nearby = Surroundings::Other{2'950'000, "Rosa"};
        },
        {{"Enter", "Talk to Rosa"}});
    add("the last resident id",
        [](Surroundings& a) {
            a.nearby = Surroundings::Other{2'999'999, "Rosa"};
        },
        {{"Enter", "Talk to Rosa"}});
    add("past the residents",
        [](Surroundings& a) {
            a.nearby = Surroundings::Other{3'000'000, "Rosa"};
        },
        {{"Enter", "Talk to Rosa"}, {"Y", "Ask Rosa along"}});
    add("no crew on a mission stage",
        [](Surroundings& a) {
            // A running mission removes only the Y chip, and the following case shows that a
            // mission in the city brings it back.
            a.nearby = Surroundings::Other{12, "Ana"};
            a.mission_running = true;
        },
        {{"Enter", "Talk to Ana"}});
    add("crew on a mission in the city",
        [](Surroundings& a) {
            a.nearby = Surroundings::Other{12, "Ana"};
            a.mission_running = true;
            a.mission_in_city = true;
        },
        {{"Enter", "Talk to Ana"}, {"Y", "Ask Ana along"}});
    add("driving",
        [](Surroundings& a) {
            // Driving leaves one chip even with a terminal, a hack, a robbery and a ready taxi all
            // on offer.
            a.driving = true;
            a.nearby = Surroundings::Other{12, "Ana"};
            a.terminal = Surroundings::Terminal{"Dock", 0};
            a.hack = "Hack the car to stop it";
            a.rob = "Bo";
            a.air = Surroundings::Air{.ready = true};
        },
        {{"V", "Leave the car"}});
    add("boarding replaces the car's V",
        [](Surroundings& a) {
            // Both actions use V, so the taxi takes the car's place rather than adding a second
            // chip.
            a.car_in_reach = true;
            a.air = Surroundings::Air{.ready = true};
        },
        {{"V", "Board the air taxi"}});
    add("no boarding while the picker is open",
        [](Surroundings& a) {
            // The open picker blocks the boarding chip but also keeps the terminal from being
            // offered, so the car gets V back.
            a.car_in_reach = true;
            a.air = Surroundings::Air{.ready = true, .picker_open = true};
            a.terminal = Surroundings::Terminal{"Dock", 0};
        },
        {{"V", "Get in the car"}});
    add("aboard without skip",
        [](Surroundings& a) {
            // Aboard, nothing on the ground can be used, so every other source is filled in to
            // show that it is ignored. The case after this adds the one chip that is allowed
            // there.
            a.car_in_reach = true;
            a.nearby = Surroundings::Other{12, "Ana"};
            a.air = Surroundings::Air{.aboard = true};
            a.terminal = Surroundings::Terminal{"Dock", 0};
            a.offer = Surroundings::Offer{"Boost", "Run faster", 250};
            a.hack = "Hack the courier drone";
            a.rob = "Bo";
        },
        {});
    add("aboard with skip",
        [](Surroundings& a) { a.air = Surroundings::Air{.aboard = true, .can_skip = true}; },
        {{"V", "Skip to the landing"}});
    add("a resetting site",
        [](Surroundings& a) {
            // The waiting notice has no key, since there is nothing to press yet, and stands
            // before the talk chip. At 0 seconds, in the next case, it becomes a V action.
            a.nearby = Surroundings::Other{12, "Ana"};
            a.terminal = Surroundings::Terminal{"Dock", 12};
        },
        {{"", "Dock is resetting: 12 s"}, {"Enter", "Talk to Ana"}, {"Y", "Ask Ana along"}});
    add("a ready site",
        [](Surroundings& a) {
            a.terminal = Surroundings::Terminal{"Dock", 0};
        },
        {{"V", "Start mission: Dock"}});
    add("near a site's door",
        [](Surroundings& a) {
            // Being near either the door or the terminal is enough; this case and the next have
            // one distance under the limit and the other well over it.
            a.nearest_site = Surroundings::NearestSite{"Dock", 8.9F, 20.0F};
        },
        {{"", "Dock: go to the glowing post at the back of the shop"}});
    add("near a site's terminal",
        [](Surroundings& a) {
            a.nearest_site = Surroundings::NearestSite{"Dock", 20.0F, 8.9F};
        },
        {{"", "Dock: go to the glowing post at the back of the shop"}});
    add("a site 9 m away",
        [](Surroundings& a) {
            // The limit is strict, so exactly 9 m gives no guidance. The offer then appears, which
            // shows that it was the distance that decided.
            a.nearest_site = Surroundings::NearestSite{"Dock", 9.0F, 9.0F};
            a.offer = Surroundings::Offer{"Boost", "Run faster", 250};
        },
        {{"V", "Buy Boost for 250 credits: Run faster"}});
    add("no site guidance while a mission runs",
        [](Surroundings& a) {
            // The site is a metre away, so only the running mission can be the reason for the
            // empty list.
            a.nearest_site = Surroundings::NearestSite{"Dock", 1.0F, 1.0F};
            a.mission_running = true;
        },
        {});
    add("the shop line",
        [](Surroundings& a) {
            a.offer = Surroundings::Offer{"Boost", "Run faster", 250};
        },
        {{"V", "Buy Boost for 250 credits: Run faster"}});
    add("hack replaces the third chip",
        [](Surroundings& a) {
            // Talk and invitation would fill places two and three; the hack takes the third place
            // instead of being cut, and the invitation is lost.
            a.car_in_reach = true;
            a.nearby = Surroundings::Other{12, "Ana"};
            a.hack = "Hack the courier drone";
        },
        {{"V", "Get in the car"}, {"Enter", "Talk to Ana"}, {"X", "Hack the courier drone"}});
    add("rob by the first word",
        [](Surroundings& a) {
            // The two spaces check that the name is split at the first one and leaves no blank
            // behind. The grapple comes last because there is still room.
            a.rob = "Bo  Diaz";
            a.grapple_ready = true;
        },
        {{"V", "Rob Bo"}, {"G", "Grapple"}});
    add("grapple only with room",
        [](Surroundings& a) {
            // Unlike the hack, the grapple never pushes a chip out: with three already there it is
            // left off.
            a.car_in_reach = true;
            a.nearby = Surroundings::Other{12, "Ana"};
            a.grapple_ready = true;
        },
        {{"V", "Get in the car"}, {"Enter", "Talk to Ana"}, {"Y", "Ask Ana along"}});
    add("a freed pointer comes first",
        [](Surroundings& a) {
            // The pointer chip goes in front and the list is cut to three again, so the last one,
            // the invitation, falls away.
            a.car_in_reach = true;
            a.nearby = Surroundings::Other{12, "Ana"};
            a.pointer = Surroundings::Pointer{.freed = true};
        },
        {{"Click", "Back to mouse look"}, {"V", "Get in the car"}, {"Enter", "Talk to Ana"}});
    // The help lasts while the time is strictly below 60 s: 59.9 shows it, 60.0 does not.
    add("the first minute", [](Surroundings& a) { a.seconds_in_world = 59.9; },
        {{"?", "Keys and how to play"}, {"I", "Phone: map, games, air taxi"}});
    add("after the first minute", [](Surroundings& a) { a.seconds_in_world = 60.0; }, {});
    add("the first minute with a captured pointer",
        [](Surroundings& a) {
            // A pointer that is present but not freed counts as captured and adds Esc in front; an
            // absent one, as in the cases before, adds nothing.
            a.seconds_in_world = 10.0;
            a.pointer = Surroundings::Pointer{};
        },
        {{"Esc", "Free the pointer"},
         {"?", "Keys and how to play"},
         {"I", "Phone: map, games, air taxi"}});
    add("the first minute beside two chips",
        [](Surroundings& a) {
            // One place is left, so only the first help chip fits. The offer goes ahead of the car
            // chip and, unlike boarding, does not replace it.
            a.seconds_in_world = 10.0;
            a.car_in_reach = true;
            a.offer = Surroundings::Offer{"Boost", "Run faster", 250};
        },
        {{"V", "Buy Boost for 250 credits: Run faster"},
         {"V", "Get in the car"},
         {"?", "Keys and how to play"}});
    add("the first minute without a local player",
        [](Surroundings& a) {
            // The help does not depend on a local player, and a time of exactly 0 already counts
            // as the first minute.
            a.local_player = false;
            a.seconds_in_world = 0.0;
        },
        {{"?", "Keys and how to play"}, {"I", "Phone: map, games, air taxi"}});
    for (const bool busy : {true, false}) {
        add(busy ? "a conversation hides everything" : "a panel hides everything",
            [busy](Surroundings& a) {
                // Each pass sets just one of the two flags, so each must hide the chips by itself.
                // Everything else is filled in, including the first-minute help and the pointer
                // chip, which other conditions leave standing.
                a.conversation_busy = busy;
                a.panel_open = !busy;
                a.car_in_reach = true;
                a.nearby = Surroundings::Other{12, "Ana"};
                a.air = Surroundings::Air{.aboard = true, .can_skip = true};
                a.hack = "Hack the courier drone";
                a.rob = "Bo";
                a.grapple_ready = true;
                a.pointer = Surroundings::Pointer{.freed = true};
                a.seconds_in_world = 1.0;
            },
            {});
    }
    // EXPECT lets the loop go on after a mismatch, and the name tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(hud_model::interaction_prompts(c.around), c.chips) << c.name;
}

}  // namespace
