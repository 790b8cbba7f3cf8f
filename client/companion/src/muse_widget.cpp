/*
 * Builds the companion's panel and keeps it current. setup spawns the portrait camera, the first
 * face, the shell whose image shows that camera's picture, and a hidden memory panel. On each run
 * render carries the state of Muse and NpcUi into those nodes, with title_text and memory_text
 * supplying the words, and writes only values that differ. portrait_avatar_place and
 * portrait_camera_height also serve the code that swaps faces later, so a replaced avatar stands
 * and is framed like the first one.
 */
#include "kovali/companion/muse_widget.hpp"

#include <cstdio>
#include <numbers>
#include <utility>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <engine/render/light_units.hpp>
#include <engine/render/visibility.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_instance.hpp>

#include "kovali/text/casing.hpp"
#include "kovali/world/world.hpp"

namespace kovali::muse {
namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace render = engine::render;
using engine::transform::Transform;
using ui::Val;

constexpr ui::Color kViolet = ui::Color::srgb(0.58F, 0.42F, 1.0F);
constexpr ui::Color kPink = ui::Color::srgb(1.0F, 0.34F, 0.72F);
constexpr std::size_t kNotesPerPage = 4;
// Without its head bone the camera stands at a grown person's eye height.
constexpr float kStandardCameraHeight = -98.36F;

// The position is the Control value: spawn_shell casts its loop index to Control and takes the
// label from the same slot. List and enum must keep the same order, with Mute last.
const char* const kButtons[] = {"Chat / B", "Face",    "Voice",   "Chatter",
                                "Memories", "Notes >", "Mute / M"};

ui::Text text_of(std::string text, float size, ui::Color color = ui::white) {
    return ui::Text::of(std::move(text), ui::TextFont::sized(size), color);
}

// Only the text of the first span is replaced; its style and any further spans stay. A text
// without spans gets a default one, since front() needs an element.
void set_text(ui::Text& slot, std::string text) {
    if (slot.spans.empty())
        slot.spans.push_back(ui::TextSpan{});
    slot.spans.front().text = std::move(text);
}

// Writes through the change-marking handle only when the value differs.
template <class T, class V>
void put(ecs::Mut<T>& component, V T::*field, V value) {
    if (component.read().*field != value)
        (*component).*field = std::move(value);
}

void text_put(ecs::Mut<ui::Text>& text, std::string wanted) {
    const ui::Text& now = text.read();
    if (now.spans.empty() || now.spans.front().text != wanted)
        set_text(*text, std::move(wanted));
}

ecs::Entity spawn_camera(ecs::Commands& commands, float height) {
    render::Camera camera;
    camera.order = -10;
    camera.clear = render::ClearColorConfig::Custom;
    camera.clear_color = {0.025F, 0.045F, 0.08F, 1.0F};
    camera.fov_y = 0.55F;
    camera.near_plane = 0.05F;
    camera.far_plane = 5.0F;
    camera.render_layers = kPortraitLayers;
    return commands
        .spawn(PortraitCamera{}, camera, render::CameraTexture{kPortraitWidth, kPortraitHeight},
               render::Exposure{kPortraitEv100}, render::RenderLayers{kPortraitLayers},
               Transform::from_xyz(0.0F, height, 0.5F))
        .id();
}

void spawn_shell(ecs::Commands& commands, ecs::Entity camera) {
    ui::Node shell;
    shell.position_type = ui::PositionType::absolute;
    // Anchored at the bottom right, so the panel grows up and to the left when it opens.
    shell.right = Val::Px(18.0F);
    shell.bottom = Val::Px(18.0F);
    // Holds until render first runs, which sets 250 px when open and 120 px when closed.
    shell.width = Val::Px(206.0F);
    shell.flex_direction = ui::FlexDirection::column;
    shell.row_gap = Val::Px(8.0F);
    shell.padding = ui::UiRect::all(Val::Px(12.0F));
    shell.border = ui::UiRect::all(Val::Px(2.0F));
    ui::BorderRadius corners;
    corners.top_left = Val::Px(16.0F);
    corners.top_right = Val::Px(4.0F);
    corners.bottom_left = Val::Px(16.0F);
    corners.bottom_right = Val::Px(4.0F);
    ui::LinearGradient edge;
    edge.angle = 135.0F * std::numbers::pi_v<float> / 180.0F;
    edge.stops = {{kViolet, Val::Percent(0.0F), 0.5F}, {kPink, Val::Percent(100.0F), 0.5F}};
    ui::ShadowStyle glow;
    glow.color = kViolet.with_alpha(0.35F);
    glow.spread = Val::Px(1.0F);
    glow.blur_radius = Val::Px(14.0F);
    // Above the HUD's cards (z-index 12): in a short window the open panel reaches up beside
    // the objective tracker, whose corner would otherwise cover the panel's title. The phone,
    // the help page and the other panels stay above it.
    ecs::EntityCommands root =
        commands.spawn(Shell{}, shell, ui::UiVisibility{}, ui::ZIndex{13}, corners,
                       ui::BackgroundColor{ui::Color::srgb(0.075F, 0.05F, 0.17F, 0.95F)},
                       ui::BorderColor{kViolet}, ui::BorderGradient{{edge}}, ui::BoxShadow{{glow}});
    root.spawn_child(Label{}, ui::Node{},
                     text_of("ROZO / YOUR YUVO", 14.0F, ui::Color::srgb(0.4F, 0.95F, 1.0F)));

    ui::Node image;
    // 180 by 225 is 4:5, and so are render's 224 by 280 and 96 by 120, which keeps the picture's
    // proportions the same open or closed.
    image.width = Val::Px(180.0F);
    image.height = Val::Px(225.0F);
    // The picture is a button too and carries its own Control, just as the buttons in the row
    // below do.
    root.spawn_child(PortraitImage{}, image, render::CameraImage{camera}, ui::Button{},
                     Control::Chat);

    ui::Node row;
    row.flex_wrap = ui::FlexWrap::wrap;
    row.row_gap = Val::Px(5.0F);
    row.column_gap = Val::Px(5.0F);
    ecs::EntityCommands buttons = root.spawn_child(ButtonRow{}, row);
    for (std::uint8_t c = 0; c <= static_cast<std::uint8_t>(Control::Mute); ++c) {
        ui::Node button;
        button.padding = ui::UiRect::px(8.0F, 8.0F, 5.0F, 5.0F);
        // The label is a child of the button and lets the pointer pass, so a press on the letters
        // still reaches the button.
        buttons
            .spawn_child(button, ui::Button{}, static_cast<Control>(c), ui::BorderRadius::px(6.0F),
                         ui::BackgroundColor{ui::Color::srgb(0.16F, 0.11F, 0.32F, 1.0F)})
            .spawn_child(ui::Node{}, text_of(kButtons[c], 13.0F), ui::FocusPolicy::pass);
    }
}

void spawn_memory_panel(ecs::Commands& commands) {
    ui::Node panel;
    panel.position_type = ui::PositionType::absolute;
    panel.right = Val::Px(236.0F);
    panel.top = Val::Px(90.0F);
    panel.width = Val::Px(500.0F);
    panel.max_height = Val::Percent(75.0F);
    panel.padding = ui::UiRect::all(Val::Px(18.0F));
    commands.spawn(MemoryPanel{}, panel, text_of("", 16.0F),
                   ui::BackgroundColor{ui::Color::srgb(0.025F, 0.04F, 0.075F, 0.98F)},
                   ui::UiVisibility{ui::Visibility::hidden});
}

}  // namespace

