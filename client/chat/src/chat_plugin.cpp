/*
 * Wires the chat into the app and holds the pieces its systems share. At startup, setup() reads
 * the saved options and spawns the panel rows, the memories panel and the identify prompt, all
 * without text. In each update the systems run as a chain over one Chat resource: receive() takes
 * in events, controls() follows, playback() turns queued clips into voices, and render() shows the
 * result. The chain runs after NpcControlsSet. The helpers set() and teardown() are called from
 * those systems.
 */
#include "kovali/chat/chat_plugin.hpp"

#include <engine/ecs/schedule.hpp>

#include "kovali/kernel/prefs.hpp"

namespace kovali {

namespace chat {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;

namespace {

constexpr ui::Color kPanelBackground = ui::Color::srgb(0.02f, 0.035f, 0.06f, 0.95f);
constexpr ui::Color kPromptBackground = ui::Color::srgb(0.02f, 0.035f, 0.06f, 0.92f);
constexpr ui::Color kPromptText = ui::Color::srgb(1.0f, 0.93f, 0.72f, 1.0f);

}  // namespace

// Without a KeyboardOwner this reports nothing open, so render() shows the log, prompt and bubbles
// as usual.
bool Panels::other_open() const {
    return owner != nullptr && (owner->map || owner->games || owner->homes || owner->radio);
}

bool Panels::talking() const {
    return owner != nullptr && owner->owns_keyboard();
}

// Only the first span is handled; further spans stay as they are. The text is compared through
// read() before any write, so calling this in every frame with the same text leaves the component
// unmarked. A text without spans gets one first, even for an empty string, and callers may then
// rely on front().
void set(ecs::Mut<ui::Text> slot, std::string_view text) {
    const ui::Text& current = slot.read();
    if (!current.spans.empty() && current.spans.front().text == text)
        return;
    if (current.spans.empty())
        slot->spans.push_back(ui::TextSpan{});
    slot->spans.front().text = std::string(text);
}

namespace {

ui::Node row_node() {
    ui::Node node;
    node.padding = ui::UiRect::px(8.0f, 8.0f, 2.0f, 2.0f);
    node.display = ui::Display::none;
    return node;
}

// One row: hidden until it gets text, empty, white text of this size.
template <class Marker>
void spawn_row(ecs::EntityCommands& parent, float size, Marker marker) {
    parent.spawn_child(ChatRow{}, std::move(marker),
                       ui::Text::of("", ui::TextFont::sized(size), ui::white), row_node(),
                       ui::BackgroundColor{ui::Color::srgb(0.0f, 0.0f, 0.0f, 0.0f)});
}

}  // namespace

// Releases what an entry holds but leaves the entry itself in chat.playing, so the caller erases
// it. Both optionals are reset, so a second call requests no further despawn or removal. With
// streams null the asset removal is skipped.
void teardown(Playing& entry, ecs::Commands& commands,
              engine::asset::Assets<pcm_stream::PcmStream>* streams) {
    entry.stream.cancel();
    if (entry.entity)
        commands.entity(*entry.entity).despawn_recursive();
    if (entry.handle && streams != nullptr)
        (void)streams->remove(entry.handle->id());
    entry.entity.reset();
    entry.handle.reset();
}

void setup(ecs::Commands commands, ecs::ResMut<Chat> chat,
           std::optional<ecs::Res<RadioConnection>> radio) {
    Chat& state = *chat;
    state.prefs_path.reset();
    // The chat options live beside the radio's preference file: for a radio file in prefs/, the
    // path is prefs/ plus kPreferenceFile. Without a radio path there is no options file and the
    // current options stay.
    if (radio && !(*radio)->preference_path.empty())
        state.prefs_path = (*radio)->preference_path.parent_path() / chat_state::kPreferenceFile;
    if (state.prefs_path) {
        // If the file cannot be read within the size limit, the options keep the values they had.
        if (auto text = prefs::read_small(*state.prefs_path, chat_state::kPreferenceFileLimit))
            state.options = chat_state::Options::parse(*text);
    }

    ui::Node panel;
    panel.position_type = ui::PositionType::absolute;
    panel.left = Val::Px(18.0f);
    // Anchored by its bottom edge, so the panel grows upwards as rows become visible.
    panel.bottom = Val::Px(52.0f);
    panel.width = Val::Px(560.0f);
    panel.max_width = Val::Percent(60.0f);
    panel.flex_direction = ui::FlexDirection::column;
    panel.align_items = ui::AlignItems::flex_start;
    panel.row_gap = Val::Px(2.0f);
    ecs::EntityCommands root = commands.spawn(panel, ui::ZIndex{75}, ChatPanel{});
    // One row per possible log line; render() matches the index to the visible lines. Spawn order
    // is the order from top to bottom, so options, input and status come below the log.
    for (std::uint32_t i = 0; i < chat_state::ChatLog::kMaxLines; ++i)
        spawn_row(root, 16.0f, LogLine{i});
    spawn_row(root, 13.0f, OptionsRow{});
    spawn_row(root, 17.0f, InputRow{});
    spawn_row(root, 15.0f, StatusRow{});

    ui::Node memories;
    memories.position_type = ui::PositionType::absolute;
    memories.left = Val::Percent(18.0f);
    memories.top = Val::Percent(10.0f);
    memories.width = Val::Percent(64.0f);
    memories.padding = ui::UiRect::all(Val::Px(18.0f));
    commands.spawn(MemoriesPanel{}, memories,
                   ui::Text::of("", ui::TextFont::sized(16.0f), ui::white),
                   ui::BackgroundColor{kPanelBackground}, ui::UiVisibility{ui::Visibility::hidden},
                   ui::ZIndex{70});

    ui::Node prompt;
    prompt.position_type = ui::PositionType::absolute;
    prompt.left = Val::Percent(28.0f);
    prompt.top = Val::Px(96.0f);
    prompt.width = Val::Percent(44.0f);
    prompt.padding = ui::UiRect::px(14.0f, 14.0f, 10.0f, 10.0f);
    commands.spawn(IdentifyPrompt{}, prompt,
                   ui::Text::of("", ui::TextFont::sized(17.0f), kPromptText),
                   ui::BackgroundColor{kPromptBackground}, ui::UiVisibility{ui::Visibility::hidden},
                   ui::ZIndex{40});
}

}  // namespace chat

void ChatPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // A Chat or Mic inserted before the plugin is built is kept instead of being overwritten.
    if (!app.world().contains_resource<Chat>())
        app.insert_resource(Chat{});
    if (!app.world().contains_resource<Mic>())
        app.insert_resource(Mic{});
    app.init_resource<KeyboardOwner>();
    app.add_message<ChatNotice>();
    app.add_systems(engine::app::Startup, ecs::system<&chat::setup>().in_set<ChatSet>());
    app.configure_sets(engine::app::Update, ecs::set<NpcControlsSet>());
    // The chain fixes the order within a frame, so a clip taken in by receive() can reach
    // playback() in the same update.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&chat::receive>(), ecs::system<&chat::controls>(),
                               ecs::system<&chat::playback>(), ecs::system<&chat::render>())
                        .after<NpcControlsSet>()
                        .in_set<ChatSet>());
}

}  // namespace kovali
