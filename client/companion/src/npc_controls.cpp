// The talk panel's keys (mute, close, typing, send), its requests to the companion, the reply
// time-out, and the panel's text and placement.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <ranges>
#include <vector>

#include <fmt/format.h>

#include "kovali/companion/action.hpp"
#include "kovali/companion/npc_plugin.hpp"
#include "kovali/kernel/layout_nodes.hpp"
#include "kovali/text/chars.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::npc {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::input::ButtonState;
using engine::input::KeyCode;
using ui::Val;

namespace {

// Seconds on the real-time clock, measured from request_sent_at. The test is strict: a line sent
// at 100.0 is still waited for at 180.0 and given up on the first frame after that.
constexpr double kReplyTimeout = 80.0;

// Feeds the request ids. A clock set before 1970 gives a negative count, which the cast to
// unsigned would turn into a huge number, so it is held at 0.
std::uint64_t epoch_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// Removes one whole UTF-8 character, not one byte: "né" is 3 bytes, byte 2 lies inside the é, and
// the boundary search steps back to 1, leaving "n". On an empty string size() - 1 would wrap,
// hence the early return.
void pop_char(std::string& text) {
    if (text.empty())
        return;
    text.resize(text::floor_char_boundary(text, text.size() - 1));
}

void set_text(ui::Text& slot, const std::string& text) {
    if (slot.spans.empty())
        slot.spans.push_back(ui::TextSpan{});
    if (slot.spans.front().text != text)
        slot.spans.front().text = text;
}

}  // namespace

std::string panel_text(const NpcUi& npc) {
    const dialogue::Conversation& conv = npc.conversation;
    std::string transcript;
    for (const std::string& line : conv.lines) {
        if (!transcript.empty())
            transcript += "\n\n";
        transcript += line;
    }
    return fmt::format(
        "Talking to {} | {}\n\n{}\n\n> {}\n\n{}\nEnter send | Esc close | Speech {}", conv.name,
        npc.dialogue_mode == "llm" ? "AI dialogue" : "Built-in dialogue (AI not connected)",
        transcript, conv.input, conv.status, conv.muted ? "muted" : "on");
}

void setup(ecs::Commands commands) {
    ui::Node node;
    node.position_type = ui::PositionType::absolute;
    node.left = Val::Px(18.0f);
    // Above the movement-pause hint's band: the hint, drawn over every panel, shows exactly
    // while this panel owns the keyboard and would otherwise cover its last line.
    node.bottom = Val::Px(layout::hint_band);
    // Together with the left edge above, these are the values controls uses while nobody is being
    // talked to; change both places together.
    node.width = Val::Px(680.0f);
    node.max_width = Val::Percent(95.0f);
    node.padding = ui::UiRect::all(Val::Px(16.0f));
    commands.spawn(Panel{}, node, ui::Text::of("", ui::TextFont::sized(18.0f), ui::white),
                   ui::BackgroundColor{ui::Color::srgb(0.025f, 0.04f, 0.065f, 0.95f)},
                   ui::UiVisibility{ui::Visibility::hidden});
}

