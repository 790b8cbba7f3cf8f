// The companion frame by frame through the talk panel's plugin: its profile documents, status
// texts and reply count, the widget's keys against the talk panel's and the chat's, the HUD's
// open request, the panel's buttons, the profile request, the greeting and the remarks on
// regions the player walks into.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <engine/app/app.hpp>

#include "kovali/companion/muse_systems.hpp"
#include "kovali/companion/npc_plugin.hpp"
#include "kovali/network/bridge_double.hpp"
#include "support/key_presses.hpp"
#include "support/printed.hpp"
#include "support/talk_app.hpp"

namespace {

namespace ecs = engine::ecs;
namespace network = kovali::network;
using engine::input::KeyCode;
using kovali::muse::Control;
using network::Command;

constexpr std::uint32_t kLocal = 1;
constexpr std::uint32_t kYuvo = kovali::companion_target;

using key_presses::Press;

// Builds a profile document as the "muse_profile" stage carries it. extra is pasted in before the
// closing brace, so it must bring its own leading comma: revision 3, name "Yuva" and extra
// ,"face":0 give {"name":"Yuva","revision":3,"face":0}. Nothing is escaped, so a quote in the name
// would break the JSON.
std::string profile_json(std::uint64_t revision, std::string_view name = "Rozo",
                         std::string_view extra = "") {
    return fmt::format(R"({{"name":"{}","revision":{}{}}})", name, revision, extra);
}

// Runs the real plugin against a bridge double. Tests queue events or change resources, call
// frame() to let the systems act, then look at the state and at what was sent. The first update
// happens in the constructor, so a new instance has already asked for its profile.
class CompanionApp {
  public:
    // make() yields a connected pair: the bridge moves into the app, and the double stays here to
    // show what was sent.
    CompanionApp() : CompanionApp(network::BridgeDouble::make()) {}

    void frame(const std::vector<Press>& presses = {}, double seconds = 1.0 / 60.0) {
        key_presses::frame<kovali::npc::Keyboard>(app_, window_, presses, seconds);
    }
    // Presses a widget button for one frame, with the given keys.
    void click(Control control, const std::vector<Press>& presses = {}) {
        // Buttons are looked up by the numeric value of the control, which works because the
        // constructor spawns them in that order.
        const ecs::Entity node = buttons_.at(static_cast<std::size_t>(control));
        *world().get_mut<engine::ui::Interaction>(node) = engine::ui::Interaction::pressed;
        // The button is released again after this one frame; left pressed, it could act in the
        // following frames as well.
        frame(presses);
        *world().get_mut<engine::ui::Interaction>(node) = engine::ui::Interaction::none;
    }
    // Only queues the event; nothing reacts until the next frame(). By default it is addressed to
    // the local player and comes from the companion, so a test names those arguments just to get
    // them wrong.
    void speech(std::string stage, std::string text, std::string utterance = "",
                std::uint32_t player = kLocal, std::uint32_t entity = kYuvo) {
        protocol::NpcSpeechEvent e;
        e.entity_id = entity;
        e.player_id = player;
        e.stage = std::move(stage);
        e.text = std::move(text);
        e.utterance_id = std::move(utterance);
        event(kovali::NpcEvent::NpcSpeech{e});
    }
    void event(kovali::NpcEvent::Kind kind) {
        world().resource_mut<ecs::Messages<kovali::NpcEvent>>().write({std::move(kind)});
    }
    // The companion chat as the controls leave it once opened.
    void open_chat() {
        // Sets the state directly instead of pressing B, so no StopSpeech is sent, no history is
        // replayed and just_opened stays as it was.
        muse().open = true;
        conv().target = kYuvo;
        conv().name = muse().profile.name;
    }
    void place_player(float x, float z) {
        *world().get_mut<engine::transform::Transform>(player_) =
            engine::transform::Transform::from_xyz(x, 0.0f, z);
    }
    // The companion requests sent since the last look, as compact JSON.
    std::vector<std::string> sent() {
        // Taking empties the double's list, so a second call without a frame in between returns
        // nothing. Tests also call this to discard the profile request made at start-up.
        std::vector<std::string> out;
        for (const auto& muse : net_.take_sent<Command::Muse>())
            out.push_back(muse.value.dump());
        return out;
    }
    // Drains the same list as sent(), but keeps the request ids. Use one or the other for a given
    // frame.
    std::vector<Command::Muse> sent_commands() { return net_.take_sent<Command::Muse>(); }

