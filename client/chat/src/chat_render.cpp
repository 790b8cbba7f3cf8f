// The chat panel from `Chat` each frame: the log rows with their fading, the options, input and
// recording rows, the memories panel, the identify prompt and the bubbles over speakers within
// 45 m. Texts, display values and colours are written only when they change.
#include <fmt/format.h>

#include <engine/render/viewport_projection.hpp>

#include "kovali/chat/chat_plugin.hpp"
#include "kovali/chat/social.hpp"

namespace kovali::chat {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;

namespace {

// Measured from the camera to the bubble's anchor, not between players.
constexpr float kBubbleRange = 45.0f;
constexpr float kBubbleLift = 1.05f;
// Fixed, so that half of it can be subtracted to centre a bubble over its speaker.
constexpr float kBubbleWidth = 280.0f;
constexpr ui::Color kNoticeText{0.72f, 0.86f, 0.95f, 1.0f};
constexpr ui::Color kOptionsText{0.66f, 0.8f, 0.9f, 1.0f};
constexpr ui::Color kStatusText{1.0f, 0.45f, 0.4f, 1.0f};
constexpr ui::Color kRowBackground{0.075f, 0.05f, 0.17f, 0.66f};
constexpr ui::Color kBubbleText{0.06f, 0.07f, 0.1f, 1.0f};
constexpr ui::Color kBubbleBackground{0.97f, 0.98f, 1.0f, 0.93f};

ui::Color with_alpha(ui::Color color, float alpha) {
    color.a = alpha;
    return color;
}

// What one row should show in this frame. Empty text hides the row, and a background left unset
// keeps the colour the row already has.
struct RowLook {
    std::string text;
    ui::Color color = ui::white;
    std::optional<ui::Color> background;
};

// What the server offers comes before the player's own choice: with stt missing the mic reads
// "unavailable" even if it is switched on. Hearing voices depends on the local option alone.
std::string options_text(const Chat& chat) {
    const auto& server = chat.server;
    const auto& options = chat.options;
    const char* mic = !server.stt ? "unavailable" : options.mic ? "hold C" : "off";
    const char* speak = !server.tts ? "unavailable" : options.speak ? "on" : "off";
    return fmt::format(
        "F1 Mic: {}  |  F2 Speak my messages: {}  |  F3 Hear voices: {}  |  F4 My voice: {}", mic,
        speak, options.hear ? "on" : "off", server.label());
}

// Takes the node as a plain reference, so the caller has to report a changed display itself. The
// text is set before the colour because set() makes sure there is a span to colour.
void show_row(ui::Node& node, ecs::Mut<ui::Text> text, ecs::Mut<ui::BackgroundColor> background,
              const RowLook& look) {
    const ui::Display display = look.text.empty() ? ui::Display::none : ui::Display::flex;
    if (node.display != display)
        node.display = display;
    set(text, look.text);
    if (!text.read().spans.empty() && text.read().spans.front().color != look.color)
        text->spans.front().color = look.color;
    if (look.background && background.read().color != *look.background)
        background->color = *look.background;
}

// Without a value the text is emptied as well as hidden, so no old content is left for the next
// time the panel opens.
void show_panel(ecs::Mut<ui::Text> text, ecs::Mut<ui::UiVisibility> visibility,
                std::optional<std::string> shown) {
    set(text, shown ? *shown : std::string());
    const ui::Visibility value = shown ? ui::Visibility::visible : ui::Visibility::hidden;
    if (visibility.read().value != value)
        visibility->value = value;
}

// Distances in pixels from the window's left and bottom edges to the bubble box.
struct Placement {
    float left = 0.0f;
    float bottom = 0.0f;
    std::string text;
};

}  // namespace

void render(
    ecs::Commands commands, ecs::ResMut<Chat> chat_res, ecs::Res<engine::time::RealTime> clock,
    ecs::Res<Mic> mic, Panels panels,
    ecs::Query<const engine::window::Window&, ecs::With<engine::window::PrimaryWindow>> windows,
    MainCameras cameras, PlayerPlaces players,
    ecs::Query<ui::Node&, ui::Text&, ui::BackgroundColor&, ecs::Maybe<const LogLine&>,
               ecs::Has<OptionsRow>, ecs::Has<InputRow>, ecs::Has<StatusRow>, ecs::With<ChatRow>>
        rows,
    ecs::Query<ecs::Entity, const BubbleBox&, ui::Node&, const ecs::Children&> boxes,
    ecs::Query<ui::Text&, ecs::With<BubbleText>> bubble_texts,
    ecs::Query<ui::Text&, ui::UiVisibility&, ecs::With<MemoriesPanel>> memories,
    ecs::Query<ui::Text&, ui::UiVisibility&, ecs::Without<MemoriesPanel>, ecs::With<IdentifyPrompt>>
        prompts) {
    const double now = clock->elapsed_secs_f64();
    // Pruning is the only write; the rest reads.
    chat_res.bypass_change_detection().bubbles.prune(now);
    // Read access for the rest of the run, so drawing the chat does not mark it as changed.
    const Chat& chat = chat_res.read();
    const bool other_open = panels.other_open();
    const auto visible = chat.log.visible(now, chat.draft.open);
    const auto progress = mic->progress();

    // 2. Rows.
    for (auto [node, text, background, line, options, input, status] : rows) {
        // Starts out empty, so a row that no branch below fills is hidden.
        RowLook look;
        if (line != nullptr) {
            look.color = with_alpha(ui::white, 0.0f);
            // Rows beyond the number of visible lines stay empty, and another open screen empties
            // them all.
            if (!other_open && line->index < visible.size()) {
                const auto& shown = visible[line->index];
                look.text = shown.line->display();
                // A line without a speaker is a notice and gets the notice colour; both kinds take
                // the line's current alpha.
                look.color =
                    with_alpha(shown.line->speaker.empty() ? kNoticeText : ui::white, shown.alpha);
                // The background fades with the text from its own base alpha: at a line alpha of
                // 0.5 it is 0.66 * 0.5 = 0.33.
                look.background = with_alpha(kRowBackground, kRowBackground.a * shown.alpha);
            }
        } else if (options) {
            if (chat.draft.open)
                look = {options_text(chat), kOptionsText, kRowBackground};
        } else if (input) {
            if (chat.draft.open)
                look = {fmt::format("Say: {}_      (Enter send, Esc close, /memories)",
                                    chat.draft.text),
                        ui::white, kRowBackground};
        } else if (status) {
            if (progress)
                look = {fmt::format("REC {:.1f}s   (release C to send)", progress->second),
                        kStatusText, kRowBackground};
        }
        // An empty options, input or status row keeps its present colour. With the default white
        // it would be recoloured on hiding and again on showing, each time marking the text as
        // changed.
        if (look.text.empty() && line == nullptr)
            look.color = text.read().spans.empty() ? ui::white : text.read().spans.front().color;
        // Display is compared before it is written.
        ui::Node& n = node.bypass_change_detection();
        const ui::Display before = n.display;
        show_row(n, text, background, look);
        // The write went through the bypassed reference, so the change is flagged by hand, and
        // only if the display really differs.
        if (n.display != before)
            node.set_changed();
    }

    // 3. Memories panel; 4. identify prompt.
    for (auto [text, visibility] : memories) {
        std::optional<std::string> shown;
        if (chat.memories_panel) {
            std::string page =
                chat_state::memories_text(chat.memories_panel->entries, chat.memories_panel->page);
            // An empty page text hides the panel, although chat.memories_panel is still set.
            if (!page.empty())
                shown = std::move(page);
        }
        show_panel(text, visibility, std::move(shown));
    }
    for (auto [text, visibility] : prompts) {
        std::optional<std::string> shown;
        // Another open screen only hides the question. chat.identify stays set, so it can come
        // back when that screen closes.
        if (chat.identify && !other_open)
            shown =
                fmt::format("Was {} a person or a resident?    1 person    2 resident    3 skip",
                            chat.identify->name);
        show_panel(text, visibility, std::move(shown));
    }

    // 5. Bubbles.
    std::map<std::uint32_t, Placement> placements;
    // The first match is used. If there is no window or no camera, the placements stay empty and
    // the loop over the boxes removes every bubble.
    const engine::window::Window* window = nullptr;
    for (const engine::window::Window& w : windows) {
        window = &w;
        break;
    }
    const engine::render::Camera* camera = nullptr;
    const engine::transform::GlobalTransform* placed = nullptr;
    for (auto [c, g] : cameras) {
        camera = &c;
        placed = &g;
        break;
    }
    // An open screen also leaves the placements empty, so existing bubbles are despawned and
    // spawned anew afterwards.
    if (window != nullptr && camera != nullptr && !other_open && !chat.bubbles.all().empty()) {
        const glm::vec3 eye = placed->translation();
        for (const auto& [speaker, bubble] : chat.bubbles.all()) {
            std::optional<glm::vec3> at;
            for (auto [player, transform] : players)
                if (player.id == speaker) {
                    at = transform.translation;
                    break;
                }
            // A speaker without an avatar gets no box, but the bubble itself stays in the chat
            // until it is pruned.
            if (!at)
                continue;
            const glm::vec3 anchor = *at + glm::vec3(0.0f, kBubbleLift, 0.0f);
            // A distance of exactly 45 is still shown.
            if (glm::distance(anchor, eye) > kBubbleRange)
                continue;
            const auto projected =
                engine::render::world_to_window(*camera, placed->matrix(), *window, anchor);
            // Without a projected point there is no place on screen for the bubble, so it is left
            // out.
            if (!projected)
                continue;
            // The projection counts y from the top and the box is placed from the bottom, hence
            // the subtraction. In a window 720 high, a point at (640, 200) gives left = 640 - 140
            // = 500 and bottom = 720 - 200 = 520.
            placements[speaker] = Placement{
                projected->x - kBubbleWidth / 2.0f, window->resolution.height() - projected->y,
                bubble.typing ? fmt::format("{} ...", bubble.speaker)
                              : fmt::format("{}: {}", bubble.speaker, bubble.text)};
        }
    }
    // Brings the boxes in line with the placements: a box without a placement is despawned, one
    // with a placement is moved and relabelled.
    for (auto [entity, box, node, children] : boxes) {
        const auto found = placements.find(box.speaker);
        if (found == placements.end()) {
            commands.entity(entity).despawn_recursive();
            continue;
        }
        const Placement& placement = found->second;
        // Each side is compared before it is written, so a bubble that holds still does not mark
        // its node as changed.
        if (node.read().left != Val::Px(placement.left))
            node->left = Val::Px(placement.left);
        if (node.read().bottom != Val::Px(placement.bottom))
            node->bottom = Val::Px(placement.bottom);
        for (ecs::Entity child : children.get())
            if (ecs::Mut<ui::Text> text = bubble_texts.get(child))
                set(text, placement.text);
        // Whatever is left after this loop has no box yet. Without the erase, each frame would
        // spawn another box for the same speaker.
        placements.erase(found);
    }
    for (auto& [speaker, placement] : placements) {
        ui::Node box;
        box.position_type = ui::PositionType::absolute;
        box.left = Val::Px(placement.left);
        box.bottom = Val::Px(placement.bottom);
        // The box keeps the full width and centres its label, so a short text still sits in the
        // middle over the speaker. The label's maximum width makes a longer text wrap inside the
        // box.
        box.width = Val::Px(kBubbleWidth);
        box.flex_direction = ui::FlexDirection::row;
        box.justify_content = ui::JustifyContent::center;
        ui::Node label;
        label.max_width = Val::Px(kBubbleWidth);
        label.padding = ui::UiRect::px(9.0f, 9.0f, 5.0f, 5.0f);
        // The speaker id in BubbleBox is how the next frame finds this box again.
        commands.spawn(BubbleBox{speaker}, box, ui::ZIndex{8})
            .spawn_child(
                BubbleText{}, label,
                ui::Text::of(std::move(placement.text), ui::TextFont::sized(15.0f), kBubbleText),
                ui::BorderRadius::px(9.0f), ui::BackgroundColor{kBubbleBackground});
    }
}

}  // namespace kovali::chat