// The avatar stands kPortraitDepth below the origin, and portrait_camera_height takes off the same
// depth, so the two have to change together.
Transform portrait_avatar_place() {
    // Half a turn about +Y: the avatar faces the camera.
    return Transform::from_xyz(0.0F, -kPortraitDepth, 0.0F)
        .with_rotation(glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(0.0F, 1.0F, 0.0F)));
}

// Closed, the title is just the name and the key. Open, it shows the conversation's status only
// while the talk is with the companion and that status is not empty. Otherwise it shows the
// companion's own, so the status of a talk with someone else does not appear here.
std::string title_text(const Muse& muse, const NpcUi& npc) {
    const std::string name = text::to_upper(muse.profile.name);
    if (!muse.open)
        return fmt::format("{} / B", name);
    const dialogue::Conversation& conv = npc.conversation;
    const std::string& status =
        conv.target == companion_target && !conv.status.empty() ? conv.status : muse.status;
    return fmt::format("{} / YOUR YUVO\n{} | {}", name, muse.profile.initiative, status);
}

std::string memory_text(const Muse& muse) {
    const auto& notes = muse.profile.notes;
    std::string page;
    // Pages count from 0, while the printed numbers count from 1 and run on across pages: with six
    // notes, page 1 starts at index 4 and lists them as 5 and 6.
    const std::uint64_t first = muse.notes_page * kNotesPerPage;
    for (std::uint64_t n = first; n < notes.size() && n < first + kNotesPerPage; ++n) {
        if (!page.empty())
            page += "\n\n";
        page += fmt::format("{}. {}", n + 1, notes[n].text);
    }
    if (page.empty())
        page = "No saved notes yet";
    return fmt::format(
        "{}'s memories\n\n{}\n\nVisited: {}\n\nIn chat: /remember text \u00b7 /forget N\n"
        "/edit N corrected text \u00b7 Notes > changes page\n"
        "/name name \u00b7 /face 0|1 \u00b7 /voice ryan|vivian\n"
        "/clear confirm clears memories and history\nEsc closes",
        muse.profile.name, page, fmt::join(muse.profile.visited, ", "));
}