    kovali::NpcUi& npc() { return world().resource_mut<kovali::NpcUi>(); }
    kovali::dialogue::Conversation& conv() { return npc().conversation; }
    kovali::Muse& muse() { return world().resource_mut<kovali::Muse>(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    const network::BridgeDouble& net() const { return net_; }
    ecs::World& world() { return app_.world(); }
    void set_focused(bool focused) {
        world().get_mut<engine::window::Window>(window_)->focused = focused;
    }

  private:
    explicit CompanionApp(std::pair<network::Bridge, network::BridgeDouble> made)
        : net_(made.second) {
        // Comes first because it prepares the app and the window that everything below relies on.
        window_ = talk_app::start<kovali::npc::Keyboard>(app_, kLocal, std::move(made.first));
        // Two regions side by side along x: "docks" below 100 m, "hill" from there.
        auto atlas = std::make_shared<kovali::world_contract::regions::WorldAtlas>();
        // With these bounds the tests use x = 50 for a spot in "docks" and x = 150 for one in
        // "hill", both at z = 50.
        atlas->regions.push_back({"docks", "Docks", "", "", {0, 0}, {100, 100}});
        atlas->regions.push_back({"hill", "Hill", "", "", {100, 0}, {200, 100}});
        city_stream::CityStream city;
        city.atlas = std::move(atlas);
        app_.insert_resource(std::move(city));
        // Starts inside "docks", so moving to x = 150 is a change of region.
        player_ = app_.world().spawn(kovali::Player{"Player", {}, "Idle", kLocal},
                                     engine::transform::Transform::from_xyz(50, 0, 50));
        // Relies on Mute being the last control and on the values running from 0 without gaps; a
        // control added after Mute would get no button here.
        for (std::uint8_t c = 0; c <= static_cast<std::uint8_t>(Control::Mute); ++c)
            buttons_.push_back(
                app_.world().spawn(static_cast<Control>(c), engine::ui::Interaction::none));
        app_.add_plugins(kovali::NpcPlugin{});
        // The talk panel, which the game spawns in its start-up chain.
        app_.add_systems(engine::app::Startup, engine::ecs::system<&kovali::npc::setup>());
        // Runs the start-up systems, which spawn the panel, and the first regular frame.
        EXPECT_TRUE(app_.update());
    }

    engine::app::App app_;
    network::BridgeDouble net_;
    ecs::Entity window_;
    ecs::Entity player_;
    std::vector<ecs::Entity> buttons_;
};

using output_capture::Printed;

// --- Profiles, status texts and replies ------------------------------------------------------

TEST(CompanionEvents, ProfilesApplyInRevisionOrderUntilADisconnect) {
    // first and second are the revisions of two profiles sent one after the other, and kept is the
    // revision that must remain.
    struct Case {
        const char* name;
        std::uint64_t first, second;
        bool disconnect_between;
        std::uint64_t kept;
    };
    // Revision 4 after 5 is stale, and 5 after 5 is taken. After a disconnect the count starts
    // afresh, so 1 replaces 9.
    for (const Case& c :
         {Case{"older ignored", 5, 4, false, 5}, Case{"equal replaces", 5, 5, false, 5},
          Case{"after a disconnect", 9, 1, true, 1}}) {
        SCOPED_TRACE(c.name);
        CompanionApp t;
        t.speech("muse_profile", profile_json(c.first, "First"));
        t.frame();
        EXPECT_TRUE(t.muse().has_profile);
        EXPECT_EQ(t.muse().status, "Ready");
        // Losing the connection clears has_profile, which is what lets a lower revision in
        // afterwards, but the old profile's contents remain for display.
        if (c.disconnect_between) {
            t.event(kovali::NpcEvent::Disconnected{});
            t.frame();
            EXPECT_FALSE(t.muse().has_profile);
            EXPECT_EQ(t.muse().status, "Disconnected");
            EXPECT_EQ(t.muse().profile.name, "First") << "the profile is kept";
        }
        t.speech("muse_profile", profile_json(c.second, "Second"));
        t.frame();
        EXPECT_EQ(t.muse().profile.revision, c.kept);
        // Both profiles differ in name as well as revision, since in the equal case the revision
        // alone could not show which of them was kept.
        EXPECT_EQ(t.muse().profile.name,
                  c.second >= c.first || c.disconnect_between ? "Second" : "First");
        EXPECT_TRUE(t.muse().has_profile);
    }
}

// The last two documents are well formed and would be accepted if addressed properly, so only the
// player or the speaker can be the ground for ignoring them.
TEST(CompanionEvents, UnusableOrMisaddressedProfilesChangeNothing) {
    CompanionApp t;
    t.speech("muse_profile", profile_json(3, std::string(33, 'x')));  // name too long
    t.speech("muse_profile", "not json");
    t.speech("muse_profile", profile_json(4, "Other"), "", 2);          // another player's
    t.speech("muse_profile", profile_json(4, "Other"), "", kLocal, 7);  // another speaker's
    // All four events are handled in this one frame; had any been accepted, has_profile would be
    // set.
    t.frame();
    EXPECT_FALSE(t.muse().has_profile);
    EXPECT_EQ(t.muse().status, "Connecting...");
    // This is the name the companion has before any profile arrives.
    EXPECT_EQ(t.muse().profile.name, "Rozo");
}

// The third history entry has no content and must be left out, so three entries make two lines.
TEST(CompanionEvents, AProfileAnswersATypedCommandWithTheReplayedHistory) {
    const std::string history =
        R"(,"history":[{"role":"user","content":"I like tea"},{"role":"assistant","content":"Noted!"},)"
        R"({"role":"user"}])";
    CompanionApp t;
    t.open_chat();
    // The typed command stands in the transcript until the answer comes; the replayed history then
    // takes its place instead of being added below it.
    t.conv().lines = {"You: /remember I like tea"};
    t.conv().status = "Updating Yuvo...";
    t.speech("muse_profile", profile_json(2, "Yuvi", history));
    t.frame();
    EXPECT_EQ(t.conv().name, "Yuvi");
    EXPECT_EQ(t.conv().lines, (std::deque<std::string>{"You: I like tea", "Yuvi: Noted!"}));
    EXPECT_EQ(t.conv().status, "Ready to talk");

    // At any other time the lines stay.
    t.conv().status = "Thinking...";
    t.speech("muse_profile", profile_json(3, "Yuva", history));
    t.frame();
    EXPECT_EQ(t.conv().name, "Yuva");
    EXPECT_EQ(t.conv().lines.size(), 2U);
    // The old name in this line is the proof: a transcript rebuilt from the new profile would read
    // "Yuva: Noted!".
    EXPECT_EQ(t.conv().lines.back(), "Yuvi: Noted!");
    EXPECT_EQ(t.conv().status, "Thinking...");
}

// The companion's own status follows every text here, while the panel's status belongs to whoever
// is being talked to.
TEST(CompanionEvents, StatusTextsReachTheTalkPanelOnlyInTheCompanionChat) {
    CompanionApp t;
    t.speech("muse_status", "Thinking about Docks");
    t.frame();
    EXPECT_EQ(t.muse().status, "Thinking about Docks");
    // No chat is open yet, so the panel's status stays empty.
    EXPECT_EQ(t.conv().status, "");

    t.open_chat();
    // An "error" stage takes the same route as "muse_status" and reaches both places once the chat
    // is open.
    t.speech("error", "Companion unavailable");
    t.frame();
    EXPECT_EQ(t.muse().status, "Companion unavailable");
    EXPECT_EQ(t.conv().status, "Companion unavailable");
}

// Of the three events one counts: the second answers another request, and the third is a partial
// text, not the finished reply.
TEST(CompanionEvents, TextRepliesToTheFollowedRequestAreCounted) {
    CompanionApp t;
    t.open_chat();
    // Stands in for a request sent earlier; replies are matched against this id.
    t.conv().utterance = "client-1-1";
    // Must exist before the frame runs, or the line printed during it would not be captured.
    Printed printed;
    t.speech("text", "Hi", "client-1-1");
    t.speech("text", "Hi", "client-1-0");
    t.speech("text_delta", "Hi", "client-1-1");
    t.frame();
    EXPECT_EQ(t.muse().matched_replies, 1U);
    const std::string out = printed.take();
    EXPECT_NE(out.find("MUSE_TEXT request=client-1-1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("client-1-0"), std::string::npos) << out;
}

TEST(CompanionEvents, ADisconnectClosesThePanelAndTheProfileIsAskedForAgain) {
    CompanionApp t;
    // This request was made by the update in the constructor, before the test ran a frame of its
    // own.
    EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"action":"profile"})"}));
    EXPECT_EQ(t.muse().profile_for, kLocal);
    t.frame();
    EXPECT_TRUE(t.sent().empty()) << "asked once per player";
    t.open_chat();
    t.event(kovali::NpcEvent::Disconnected{});
    // Cleared together with the disconnect so that the renewed request is held back; otherwise it
    // could go out in the same frame and the two steps could not be told apart.
    t.state().world_ready = false;
    t.frame();
    EXPECT_FALSE(t.muse().open);
    // Emptying this is what makes the next request due, since it names the player already asked
    // for.
    EXPECT_FALSE(t.muse().profile_for);
    EXPECT_TRUE(t.sent().empty()) << "not before the world is there again";
    t.state().world_ready = true;
    t.frame();
    EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"action":"profile"})"}));
}

// A profile request the full queue refused is made again on the next frame.
TEST(CompanionControls, ARefusedProfileRequestIsRepeated) {
    CompanionApp t;
    (void)t.sent();
    // The disconnect makes a new request due, and the refusal below catches it in the same frame.
    t.event(kovali::NpcEvent::Disconnected{});
    t.net().refuse(true);
    t.frame();
    EXPECT_FALSE(t.muse().profile_for);
    // Shows that a request was really attempted; without an attempt the status would read
    // "Disconnected".
    EXPECT_EQ(t.muse().status, "Network busy; try again");
    t.net().refuse(false);
    t.frame();
    EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"action":"profile"})"}));
    EXPECT_EQ(t.muse().profile_for, kLocal);
}

