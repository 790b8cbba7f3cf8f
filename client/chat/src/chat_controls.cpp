// The chat's keyboard: the input line and what it sends, the voice options on F1 to F4, the
// identify answers, the memories pages, push-to-talk on C and the diagnostic sends.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include "kovali/chat/chat_command.hpp"
#include "kovali/chat/chat_plugin.hpp"

namespace kovali::chat {

namespace ecs = engine::ecs;
using engine::input::ButtonState;
using engine::input::KeyboardInput;
using engine::input::KeyCode;

namespace {

constexpr std::uint8_t kRoundActive = 4;

// Worked out anew for each send: the speak option may stay on while the server has no tts, and the
// flag is then 0.
std::uint32_t spoken_flags(const Chat& chat) {
    return chat.options.speak && chat.server.tts ? 1U : 0U;
}

// The player in front within 5 m, or 0.
std::uint32_t target(std::optional<glm::vec3> local, std::uint32_t local_id,
                     const PlayerPlaces& players, const MainCameras& cameras) {
    if (!local)
        return 0;
    // Stays zero when there is no camera or its back axis has no length; choose_target is then
    // called with no direction.
    glm::vec2 facing{0.0f};
    for (auto [camera, placed] : cameras) {
        (void)camera;
        // The third column is the camera's own +Z axis, which points backwards, so forward is its
        // negation. Only x and z are kept and not normalised again: a camera pitched 60 degrees
        // down gives a facing of length 0.5.
        const glm::vec3 back = glm::vec3(placed.matrix()[2]);
        if (glm::length(back) > 0.0f) {
            const glm::vec3 forward = -glm::normalize(back);
            facing = {forward.x, forward.z};
        }
        break;
    }
    std::vector<chat_state::Candidate> others;
    for (auto [player, transform] : players)
        if (player.id != local_id)
            others.push_back({player.id, transform.translation});
    return chat_state::choose_target(*local, facing, others).value_or(0);
}

// What one run of the controls hands to its helpers. It refers to the chat and the bridge without
// owning them, so it must not outlive that run. The bridge may be null; send and social then
// return false, which callers treat like a full queue.
struct Frame {
    Chat& chat;
    const network::Bridge* bridge;
    double now;

    bool send(network::Command command) const {
        return bridge != nullptr && bridge->send(std::move(command));
    }
    bool social(const nlohmann::json& value) const {
        return bridge != nullptr && chat.social(*bridge, value);
    }
    void barge_in(std::uint32_t local) const {
        if (bridge != nullptr)
            chat.barge_in(*bridge, local);
    }
    void notice(std::string_view text) const { chat.log.system(text, now); }