// One frame of the panel. The order of the steps matters: Escape closes before sending is
// considered, the typed line is complete before it is sent, and drawing comes last so that it
// shows the outcome of the same frame.
void controls(ecs::MessageReader<engine::input::KeyboardInput> typed,
              std::optional<ecs::Res<Keyboard>> keys_res,
              ecs::Query<const engine::window::Window&> windows, ecs::Res<WorldState> world,
              std::optional<ecs::Res<network::Bridge>> bridge_res,
              ecs::Res<engine::time::RealTime> clock, ecs::ResMut<NpcUi> ui_res,
              ecs::ResMut<Muse> muse_res, ecs::Commands commands, Voices voices, Streams streams,
              ecs::Query<ui::Node&, ui::Text&, ui::UiVisibility&, ecs::With<Panel>> panels,
              std::optional<ecs::ResMut<KeyboardOwner>> owner) {
    NpcUi& npc = *ui_res;
    Muse& muse = *muse_res;
    const KeyboardReport report{owner, npc, &muse};
    // Written by the chat's keys, which run after these: last frame's line.
    const bool chat_typing = owner && (*owner).read().chat_typing;
    dialogue::Conversation& conv = npc.conversation;
    const network::Bridge* bridge = bridge_res ? &**bridge_res : nullptr;
    auto* assets = streams ? &**streams : nullptr;
    const double now = clock->elapsed_secs_f64();
    const auto stop_speech = [&] {
        if (bridge != nullptr)
            (void)bridge->send(network::Command::StopSpeech{});
    };
    const auto despawn_voices = [&] {
        for (auto [entity, voice, spatial, plain] : voices)
            commands.entity(entity).despawn_recursive();
    };
    const auto pressed = [&](KeyCode key) { return keys_res && (*keys_res)->just_pressed(key); };

    // 1-3.
    std::vector<engine::input::KeyboardInput> messages;
    // The keys are copied because they are walked more than once: to find Enter, to type what
    // precedes it and to type what follows.
    for (const auto& message : typed.read())
        messages.push_back(message);
    bool focused = false;
    for (const engine::window::Window& window : windows)
        focused = focused || window.focused;
    const bool live = focused && world->world_ready;
    // Taken before Escape can close the panel; steps 6 and 8 ask again because the answer may have
    // changed by then.
    const bool owns = owns_keyboard(npc, &muse);

    // 4. Mute, from outside the panel only: inside it M is a letter.
    if (live && !owns && !chat_typing && pressed(KeyCode::KeyM)) {
        stop_speech();
        conv.muted = !conv.muted;
        // Clips requested before the switch carry the old generation and are dropped by the intake
        // on arrival: one asked for under 7 is ignored once this is 8.
        ++conv.generation;
        npc.clear_audio(assets);
        despawn_voices();
    }

    // 5. Close or type. The keys count in the order typed: what comes before the frame's first
    // Enter is the line it sends, what comes after it starts the next line.
    const auto is_enter = [](const engine::input::KeyboardInput& message) {
        return message.state == ButtonState::Pressed && !message.repeat &&
               (message.key_code == KeyCode::Enter || message.key_code == KeyCode::NumpadEnter);
    };
    const auto first_enter = std::ranges::find_if(messages, is_enter);
    const auto type = [&](auto begin, auto end) {
        for (const auto& message : std::ranges::subrange(begin, end)) {
            // Releases are skipped, but repeats pass, so holding Backspace goes on deleting.
            if (message.state != ButtonState::Pressed)
                continue;
            if (message.key_code == KeyCode::Backspace)
                pop_char(conv.input);
            else if (message.key_code == KeyCode::Enter || message.key_code == KeyCode::NumpadEnter)
                continue;
            else if (message.text)
                conv.append_input(*message.text);
        }
    };
    // Kept for the second half of the typing, after the send. just_opened bars the frame in which
    // the panel opened, or the B that opened it would land in the input line.
    const bool typing = live && !pressed(KeyCode::Escape) && owns && !muse.just_opened;
    if (live) {
        if (pressed(KeyCode::Escape)) {
            stop_speech();
            conv.close();
            npc.clear_audio(assets);
            despawn_voices();
        } else if (typing) {
            type(messages.begin(), first_enter);
        }
    }

    // 6. Send.
    const bool submit = npc.submit_requested;
    // Spent on sight, even when the conditions below refuse it, so a request made while a reply is
    // pending does not fire later.
    npc.submit_requested = false;
    const bool enter = live && owns_keyboard(npc, &muse) &&
                       (pressed(KeyCode::Enter) || pressed(KeyCode::NumpadEnter));
    const std::string line(text::trim(conv.input));
    // A blank line, a pending reply or no partner leaves the input untouched, so pressing Enter
    // too early loses nothing.
    if ((submit || enter) && !conv.awaiting && !line.empty() && conv.target) {
        // Counted before the outcome is known, so two attempts within one millisecond still get
        // different ids.
        ++npc.request_counter;
        const std::string id = fmt::format("client-{}-{}", epoch_ms(), npc.request_counter);
        auto request = muse_state::action(line, muse.profile);
        if (!request) {
            conv.status = request.error();
        } else if ((*request)["action"] != "chat") {
            // A refused command keeps the typed line so it can be sent again.
            if (muse.send(bridge, std::move(*request)).queued) {
                conv.input.clear();
                // The companion tests tie a meaning to this exact text: a profile that arrives
                // under it replaces the transcript with the replayed history, while under
                // "Thinking..." the transcript stays.
                conv.status = "Updating Yuvo...";
            } else {
                conv.status = "Network busy; try again";
            }
        } else if (bridge != nullptr &&
                   bridge->send(network::Command::Muse{id, std::move(*request)})) {
            // Started once the bridge has accepted the request; otherwise the panel would wait for
            // a reply to a line that never left.
            conv.start(*conv.target, conv.name, id);
            npc.clear_audio(assets);
            npc.request_sent_at = now;
            despawn_voices();
        } else {
            conv.status = "Network command queue is busy";
        }
    }

    // With "ab", Enter, "c" in one frame, "ab" was the line considered for sending and "c" is
    // added here. Stepping on by one passes over the Enter itself.
    if (typing && first_enter != messages.end())
        type(std::next(first_enter), messages.end());

    // 7. Time-out.
    if (conv.awaiting && now - npc.request_sent_at > kReplyTimeout) {
        conv.invalidate();
        npc.clear_audio(assets);
        stop_speech();
        despawn_voices();
        conv.status = "Reply timed out. Try again.";
    }

    // 8. Draw.
    const bool shown = owns_keyboard(npc, &muse);
    const std::string text = panel_text(npc);
    for (auto [node, slot, visibility] : panels) {
        const bool talking = conv.target.has_value();
        // While talking, the panel hangs from the right edge, 280 px in; each case releases to
        // Auto the side that the other one pins.
        const Val left = talking ? Val::Auto() : Val::Px(18.0f);
        const Val right = talking ? Val::Px(280.0f) : Val::Auto();
        const Val width = Val::Px(talking ? 620.0f : 680.0f);
        const Val max_width = Val::Percent(talking ? 70.0f : 95.0f);
        // Compared through read() and written only on a difference, so a steady frame leaves the
        // node untouched. The visibility and the text below follow the same rule.
        if (node.read().left != left || node.read().right != right || node.read().width != width ||
            node.read().max_width != max_width) {
            node->left = left;
            node->right = right;
            node->width = width;
            node->max_width = max_width;
        }
        const ui::Visibility want = shown ? ui::Visibility::visible : ui::Visibility::hidden;
        if (visibility.read().value != want)
            visibility->value = want;
        if (slot.read().spans.empty() || slot.read().spans.front().text != text)
            set_text(*slot, text);
    }
}

}  // namespace kovali::npc