// --- Keys ------------------------------------------------------------------------------------

TEST(CompanionControls, KeysByFocusWorldPanelAndChatTyping) {
    // The flags before key set up the frame: window focus, world loaded, chat open, the other chat
    // typing, widget hidden. The want_ fields describe the state after that single key press.
    struct Case {
        const char* name;
        bool focused, ready, open, typing, hidden;
        Press key;
        bool want_open;
        bool want_target;
        std::string want_input;
        bool want_muted = false;
        bool want_hidden = false;
    };
    // Letter keys carry text, so they can end up in the input line; the function keys and Escape
    // carry none.
    const Press b{KeyCode::KeyB, "b"};
    const Press m{KeyCode::KeyM, "m"};
    const Press f8{KeyCode::F8};
    const Press f9{KeyCode::F9};
    const Press esc{KeyCode::Escape};
    // Read in pairs, the rows show the rule: B and M are commands outside the chat and letters
    // inside it, and B gives way to the other chat's typing while F8 does not. Neither opens the
    // chat before the world is ready.
    const Case cases[] = {
        {"B opens", true, true, false, false, false, b, true, true, ""},
        {"B in the open chat is a letter", true, true, true, false, false, b, true, true, "b"},
        {"B while the chat types", true, true, false, true, false, b, false, false, ""},
        {"F8 while the chat types", true, true, false, true, false, f8, true, true, ""},
        {"F8 closes", true, true, true, false, false, f8, false, false, ""},
        {"B without focus", false, true, false, false, false, b, false, false, ""},
        {"B before the world", true, false, false, false, false, b, false, false, ""},
        {"F8 before the world", true, false, false, false, false, f8, false, false, ""},
        {"M in the open chat is a letter", true, true, true, false, false, m, true, true, "m"},
        {"M outside mutes", true, true, false, false, false, m, false, false, "", true},
        {"Escape closes", true, true, true, false, false, esc, false, false, ""},
        {"F9 hides", true, true, true, false, false, f9, false, false, "", false, true},
        {"F9 shows again", true, true, false, false, true, f9, false, false, "", false, false},
        {"B opens hidden", true, true, false, false, true, b, true, true, "", false, false},
        {"F9 before the world", true, false, false, false, false, f9, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompanionApp t;
        if (c.open)
            t.open_chat();
        t.muse().hidden = c.hidden;
        t.set_focused(c.focused);
        t.state().world_ready = c.ready;
        // Set by hand, as the chat that would report it is represented here by this flag alone.
        t.world().resource_mut<kovali::KeyboardOwner>().chat_typing = c.typing;
        (void)t.net().take_sent();
        t.frame({c.key});
        EXPECT_EQ(t.muse().open, c.want_open);
        EXPECT_EQ(t.conv().target.has_value(), c.want_target);
        EXPECT_EQ(t.conv().input, c.want_input);
        EXPECT_EQ(t.conv().muted, c.want_muted);
        EXPECT_EQ(t.muse().hidden, c.want_hidden);
        // Limited to rows in which this key opened the chat; open_chat() does not set just_opened
        // or the opening status.
        if (c.want_open && !c.open) {
            EXPECT_TRUE(t.muse().just_opened);
            EXPECT_EQ(t.conv().status, kovali::muse::kOpenedStatus);
            EXPECT_EQ(t.conv().name, "Rozo");
        }
    }
}

TEST(CompanionControls, OpeningStopsSpeechAndReplaysTheHistory) {
    CompanionApp t;
    std::string history = R"(,"history":[)";
    for (int i = 0; i < 12; ++i)
        history += fmt::format(R"({}{{"role":"{}","content":"line {}"}})", i == 0 ? "" : ",",
                               i % 2 == 0 ? "user" : "assistant", i);
    t.speech("muse_profile", profile_json(1, "Yuvo", history + "]"));
    t.frame();
    (void)t.net().take_sent();
    // Pressed with its text, so the test would notice if the opening key also reached the input
    // line.
    t.frame({{KeyCode::KeyB, "b"}});
    EXPECT_EQ(t.net().take_sent<Command::StopSpeech>().size(), 1U);
    ASSERT_EQ(t.conv().lines.size(), 8U) << "the last eight of twelve";
    EXPECT_EQ(t.conv().lines.front(), "You: line 4");
    EXPECT_EQ(t.conv().lines.back(), "Yuvo: line 11");
    EXPECT_EQ(t.conv().input, "") << "the opening key is not typed";
    // just_opened lasts for one frame; if it stayed set, the panel would go on ignoring the
    // keyboard.
    t.frame();
    EXPECT_FALSE(t.muse().just_opened);
}

// The key and the click fall into the same frame. Counted separately they would open and close the
// chat again, and the first check would fail.
TEST(CompanionControls, BAndAClickOnChatToggleOnce) {
    CompanionApp t;
    t.click(Control::Chat, {{KeyCode::KeyB, "b"}});
    EXPECT_TRUE(t.muse().open);
    t.click(Control::Chat);
    EXPECT_FALSE(t.muse().open);
    EXPECT_FALSE(t.conv().target);
}

TEST(CompanionControls, TheHudRequestWaitsForTheWorldAndNeverCloses) {
    CompanionApp t;
    // The request must survive a frame in which it cannot be met, and be used up in the one where
    // it can.
    t.state().world_ready = false;
    t.muse().open_request = true;
    t.frame();
    EXPECT_TRUE(t.muse().open_request);
    EXPECT_FALSE(t.muse().open);
    t.state().world_ready = true;
    t.set_focused(false);  // the click on the HUD may leave no window focused
    t.frame();
    EXPECT_FALSE(t.muse().open_request);
    EXPECT_TRUE(t.muse().open);
    t.set_focused(true);
    // A second request while the panel is open is used up as well, but it does not act as a
    // toggle.
    t.muse().open_request = true;
    t.frame();
    EXPECT_FALSE(t.muse().open_request);
    EXPECT_TRUE(t.muse().open) << "an open panel stays open";
}

TEST(CompanionControls, F9WhileOpenStopsSpeechAndTheNextToggleUnhides) {
    CompanionApp t;
    // Opened without a key press, so the StopSpeech counted below comes from F9 alone.
    t.open_chat();
    (void)t.net().take_sent();
    t.frame({{KeyCode::F9}});
    EXPECT_EQ(t.net().take_sent<Command::StopSpeech>().size(), 1U);
    EXPECT_TRUE(t.muse().hidden);
    EXPECT_FALSE(t.muse().open);
    EXPECT_FALSE(t.conv().target);
    // F8 both reopens the chat and brings the widget back, so the player does not need a second
    // F9.
    t.frame({{KeyCode::F8}});
    EXPECT_TRUE(t.muse().open);
    EXPECT_FALSE(t.muse().hidden);
}

// --- Buttons ---------------------------------------------------------------------------------

TEST(CompanionControls, SettingButtonsAskForTheNextValue) {
    // profile_extra gives the present setting and request the document that one click must send.
    struct Case {
        Control control;
        std::string profile_extra;
        std::string request;
    };
    // A setting missing from the profile has its own starting point: face goes to 0, voice to
    // "vivian" and initiative to "chatty". Initiative otherwise runs quiet, conversational, chatty
    // and back to quiet.
    const Case cases[] = {
        {Control::Face, "", R"({"action":"set","face":0})"},
        {Control::Face, R"(,"face":0)", R"({"action":"set","face":1})"},
        {Control::Voice, "", R"({"action":"set","voice":"vivian"})"},
        {Control::Voice, R"(,"voice":"vivian")", R"({"action":"set","voice":"ryan"})"},
        {Control::Voice, R"(,"voice":"aiden")", R"({"action":"set","voice":"ryan"})"},
        {Control::Chatter, R"(,"initiative":"quiet")",
         R"({"action":"set","initiative":"conversational"})"},
        {Control::Chatter, "", R"({"action":"set","initiative":"chatty"})"},
        {Control::Chatter, R"(,"initiative":"chatty")", R"({"action":"set","initiative":"quiet"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        CompanionApp t;
        // The next value is worked out from the profile, so it has to arrive in a frame before the
        // click.
        t.speech("muse_profile", profile_json(1, "Rozo", c.profile_extra));
        t.frame();
        (void)t.sent();
        t.click(c.control);
        EXPECT_EQ(t.sent(), (std::vector<std::string>{c.request}));
        // The setting buttons work without opening the chat.
        EXPECT_FALSE(t.muse().open);
    }
}

TEST(CompanionControls, MemoryPagesAndMute) {
    // The lists hold the page expected after each click. Five notes fill two pages, so the clicks
    // lead to 1, 0 and 1; with no notes the page stays at 0.
    for (const auto& [notes, pages] : {std::pair{0, std::vector<std::uint64_t>{0, 0, 0}},
                                       std::pair{5, std::vector<std::uint64_t>{1, 0, 1}}}) {
        SCOPED_TRACE(notes);
        CompanionApp t;
        std::string list = R"(,"notes":[)";
        for (int i = 0; i < notes; ++i)
            list += fmt::format(R"({}{{"id":"n{}","text":"note {}"}})", i == 0 ? "" : ",", i, i);
        t.speech("muse_profile", profile_json(1, "Rozo", list + "]"));
        t.frame();
        for (std::uint64_t page : pages) {
            t.click(Control::Notes);
            EXPECT_TRUE(t.muse().memories);
            EXPECT_EQ(t.muse().notes_page, page);
        }
        // Notes has switched the list on, so this click on Memories switches it off.
        t.click(Control::Memories);
        EXPECT_FALSE(t.muse().memories);
    }

    // The Mute button is held to the same effects as the M key: one StopSpeech and the generation
    // raised by one, which makes clips still on their way out of date.
    CompanionApp t;
    const std::uint64_t generation = t.conv().generation;
    (void)t.net().take_sent();
    t.click(Control::Mute);
    EXPECT_TRUE(t.conv().muted);
    EXPECT_EQ(t.conv().generation, generation + 1);
    EXPECT_EQ(t.net().take_sent<Command::StopSpeech>().size(), 1U);
    t.frame({{KeyCode::Escape}});
    EXPECT_TRUE(t.conv().muted) << "Escape only closes";
}

// --- Greeting and remarks on regions ---------------------------------------------------------

TEST(CompanionControls, TheDiagnosticGreetingIsSentOnceTheWorldIsLoaded) {
    CompanionApp t;
    kovali::Config config;
    config.smoke_muse = true;
    t.world().insert_resource(kovali::Settings(std::move(config)));
    t.speech("muse_profile", profile_json(1, "Yuvo"));
    // Long enough for any short delay to pass, so the missing assets are what holds the greeting
    // back.
    t.frame({}, 6.5);
    EXPECT_FALSE(t.muse().greeted) << "the avatars are still loading";
    (void)t.sent();
    t.state().assets_ready = true;
    t.frame();
    EXPECT_TRUE(t.muse().greeted);
    EXPECT_TRUE(t.muse().open);
    // Taken as commands because the request id is checked too; sent() would drop it.
    const auto sent = t.sent_commands();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(sent[0].request_id.starts_with("client-")) << sent[0].request_id;
    EXPECT_EQ(sent[0].value.dump(),
              R"({"action":"chat","text":"Hello! What should we explore together?"})");
    EXPECT_EQ(t.conv().lines.back(), "You: Hello! What should we explore together?");
    // A further ten seconds with the same conditions met must not bring a second greeting.
    t.frame({}, 10.0);
    EXPECT_TRUE(t.sent().empty()) << "only once";
}

TEST(CompanionControls, ARegionEnteredIsRemarkedOnAtMostEveryNinetySeconds) {
    CompanionApp t;
    t.speech("muse_profile", profile_json(1, "Yuvo", R"(,"initiative":"chatty")"));
    // The first frame with a profile also notes the region the player stands in, which later moves
    // are compared with.
    t.frame();
    (void)t.sent();
    EXPECT_EQ(t.muse().last_region, "docks") << "the first region is taken without comment";

    t.place_player(150, 50);
    t.frame();
    const auto sent = t.sent_commands();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].value.dump(), R"({"action":"observe"})");
    EXPECT_EQ(t.muse().last_region, "hill");
    // A remark waits for its reply like a typed line does, with the companion as partner, although
    // the panel stays closed.
    EXPECT_EQ(t.conv().target, kYuvo);
    EXPECT_EQ(t.conv().awaiting, sent[0].request_id);
    EXPECT_TRUE(t.conv().lines.empty()) << "the player said nothing";
    EXPECT_FALSE(t.muse().open);

    // With a reply still pending, the silence checked next could be due to that; clearing it
    // leaves the elapsed time as the reason.
    t.conv().awaiting.reset();  // the remark has arrived
    t.place_player(50, 50);
    t.frame({}, 80.0);
    EXPECT_TRUE(t.sent().empty()) << "within 90 s";
    // The region is not updated while the remark is held back, so the move is still noticed once
    // the time is up.
    EXPECT_EQ(t.muse().last_region, "hill");
    // 80.0 and 10.1 make 90.1 seconds since the first remark, just past the limit.
    t.frame({}, 10.1);
    EXPECT_EQ(t.sent(), (std::vector<std::string>{R"({"action":"observe"})"}));
    EXPECT_EQ(t.muse().last_region, "docks");
}

// Two cases in which a region change is passed over: a quiet companion with the chat closed, and a
// chatty one with the chat open. The test before this one shows that a chatty companion does speak
// with the chat closed.
TEST(CompanionControls, NoRemarksWhenQuietOrWhileTheChatIsOpen) {
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet);
        CompanionApp t;
        t.speech("muse_profile",
                 profile_json(1, "Yuvo",
                              quiet ? R"(,"initiative":"quiet")" : R"(,"initiative":"chatty")"));
        t.frame();
        if (!quiet)
            t.open_chat();
        (void)t.sent();
        // Crosses the border in both directions, so each case has two occasions for a remark.
        t.place_player(150, 50);
        t.frame();
        t.place_player(50, 50);
        t.frame();
        EXPECT_TRUE(t.sent().empty());
    }
}

}  // namespace
