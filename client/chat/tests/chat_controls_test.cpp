// The chat's keyboard one frame at a time: opening, typing and sending the line, the voice
// options and their file, the identify answers, the memories pages and the diagnostic clip.
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "kovali/chat/chat_command.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/chat_app.hpp"

namespace {

using chat_test::ChatApp;
using chat_test::KeyCode;
using chat_test::Press;
using chat_test::typing;
namespace network = kovali::network;
using network::Command;

std::vector<Press> line(std::string_view text) {
    std::vector<Press> presses = typing(text);
    return presses;
}

// T (which also types "t"), the letters, Enter: three frames.
void say(ChatApp& app, std::string_view text) {
    app.frame({{KeyCode::KeyT, "t"}});
    app.frame(line(text));
    app.frame({{KeyCode::Enter, "\r"}});
}

// Two voices, with a as the server's own choice. The options start with an empty voice, and the F4
// case expects the step from there to land on b.
kovali::chat_state::ServerSettings server(bool stt, bool tts) {
    return {{{"a", "Alto"}, {"b", "Bass"}}, "a", stt, tts};
}

// An empty log gives an empty string, so a missing notice fails the comparison instead of reading
// back() of an empty list.
std::string last_notice(ChatApp& app) {
    const auto& lines = app.chat().log.lines();
    return lines.empty() ? std::string() : lines.back().text;
}

TEST(ChatInput, TypedLineIsSentToThePlayerInFront) {
    ChatApp app;
    app.player(ChatApp::kLocal, {0, 0, 0});
    app.player(7, {0, 0, -3});    // 3 m in front
    app.player(8, {0, 0, 2.5f});  // nearer, but behind
    // The camera stands at z 4 and looks towards negative z. Player 7 at z -3 is therefore ahead
    // of the local player, while player 8 at z 2.5 is behind, between the local player and the
    // camera.
    app.camera({0, 2, 4}, {0, 2, 0});
    app.chat().server = server(false, true);
    app.chat().options.speak = true;

    app.frame({{KeyCode::KeyT, "t"}});
    EXPECT_TRUE(app.chat().draft.open);
    EXPECT_EQ(app.chat().draft.text, "") << "the opening key's text stays out of the draft";
    EXPECT_TRUE(app.world().resource<kovali::KeyboardOwner>().chat_typing);
    app.frame(line("hi"));
    // The draft goes from "hi" to "h" and, with the next frame, back to "hi"; the line sent below
    // is the edited one.
    app.frame({{KeyCode::Backspace}});
    app.frame({{KeyCode::KeyI, "i"}});
    EXPECT_EQ(app.chat().draft.text, "hi");
    app.frame({{KeyCode::Enter, "\r"}});

    const auto says = app.net().take_sent<Command::Say>();
    ASSERT_EQ(says.size(), 1u);
    EXPECT_EQ(says[0].line, "hi");
    EXPECT_EQ(says[0].target_id, 7u);
    // Flag 1 marks a line to be spoken; it needs both the speak option and the server's tts, which
    // are set above.
    EXPECT_EQ(says[0].flags, 1u);
    // Both numbers in the id may differ from run to run, so the form is checked and not the value.
    EXPECT_TRUE(std::regex_match(says[0].request_id, std::regex("chat-[0-9]+-[0-9]+")))
        << says[0].request_id;
    EXPECT_FALSE(app.chat().draft.open);
    EXPECT_FALSE(app.world().resource<kovali::KeyboardOwner>().chat_typing);
    EXPECT_EQ(app.chat().said, 1u);
}

// Keys typed faster than the frames come: a frame holds many presses, and they count in the
// order they were typed, Enter sending what came before it.
TEST(ChatInput, ManyKeysOfOneFrameCountInTheOrderTyped) {
    // Each inner list of frames is what one frame receives. open_after and draft_after are
    // compared once all the frames have run.
    struct Case {
        const char* name;
        std::vector<std::vector<Press>> frames;
        std::vector<std::string> sent;
        bool open_after;
        std::string draft_after;
    };
    // Joins several press lists into the presses of one frame and keeps their order, which is what
    // the cases depend on.
    const auto keys = [](std::initializer_list<std::vector<Press>> parts) {
        std::vector<Press> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<Press> open{{KeyCode::KeyT, "t"}};
    const std::vector<Press> enter{{KeyCode::Enter, "\r"}};
    const std::vector<Press> back{{KeyCode::Backspace}};
    const std::vector<Press> escape{{KeyCode::Escape}};
    // The backspace case shows why order matters: h, x, Backspace, i gives "hi", while taking the
    // letters first and the Backspace last would give "hx". In the case with text after Enter,
    // "wasd" must stay free of the letter t, because a T press on a closed line opens a new one.
    const Case cases[] = {
        {"the line and Enter in one frame",
         {open, keys({line("testing one two three"), enter})},
         {"testing one two three"},
         false,
         ""},
        {"opened, typed and sent in one frame",
         {keys({open, line("hi walker"), enter})},
         {"hi walker"},
         false,
         ""},
        {"a backspace where it was typed",
         {keys({open, line("hx"), back, line("i"), enter})},
         {"hi"},
         false,
         ""},
        {"what follows Enter is no longer the line",
         {keys({open, line("hi"), enter, line("wasd")})},
         {"hi"},
         false,
         ""},
        {"two lines in one frame",
         {keys({open, line("one"), enter, open, line("two"), enter})},
         {"one", "two"},
         false,
         ""},
        {"Escape drops what came before it only",
         {keys({open, line("gone"), escape, open, line("kept")})},
         {},
         true,
         "kept"},
    };
    for (const Case& c : cases) {
        // A new app for each case, so that no draft or sent line carries over to the next.
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        for (const auto& presses : c.frames)
            app.frame(presses, 0.4);
        std::vector<std::string> sent;
        for (const auto& say : app.net().take_sent<Command::Say>())
            sent.push_back(say.line);
        // The whole list is compared, so a missing line, an extra one or two lines in the wrong
        // order all fail.
        EXPECT_EQ(sent, c.sent) << c.name;
        EXPECT_EQ(app.chat().draft.open, c.open_after) << c.name;
        EXPECT_EQ(app.chat().draft.text, c.draft_after) << c.name;
    }
}

TEST(ChatInput, SpokenFlagNeedsTheOptionAndTheServer) {
    struct Case {
        bool speak, tts;
        std::uint32_t flags;
    };
    // Of these combinations only speak and tts together give flags 1. The option without the
    // server, or the server without the option, still sends the line, but with flags 0.
    for (const Case c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        app.chat().options.speak = c.speak;
        app.chat().server = server(false, c.tts);
        say(app, "hello");
        const auto says = app.net().take_sent<Command::Say>();
        // Stops the test here when nothing was sent, since the next lines read says[0].
        ASSERT_EQ(says.size(), 1u);
        EXPECT_EQ(says[0].flags, c.flags) << c.speak << c.tts;
        EXPECT_EQ(says[0].target_id, 0u) << "nobody within 5 m";
    }
}

TEST(ChatInput, FullQueueEmptyLineAndEscape) {
    ChatApp app;
    app.player(ChatApp::kLocal, {0, 0, 0});
    // From here the network turns commands away. The line must then be reported as not sent and
    // must not count in said.
    app.net().refuse(true);
    say(app, "hello");
    EXPECT_EQ(last_notice(app), "The network is busy; that message was not sent");
    EXPECT_EQ(app.chat().said, 0u);
    app.net().refuse(false);

    // Counted after the busy notice, so the comparison below shows whether the blank line added
    // anything to the log.
    const std::size_t lines = app.chat().log.lines().size();
    // Neither an Enter without text nor a line of a single space may send or log anything, and the
    // last Enter must leave the line closed.
    app.frame({{KeyCode::Enter, "\r"}});
    app.frame({{KeyCode::Space, " "}});
    app.frame({{KeyCode::Enter, "\r"}});
    EXPECT_FALSE(app.chat().draft.open);
    EXPECT_TRUE(app.net().take_sent<Command::Say>().empty());
    EXPECT_EQ(app.chat().log.lines().size(), lines);

    // Escape closes the line first, the memories panel with the second press.
    app.chat().memories_panel = kovali::chat::MemoriesPage{{}, 0};
    app.frame({{KeyCode::KeyT, "t"}});
    app.frame(line("draft"));
    app.frame({{KeyCode::Escape}});
    EXPECT_FALSE(app.chat().draft.open);
    EXPECT_EQ(app.chat().draft.text, "");
    EXPECT_TRUE(app.chat().memories_panel);
    app.frame({{KeyCode::Escape}});
    EXPECT_FALSE(app.chat().memories_panel);
}

TEST(ChatInput, CommandsGoAsSocialRequests) {
    ChatApp app;
    app.player(ChatApp::kLocal, {0, 0, 0});
    say(app, "/memories");
    const auto socials = app.net().take_sent<Command::Social>();
    ASSERT_EQ(socials.size(), 1u);
    // The request is compared as text, so the order of the JSON keys and the lack of spaces are
    // part of what is fixed here.
    EXPECT_EQ(socials[0].text, R"({"action":"memories"})");
    EXPECT_TRUE(socials[0].request_id.starts_with("social-"));

    // Unlike /memories, this one travels as a command type of its own and not as a Social request.
    say(app, "/unstuck");
    EXPECT_EQ(app.net().take_sent<Command::Unstuck>().size(), 1u);

    // No command has this name, so the player gets the help text as a notice.
    say(app, "/dance");
    EXPECT_EQ(last_notice(app), kovali::chat_state::kCommandHelp);
}

TEST(ChatInput, UnfocusedWindowOrOpenMapDropsTheDraft) {
    // Two ways to lose the keyboard: with map false the window loses focus, with map true the map
    // is opened.
    for (const bool map : {false, true}) {
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        app.frame({{KeyCode::KeyT, "t"}});
        app.frame(line("abc"));
        if (map)
            app.world().resource_mut<kovali::KeyboardOwner>().map = true;
        else
            app.set_focused(false);
        // The letter arrives in the same frame as the loss of the keyboard. It must neither join
        // the draft nor keep it open: "abc" goes as a whole.
        app.frame(line("d"));
        EXPECT_FALSE(app.chat().draft.open) << map;
        EXPECT_EQ(app.chat().draft.text, "") << map;
        // No reopening while inhibited.
        app.frame({{KeyCode::KeyT, "t"}});
        EXPECT_FALSE(app.chat().draft.open) << map;
    }
}

TEST(ChatInput, TypingSignalIsSentWhileTheLineIsOpen) {
    ChatApp app;
    app.player(ChatApp::kLocal, {0, 0, 0});
    app.frame({{KeyCode::KeyT, "t"}});
    app.frame(line("a"));
    auto typings = app.net().take_sent<Command::Typing>();
    // How many signals go out is left open; there must be at least one, and the first must say
    // that the player is typing.
    ASSERT_FALSE(typings.empty());
    EXPECT_TRUE(typings.front().typing);
    app.frame({{KeyCode::Enter, "\r"}});
    app.frame();
}

// stt and tts are what the server offers in the case, and file is the exact text expected on disk.
struct OptionCase {
    std::string name;
    bool stt, tts;
    KeyCode key;
    // empty: the notice is not compared, as for F4
    std::string notice;
    std::string file;  // empty: no file written
};

TEST(ChatOptions, FunctionKeysToggleAndSave) {
    // The expected files also show the starting options: mic and speak off, hear on, no voice
    // chosen. Each case changes one of them, so F1 with stt turns mic to true and leaves the other
    // three as they were.
    const std::vector<OptionCase> cases = {
        {"F1 without stt", false, false, KeyCode::F1, "Voice input is not available on this server",
         ""},
        {"F1 with stt", true, false, KeyCode::F1, "Microphone on: hold C to talk",
         R"({"mic":true,"speak":false,"hear":true,"voice":""})"},
        {"F2 without tts", false, false, KeyCode::F2,
         "Spoken messages are not available on this server", ""},
        {"F2 with tts", false, true, KeyCode::F2,
         "Your messages are now spoken in your character voice",
         R"({"mic":false,"speak":true,"hear":true,"voice":""})"},
        {"F3", false, false, KeyCode::F3, "Voices off: chat is text only",
         R"({"mic":false,"speak":false,"hear":false,"voice":""})"},
        {"F4", false, false, KeyCode::F4, "",
         R"({"mic":false,"speak":false,"hear":true,"voice":"b"})"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case; a file left by an earlier case would break the check
        // that none was written.
        ScratchFolder folder;
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        const auto path = folder.path() / "chat-preferences.json";
        app.chat().prefs_path = path;
        app.chat().server = server(c.stt, c.tts);
        // A single frame has to take the key, change the option and write the file.
        app.frame({{c.key}});
        if (!c.notice.empty()) {
            EXPECT_EQ(last_notice(app), c.notice);
        }
        if (c.file.empty()) {
            // An option the server cannot serve is refused before anything is saved, so not even a
            // file with unchanged values may appear.
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        std::ifstream in(path);
        // Reads the file byte for byte; a newline at its end would already fail the comparison.
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, c.file);
    }
}

TEST(ChatOptions, HearOffStopsEveryDownloadAndTellsTheServer) {
    ChatApp app;
    app.player(ChatApp::kLocal, {0, 0, 0});
    // Gives speaker 5 an utterance with one chunk, so that turning hear off has something to throw
    // away.
    app.chat().voices.chunk(5, "u1", 0, 0, "/public/audio/a.wav");
    app.frame({{KeyCode::F3}});
    EXPECT_TRUE(app.chat().voices.utterances().empty());
    const auto sent = app.net().take_sent();
    // A StopVoices without a stream means all speakers, while one with a stream names a single
    // speaker and would not be enough here.
    bool stopped_all = false;
    std::string prefs;
    // Both kinds of command are picked from one list, taken from the queue in one go. If several
    // Social requests were sent, prefs would hold the last.
    for (const Command& command : sent) {
        if (const auto* stop = std::get_if<Command::StopVoices>(&command.kind))
            stopped_all = stopped_all || !stop->stream;
        if (const auto* social = std::get_if<Command::Social>(&command.kind))
            prefs = social->text;
    }
    EXPECT_TRUE(stopped_all);
    EXPECT_EQ(prefs, R"({"action":"prefs","hear":false})");
    EXPECT_TRUE(app.chat().prefs_sent);
}

TEST(ChatOptions, FunctionKeysWorkWithTheMapOpenNotWithAResidentSelected) {
    {
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        // An open map closes the chat line, as the draft test above shows, but it must not block
        // the function keys.
        app.world().resource_mut<kovali::KeyboardOwner>().map = true;
        app.frame({{KeyCode::F3}});
        EXPECT_FALSE(app.chat().options.hear);
    }
    {
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        kovali::KeyboardOwner& owner = app.world().resource_mut<kovali::KeyboardOwner>();
        // With a resident selected and the companion view open, F3 must leave hear at its starting
        // value, true. The block above turned it off with the same key, so the difference comes
        // from these two fields.
        owner.conversation = kovali::companion_target;
        owner.companion_open = true;
        app.frame({{KeyCode::F3}});
        EXPECT_TRUE(app.chat().options.hear);
    }
}

TEST(ChatIdentify, DigitsAnswerUnlessARoundIsActive) {
    // Phase 0 is the case without an active round, phase 4 the one with a round going on.
    for (const std::uint8_t phase : {std::uint8_t{0}, std::uint8_t{4}}) {
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        app.arcade().round.phase = phase;
        // Ana is the name shown, 15.0 the time at which the prompt lapses, and 9 the subject that
        // has to come back in the answer.
        app.chat().identify = kovali::chat::PendingIdentify{"Ana", 15.0, 9};
        app.frame({{KeyCode::Digit2, "2"}});
        const auto socials = app.net().take_sent<Command::Social>();
        if (phase == 0) {
            ASSERT_EQ(socials.size(), 1u);
            EXPECT_EQ(socials[0].text, R"({"action":"identify","guess":"resident","subject":9})");
            EXPECT_FALSE(app.chat().identify);
        } else {
            // During a round the digit must not be taken as an answer, and the prompt stays for
            // later.
            EXPECT_TRUE(socials.empty());
            EXPECT_TRUE(app.chat().identify);
            // One frame of 15 seconds takes the clock to the prompt's deadline.
            app.frame({}, 15.0);
            EXPECT_FALSE(app.chat().identify) << "the prompt still lapses";
        }
    }
}

TEST(ChatMemories, PagesWrap) {
    struct Case {
        std::size_t entries;
        KeyCode key;
        std::size_t page;
    };
    // A page holds three entries. Three entries make one page, so PageDown from page 0 returns to
    // 0. Four make two pages: PageDown goes to 1, and PageUp from 0 wraps round to the last, also
    // 1. With no entries the page stays 0.
    for (const Case c : {Case{3, KeyCode::PageDown, 0}, Case{4, KeyCode::PageUp, 1},
                         Case{4, KeyCode::PageDown, 1}, Case{0, KeyCode::PageDown, 0}}) {
        ChatApp app;
        app.player(ChatApp::kLocal, {0, 0, 0});
        kovali::chat::MemoriesPage page;
        page.entries.resize(c.entries);
        app.chat().memories_panel = page;
        app.frame({{c.key}});
        EXPECT_EQ(app.chat().memories_panel->page, c.page) << c.entries;
    }
}

TEST(ChatSmoke, ClipFileIsReadOnlyUpToItsLimit) {
    ScratchFolder folder;
    // The list does not say which sizes pass: kSmokeClipLimit decides that below, so a changed
    // limit moves the split without failing here.
    for (const std::size_t size : {std::size_t{44}, std::size_t{480'044}, std::size_t{480'045}}) {
        const auto path = folder.path() / ("clip" + std::to_string(size));
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the clip is read.
        std::ofstream(path, std::ios::binary) << std::string(size, '\0');
        const auto read = kovali::chat::read_smoke_clip(path);
        if (size <= kovali::chat::kSmokeClipLimit) {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->size(), size);
        } else {
            EXPECT_FALSE(read);
        }
    }
    // A file that cannot be opened gives an empty result, the same as one that is too long.
    EXPECT_FALSE(kovali::chat::read_smoke_clip(folder.path() / "missing"));
    // A device that never ends is cut off after the limit, not read into memory whole.
    EXPECT_FALSE(kovali::chat::read_smoke_clip("/dev/zero"));
}

TEST(ChatConnection, LostConnectionClosesTheLine) {
    ChatApp app;
    app.player(ChatApp::kLocal, {0, 0, 0});
    app.frame({{KeyCode::KeyT, "t"}});
    app.frame(line("abc"));
    // Only the state flag changes and no Disconnected event is sent, so the frame has to notice
    // the loss from the flag alone.
    app.state().connected = false;
    app.frame();
    EXPECT_FALSE(app.chat().draft.open);
    EXPECT_EQ(app.chat().draft.text, "");
    // The keyboard must be given back as well; with chat_typing left true, the chat would still be
    // marked as its owner after the line is gone.
    EXPECT_FALSE(app.world().resource<kovali::KeyboardOwner>().chat_typing);
}

}  // namespace
