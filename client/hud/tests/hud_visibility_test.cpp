// The saved choice to show or hide the HUD: what a preference file at start-up gives, what KeyH
// and the phone's tile write, when KeyH is ignored and what the developer status text shows.
#include "kovali/hud/hud_visibility.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/log/capture.hpp>

#include "kovali/kernel/screen_texts.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/hud_app.hpp"

namespace {

using hud_test::Action;
using hud_test::HudApp;
using hud_test::KeyCode;
namespace ui = engine::ui;

// Binary mode keeps the bytes as they are on disk, so the tests can compare the saved text
// exactly. A file that can't be opened reads as an empty string, which then fails the comparison
// instead of throwing.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of this statement, so the bytes are on disk before the
// caller starts an app that reads them. An existing file is replaced.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The radio's preference file names the folder; the HUD's file lies beside it.
void use_folder(HudApp& hud, const std::filesystem::path& folder) {
    // Call this before `start()`, since the saved file is read at start-up. The radio file itself
    // is never created here; its path just supplies the folder.
    hud.world().insert_resource(kovali::RadioConnection{
        "https://city.example", folder / "radio-preferences.json", std::nullopt});
}

// A JSON object holding "shown": false, padded with spaces to `size` bytes.
std::string hidden_of_size(std::size_t size) {
    // The bare object is 15 bytes, so a size of 1024 inserts 1009 spaces after the opening brace
    // and the result stays valid JSON. `size` must be at least 15, or the unsigned subtraction
    // wraps round and `insert` throws.
    std::string text = R"({"shown":false})";
    text.insert(1, size - text.size(), ' ');
    return text;
}

// Each case starts a fresh app on its own folder. The HUD starts hidden just when the file is an
// acceptable object whose "shown" is the boolean false; everything else falls back to shown.
TEST(HudPreference, StartsFromTheSavedFile) {
    struct Case {
        std::string name;
        std::optional<std::string> file;  // none: no file
        bool shown;
    };
    // Among these cases, 1024 bytes is still read and 1025 is not, although both hold the same
    // valid object. The repeated key expects shown, which a rejected file and a last-value-wins
    // reading would both give, so this case doesn't tell the two apart.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, true},
        {"only \"shown\" false", R"({"shown":false})", false},
        {"the written form", R"({"schema_version":1,"shown":false})", false},
        {"another schema version is not compared", R"({"schema_version":7,"shown":false})", false},
        {"\"shown\" true", R"({"shown":true})", true},
        {"\"shown\" a string", R"({"shown":"false"})", true},
        {"\"shown\" a number", R"({"shown":0})", true},
        {"\"shown\" repeated", R"({"shown":false,"shown":true})", true},
        {"no \"shown\"", R"({"schema_version":1})", true},
        {"not an object", R"([false])", true},
        {"not JSON", "shown=false", true},
        {"trailing text", R"({"shown":false} x)", true},
        {"1024 bytes", hidden_of_size(1024), false},
        {"1025 bytes", hidden_of_size(1025), true},
        {"not UTF-8", "{\"shown\":false,\"x\":\"\xff\"}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        // An absent file and an unusable one are separate cases; `nullopt` leaves the folder
        // empty.
        if (c.file)
            write_file(folder.path() / "hud-preferences.json", *c.file);
        HudApp hud;
        use_folder(hud, folder.path());
        hud.start();
        EXPECT_EQ(hud.preference().shown, c.shown);
        // The path is set even when there was no file to read, because a later save needs to know
        // where to write.
        EXPECT_EQ(hud.preference().path, folder.path() / "hud-preferences.json");
    }
}

// No radio connection means no folder and so no path. KeyH must still flip the state, which then
// lasts as long as the app does.
TEST(HudPreference, WithoutTheRadioItIsHeldInMemory) {
    HudApp hud;
    hud.start();
    EXPECT_FALSE(hud.preference().path);
    hud.frame({KeyCode::KeyH});
    EXPECT_FALSE(hud.preference().shown);
}

TEST(HudPreference, TwoPressesOfKeyHLeaveTheFileShown) {
    ScratchFolder folder;
    HudApp hud;
    use_folder(hud, folder.path());
    hud.start();
    const auto file = folder.path() / "hud-preferences.json";
    hud.frame({KeyCode::KeyH});
    EXPECT_FALSE(hud.preference().shown);
    // The comparison is byte for byte, so key order and the lack of spaces are part of what is
    // checked. A change to the written form has to be made here too.
    EXPECT_EQ(read_file(file), R"({"schema_version":1,"shown":false})");
    hud.frame({KeyCode::KeyH});
    EXPECT_TRUE(hud.preference().shown);
    EXPECT_EQ(read_file(file), R"({"schema_version":1,"shown":true})");
    // No temporary sibling is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // A restart reads the choice back.
    hud.frame({KeyCode::KeyH});
    // The third press left the file at false. Restarting on true would prove nothing, as true is
    // also the result without a file. The two apps share nothing here but the folder.
    HudApp restarted;
    use_folder(restarted, folder.path());
    restarted.start();
    EXPECT_FALSE(restarted.preference().shown);
}

// The state in memory changes whether or not the write succeeds, so a disk problem costs the
// player the saved choice but not the key.
TEST(HudPreference, AFailedSaveIsLoggedAndTheNewStateKept) {
    ScratchFolder folder;
    // A file where the folder must be: the save cannot create it.
    write_file(folder.path() / "blocked", "");
    HudApp hud;
    use_folder(hud, folder.path() / "blocked");
    hud.start();
    // The capture is made after start-up, so the warning found below belongs to the key press and
    // not to the first attempt to read the preference.
    engine::log::Capture capture;
    hud.frame({KeyCode::KeyH});
    EXPECT_FALSE(hud.preference().shown);
    EXPECT_TRUE(capture.contains(engine::log::Level::Warn, "hud_visibility",
                                 "HUD preference could not be saved"));
    // A second press flips back from the unsaved state, which shows that the first failure neither
    // undid the change nor blocked later ones.
    hud.frame({KeyCode::KeyH});
    EXPECT_TRUE(hud.preference().shown);
}

TEST(HudPreference, KeyHIsGatedAndTheTileIsNot) {
    // The defaults describe a plain KeyH press that works, so each case names just the condition
    // it changes and, where the press is ignored, `toggles = false`.
    struct Case {
        std::string name;
        bool map_open = false;
        std::optional<std::uint32_t> conversation{};
        bool chat_line = false;
        bool focused = true;
        bool by_tile = false;
        bool toggles = true;
    };
    const std::vector<Case> cases = {
        {.name = "KeyH"},
        {.name = "KeyH with the city map open", .map_open = true, .toggles = false},
        {.name = "KeyH in a conversation", .conversation = 2950010U, .toggles = false},
        {.name = "KeyH with the companion",
         .conversation = kovali::companion_target,
         .toggles = false},
        {.name = "KeyH with the chat line active", .chat_line = true, .toggles = false},
        {.name = "KeyH without a focused window", .focused = false, .toggles = false},
        {.name = "the HIDE HUD tile in a conversation", .conversation = 5U, .by_tile = true},
        {.name = "the HIDE HUD tile with the chat line", .chat_line = true, .by_tile = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudApp hud;
        hud.world().insert_resource(kovali::Navigation{.open = c.map_open, .status = {}});
        hud.world().insert_resource(
            kovali::KeyboardOwner{.conversation = c.conversation, .chat_typing = c.chat_line});
        hud.start();
        hud.set_ready(true);
        hud.set_focused(c.focused);
        // The tile is pressed on the open phone, and its action must also close the phone. KeyH
        // takes the other branch and goes through the gate.
        if (c.by_tile) {
            hud.hud().phone_open = true;
            hud.frame({}, {Action::ToggleHud});
            EXPECT_FALSE(hud.hud().phone_open);
        } else {
            hud.frame({KeyCode::KeyH});
        }
        // The HUD starts shown because no folder was given, so a working toggle ends at false and
        // an ignored one stays true.
        EXPECT_EQ(hud.preference().shown, !c.toggles);
    }
}

TEST(HudPreference, StatusTextShowsWithItsLineAndTheHud) {
    struct Case {
        bool line;
        bool shown;
        ui::Visibility expected;
    };
    // All four combinations of the two flags: the text is visible when both are set, so neither
    // can override the other.
    for (const Case& c : std::vector<Case>{{false, true, ui::Visibility::hidden},
                                           {false, false, ui::Visibility::hidden},
                                           {true, true, ui::Visibility::visible},
                                           {true, false, ui::Visibility::hidden}}) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " shown " << c.shown);
        HudApp hud;
        const auto text = hud.world().spawn(ui::Node{}, ui::UiVisibility{}, kovali::Hud{});
        hud.start();
        hud.hud().status_line = c.line;
        // Set after `start()`, which establishes the preference itself. Writing the field directly
        // tests the display rule without going through the key or a file.
        hud.preference().shown = c.shown;
        hud.frame();
        EXPECT_EQ(hud.world().get<ui::UiVisibility>(text)->value, c.expected);
    }
}

}  // namespace