// An index past the library, a skeleton without a head or a bone index past the nodes gives the
// standard height. That value already allows for the lowered avatar, so no depth is taken off it.
float portrait_camera_height(const avatar::Library* library, std::size_t index) {
    if (library == nullptr || index >= library->avatars.size())
        return kStandardCameraHeight;
    const animation_data::AvatarData& data = library->avatars[index];
    const auto bone = data.humanoid.find("head");
    if (bone == data.humanoid.end() || bone->second >= data.nodes.size())
        return kStandardCameraHeight;
    // In glm's column order world[3][1] is the bone's y. A head at 1.50 puts the camera 1.54 above
    // the avatar's origin; the avatar's half turn about +Y leaves heights unchanged.
    return data.nodes[bone->second].world[3][1] - kPortraitDepth + 0.04F;
}

void setup(ecs::Commands commands, std::optional<ecs::ResMut<engine::asset::AssetServer>> server,
           std::optional<ecs::Res<avatar::Library>> library) {
    const avatar::Library* avatars = library ? &**library : nullptr;
    // The camera comes first because the shell's picture needs its entity.
    const ecs::Entity camera = spawn_camera(commands, portrait_camera_height(avatars, kFirstFace));
    engine::asset::Handle<engine::vrm::Vrm> model;
    if (server && avatars != nullptr && kFirstFace < avatars->paths.size())
        model = (*server)->load<engine::vrm::Vrm>(avatars->paths[kFirstFace]);
    // prepare_faces works only on roots that exist, so it needs this first face to start from,
    // even when there is no model to load.
    commands.spawn(Face{kFirstFace}, avatar::Avatar{kFirstFace},
                   engine::vrm::VrmInstance{std::move(model)}, portrait_avatar_place(),
                   render::Visibility::Visible, render::InheritedVisibility{},
                   render::RenderLayers{kPortraitLayers});
    spawn_shell(commands, camera);
    spawn_memory_panel(commands);
}

void render(ecs::Res<Muse> muse_res, ecs::Res<NpcUi> npc, ShellNodes shells,
            PortraitNodes portraits, RowNodes rows, LabelTexts labels, MemoryNodes memories,
            PortraitCameras cameras, ecs::Local<PortraitNotice> notice) {
    const Muse& muse = *muse_res;
    bool portrait_failed = false;
    for (auto [entity, camera, failed] : cameras) {
        // A hidden panel needs no picture, so its camera is switched off with it.
        put(camera, &render::Camera::active, !muse.hidden);
        if (failed != nullptr) {
            portrait_failed = true;
            // The failure can still be there on later runs; the flag in the Local keeps the
            // message to one.
            if (!notice->said) {
                std::fprintf(stderr, "Companion portrait unavailable: %s\n",
                             failed->reason.c_str());
                notice->said = true;
            }
        }
    }
    for (auto [node, visibility] : shells) {
        put(node, &ui::Node::width, Val::Px(muse.open ? 250.0F : 120.0F));
        put(visibility, &ui::UiVisibility::value,
            muse.hidden ? ui::Visibility::hidden : ui::Visibility::visible);
    }
    for (auto node : portraits) {
        put(node, &ui::Node::width, Val::Px(muse.open ? 224.0F : 96.0F));
        put(node, &ui::Node::height, Val::Px(muse.open ? 280.0F : 120.0F));
        // Display none takes the picture out of the layout, so a failed portrait leaves no gap.
        // The cameras have to be looked at first, as they decide portrait_failed.
        put(node, &ui::Node::display, portrait_failed ? ui::Display::none : ui::Display::flex);
    }
    for (auto node : rows)
        put(node, &ui::Node::display, muse.open ? ui::Display::flex : ui::Display::none);
    for (auto text : labels)
        text_put(text, title_text(muse, *npc));
    for (auto [text, visibility] : memories) {
        // Kept up to date while hidden too, so the panel is right as soon as it opens.
        text_put(text, memory_text(muse));
        put(visibility, &ui::UiVisibility::value,
            muse.memories && !muse.hidden ? ui::Visibility::visible : ui::Visibility::hidden);
    }
}

}  // namespace kovali::muse