    // A plain line: a "chat" id, the spoken flag and the target; whether the queue took it.
    bool say(std::string text, std::uint32_t to) const {
        std::string id = chat.request();
        const std::uint32_t flags = spoken_flags(chat);
        // Copied because the id is moved into the command before the log line needs it.
        const std::string shown = id;
        if (!send(network::Command::Say{std::move(text), std::move(id), to, flags}))
            return false;
        ++chat.said;
        std::printf("CHAT_SAID request=%s target=%u flags=%u\n", shown.c_str(), to, flags);
        std::fflush(stdout);
        return true;
    }
};

// F1 and F2 first check that the server offers the feature, and otherwise leave the option as it
// is. Several keys in one frame share a single save at the end.
void voice_options(const Frame& f, const Keyboard& keys) {
    Chat& chat = f.chat;
    bool changed = false;
    if (keys.just_pressed(KeyCode::F1)) {
        if (!chat.server.stt) {
            f.notice("Voice input is not available on this server");
        } else {
            chat.options.mic = !chat.options.mic;
            f.notice(chat.options.mic ? "Microphone on: hold C to talk"
                                      : "Microphone off: typing only");
            changed = true;
        }
    }
    if (keys.just_pressed(KeyCode::F2)) {
        if (!chat.server.tts) {
            f.notice("Spoken messages are not available on this server");
        } else {
            chat.options.speak = !chat.options.speak;
            f.notice(chat.options.speak ? "Your messages are now spoken in your character voice"
                                        : "Your messages stay as text");
            changed = true;
        }
    }
    if (keys.just_pressed(KeyCode::F3)) {
        const bool was_on = chat.options.hear;
        chat.options.hear = !was_on;
        // Switching off also ends what is already under way: the local voices are cleared and a
        // stop goes out with no speaker named, where barge_in names one.
        if (was_on) {
            (void)chat.voices.clear();
            (void)f.send(network::Command::StopVoices{std::nullopt});
        }
        // Keeps whether the bridge took the new setting: false if there is no bridge or it
        // refused.
        chat.prefs_sent = f.social(chat_state::prefs(chat.options.hear));
        f.notice(chat.options.hear ? "Voices on" : "Voices off: chat is text only");
        changed = true;
    }
    if (keys.just_pressed(KeyCode::F4)) {
        if (auto next = chat.server.next_voice()) {
            (void)f.social(chat_state::choose_voice(*next));
            chat.options.voice = *next;
            changed = true;
        } else {
            f.notice("No other character voice is available");
        }
    }
    if (changed)
        chat.save();
}

void memories_keys(Chat& chat, const Keyboard& keys) {
    if (!chat.memories_panel)
        return;
    MemoriesPage& panel = *chat.memories_panel;
    // Three entries to a page, rounded up: 7 entries give (7 + 2) / 3 = 3 pages. An empty list
    // still counts as one page, so the remainders below never divide by zero.
    const std::size_t pages = std::max<std::size_t>(1, (panel.entries.size() + 2) / 3);
    if (keys.just_pressed(KeyCode::PageDown))
        panel.page = (panel.page + 1) % pages;
    // Adding the page count first keeps the value from going below zero: with 3 pages, page 0
    // becomes (0 + 3 - 1) % 3 = 2.
    if (keys.just_pressed(KeyCode::PageUp))
        panel.page = (panel.page + pages - 1) % pages;
    // While the line is open Escape belongs to it. This runs before input_line, so the press that
    // closes the line still finds it open here and does not close the panel too.
    if (keys.just_pressed(KeyCode::Escape) && !chat.draft.open)
        chat.memories_panel.reset();
}

void identify_keys(const Frame& f, const Keyboard& keys, bool inhibited,
                   const ArcadeState& arcade) {
    Chat& chat = f.chat;
    // The time limit is tested before the other conditions, so the question also runs out while
    // the player is typing or the keys are inhibited.
    if (chat.identify && f.now >= chat.identify->until)
        chat.identify.reset();
    if (!chat.identify || inhibited || chat.draft.open)
        return;
    // The digits are left alone in this phase; the question stays until it is answered or its time
    // is up.
    if (arcade.round.phase == kRoundActive)
        return;
    constexpr std::pair<KeyCode, const char*> answers[] = {
        {KeyCode::Digit1, "person"}, {KeyCode::Digit2, "resident"}, {KeyCode::Digit3, "skip"}};
    // The first pressed key in table order wins, and the question is closed at once, so two digits
    // in one frame give one answer.
    for (const auto& [key, guess] : answers) {
        if (!keys.just_pressed(key))
            continue;
        const std::uint32_t subject = chat.identify->subject;
        (void)f.social(chat_state::identify_answer(subject, guess));
        std::printf("IDENTIFY_ANSWER subject=%u guess=%s\n", subject, guess);
        std::fflush(stdout);
        chat.identify.reset();
        return;
    }
}

// parse sorts the line into one of several alternatives, and the visitor sends a command or shows
// a notice for each. The last branch takes whatever alternative remains, which must have a text
// member for this to compile.
void send_line(const Frame& f, std::string line, std::uint32_t local, std::uint32_t to) {
    Chat& chat = f.chat;
    chat_state::ChatInput input = chat_state::parse(line);
    std::visit(
        [&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, chat_state::input::Say>) {
                // Only a plain line cuts off voices addressed to the player, and it does so before
                // it is sent; commands leave them playing.
                f.barge_in(local);
                if (!f.say(std::move(value.text), to))
                    f.notice("The network is busy; that message was not sent");
            } else if constexpr (std::is_same_v<T, chat_state::input::Request>) {
                if (!f.social(value.json))
                    f.notice("The network is busy; try again");
            } else if constexpr (std::is_same_v<T, chat_state::input::Forget>) {
                // The argument is resolved against the memories held by the chat. When that fails,
                // the error text is shown and nothing is sent.
                auto request = chat_state::forget_request(value.argument, chat.memories);
                if (!request)
                    f.notice(request.error());
                else if (!f.social(*request))
                    f.notice("The network is busy; try again");
            } else if constexpr (std::is_same_v<T, chat_state::input::Unstuck>) {
                (void)f.send(network::Command::Unstuck{});
            } else {
                f.notice(value.text);
            }
        },
        input);
}

// The frame's key presses in the order they came: what was typed before an Enter goes with it,
// and what follows it in the same frame is no longer the line's.
void input_line(const Frame& f, std::span<const KeyboardInput> typed, bool inhibited,
                std::uint32_t local, const std::function<std::uint32_t()>& to) {
    chat_state::Draft& draft = f.chat.draft;
    // An inhibited frame throws away an open draft and ignores all of the frame's keys, so no
    // half-typed line returns later.
    if (inhibited) {
        if (draft.open) {
            draft.open = false;
            draft.text.clear();
        }
        return;
    }
    for (const KeyboardInput& key : typed) {
        if (key.state != ButtonState::Pressed)
            continue;
        // A held Enter must not open the line and then send it through its repeats, so only the
        // first press counts.
        const bool enter =
            !key.repeat && (key.key_code == KeyCode::Enter || key.key_code == KeyCode::NumpadEnter);
        if (!draft.open) {
            // The key that opens the line types nothing into it, not even KeyT's "t".
            if (enter || (!key.repeat && key.key_code == KeyCode::KeyT))
                draft.open = true;
        } else if (key.key_code == KeyCode::Escape) {
            draft.open = false;
            draft.text.clear();
        } else if (enter) {
            // The line closes even when take gives nothing, so Enter on such a draft sends nothing
            // and just leaves the input.
            std::optional<std::string> line = draft.take();
            draft.open = false;
            if (line)
                send_line(f, std::move(*line), local, to());
        } else if (key.key_code == KeyCode::Backspace) {
            // Repeats are accepted here, unlike for Enter, so holding the key goes on deleting.
            draft.pop();
        } else if (key.key_code != KeyCode::Enter && key.key_code != KeyCode::NumpadEnter &&
                   key.text) {
            draft.push(*key.text);
        }
    }
}

// Runs once a frame and moves between two states. Without a session, a fresh press of C starts
// one; with a session, it goes on while C is held, the player is eligible and the capture has
// room. Anything else stops it and sends what was recorded.
void push_to_talk(const Frame& f, const Keyboard& keys, bool inhibited, Mic& mic,
                  std::uint32_t local, const std::function<std::uint32_t()>& to) {
    Chat& chat = f.chat;
    const bool eligible = !inhibited && !chat.draft.open && chat.options.mic && chat.server.stt;
    if (!mic.session) {
        // Needs a new press, not a held key: after a recording ends because it is full, C must be
        // released before another can start.
        if (eligible && keys.just_pressed(KeyCode::KeyC)) {
            f.barge_in(local);
            mic.start();
        }
        return;
    }
    // Comes before the progress check, so a failed recording is never sent as a clip. The option
    // is switched off and saved, so C does nothing until F1 turns it on again.
    if (auto error = mic.error()) {
        (void)mic.stop();
        chat.options.mic = false;
        chat.save();
        f.notice(fmt::format("{}. Microphone turned off; typing still works.", *error));
        std::printf("MIC_ERROR %s\n", error->c_str());
        std::fflush(stdout);
        return;
    }
    const auto progress = mic.progress();
    const bool full = progress && progress->first;
    // Losing eligibility ends the recording just as releasing C does: pressing Enter while talking
    // opens the line, and the clip so far is sent.
    if (eligible && keys.pressed(KeyCode::KeyC) && !full)
        return;
    std::optional<mic_audio::Capture> capture = mic.stop();
    if (!capture) {
        f.notice("The microphone was not ready yet; hold C a little longer");
        return;
    }
    auto clip = std::move(*capture).finish();
    // A recording that is too short gets no notice, so a brief tap on C passes quietly.
    if (!clip) {
        if (clip.error() == "silent")
            f.notice("Nothing was heard from the microphone");
        return;
    }
    send_clip(chat, f.bridge, std::move(*clip), to(), f.now, "microphone");
}

// Each diagnostic send happens at most once. Its flag is set before the attempt, so a refused send
// or an unreadable clip is not tried again on every frame.
void smoke_sends(const Frame& f, const Settings& settings, const WorldState& world,
                 const std::function<std::uint32_t()>& to) {
    Chat& chat = f.chat;
    const bool ready = world.world_ready && f.now > 4.0;
    if (!ready)
        return;
    if (settings.config.smoke_npc && !chat.smoke_said) {
        const std::uint32_t target = to();
        // From 4 s on it waits for someone in range; after 12 s it speaks anyway, with target 0.
        if (target != 0 || f.now > 12.0) {
            chat.smoke_said = true;
            (void)f.say("Hello, tell me about the city.", target);
        }
    }
    if (settings.config.smoke_voice_clip && !chat.smoke_clip_sent && f.now > 8.0) {
        chat.smoke_clip_sent = true;
        if (auto clip = read_smoke_clip(*settings.config.smoke_voice_clip)) {
            send_clip(chat, f.bridge, std::move(*clip), to(), f.now, "file");
        } else {
            std::printf("MIC_ERROR smoke clip unreadable or longer than fifteen seconds\n");
            std::fflush(stdout);
        }
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_smoke_clip(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // One byte past the limit tells an over-long file (or an endless one) from a full clip.
    std::vector<std::uint8_t> bytes(kSmokeClipLimit + 1);
    // A file shorter than the buffer sets the end and fail bits, which is the normal case. Only
    // bad() means a real read error, and gcount tells how much arrived.
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad())
        return std::nullopt;
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got > kSmokeClipLimit)
        return std::nullopt;
    bytes.resize(got);
    return bytes;
}

void send_clip(Chat& chat, const network::Bridge* bridge, std::vector<std::uint8_t> wav,
               std::uint32_t target, double now, std::string_view source) {
    std::string id = chat.next_id("voice");
    const std::uint32_t flags = spoken_flags(chat);
    // Taken now because the clip is moved into the command before its size is logged.
    const std::size_t size = wav.size();
    const std::string shown = id;
    if (bridge == nullptr ||
        !bridge->send(network::Command::VoiceClip{std::move(id), std::move(wav), target, flags})) {
        chat.log.system("The network is busy; that recording was not sent", now);
        return;
    }
    ++chat.said;
    // Leaves out the 44-byte header and counts 32000 bytes a second: 9644 bytes are 9600 * 1000 /
    // 32000 = 300 ms. A clip shorter than the header counts as 0.
    const std::uint64_t ms = (size > 44 ? size - 44 : 0) * 1000 / 32000;
    std::printf("MIC_CLIP ms=%llu bytes=%zu request=%s target=%u flags=%u source=%.*s\n",
                static_cast<unsigned long long>(ms), size, shown.c_str(), target, flags,
                static_cast<int>(source.size()), source.data());
    std::fflush(stdout);
}

void controls(ecs::MessageReader<KeyboardInput> typed_messages, ecs::Res<Keyboard> keys,
              ecs::Query<const engine::window::Window&> windows, ecs::Res<WorldState> world,
              ecs::Res<ArcadeState> arcade, PlayerPlaces players, MainCameras cameras,
              std::optional<ecs::Res<network::Bridge>> bridge,
              ecs::Res<engine::time::RealTime> clock, std::optional<ecs::Res<Settings>> settings,
              Panels panels, ecs::ResMut<Chat> chat_res,
              std::optional<ecs::ResMut<KeyboardOwner>> owner, ecs::ResMut<Mic> mic_res) {
    std::vector<KeyboardInput> typed;
    for (const KeyboardInput& key : typed_messages.read())
        typed.push_back(key);
    Chat& chat = *chat_res;
    Mic& mic = *mic_res;
    const WorldState& w = *world;
    // Without a player or a connection the draft and any recording are discarded, not sent, and
    // the keyboard claim for typing is given up.
    if (!w.local_player || !w.connected) {
        if (chat.draft.open || !chat.draft.text.empty()) {
            chat.draft.open = false;
            chat.draft.text.clear();
        }
        keyboard::tell(owner, &KeyboardOwner::chat_typing, false);
        if (mic.session)
            (void)mic.stop();
        return;
    }
    const std::uint32_t local = *w.local_player;
    const Frame f{chat, bridge ? &**bridge : nullptr, clock->elapsed_secs_f64()};

    bool focused = false;
    for (const engine::window::Window& window : windows)
        focused = focused || window.focused;
    const bool talking = panels.talking();
    // Two levels: lost focus or talking() blocks everything but the memories keys, while another
    // open panel only adds to inhibited. F1 to F4 therefore still work with such a panel open.
    const bool blocked = !focused || talking;
    const bool inhibited = blocked || panels.other_open();

    // Stays empty if the local player is not among the players, and target then gives 0.
    std::optional<glm::vec3> position;
    for (auto [player, transform] : players)
        if (player.id == local)
            position = transform.translation;
    // Passed on as a function so the search runs only when something is about to be sent. It
    // captures this run's locals by reference and must not be kept beyond it.
    const std::function<std::uint32_t()> to = [&] {
        return target(position, local, players, cameras);
    };

    if (!blocked)
        voice_options(f, *keys);
    // Follows voice_options so that switching the microphone off with F1 discards a running
    // recording here, before push_to_talk could send it.
    if ((!chat.options.mic || !chat.server.stt) && mic.session)
        (void)mic.stop();
    memories_keys(chat, *keys);
    identify_keys(f, *keys, inhibited, *arcade);
    input_line(f, typed, inhibited, local, to);
    // From here on the draft is as this frame's keys left it. The typing signal, the keyboard
    // claim and push-to-talk all depend on that, so they come after input_line.
    if (auto signal = chat.draft.signal(f.now))
        (void)f.send(network::Command::Typing{*signal});
    keyboard::tell(owner, &KeyboardOwner::chat_typing, chat.draft.open);
    push_to_talk(f, *keys, inhibited, mic, local, to);
    if (settings)
        smoke_sends(f, **settings, w, to);
}

}  // namespace kovali::chat
