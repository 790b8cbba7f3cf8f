// The city games' screen nodes and marker assets, built once at start-up.
#include <cstdint>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

#include <engine/ecs/name.hpp>
#include <engine/mesh/shapes.hpp>

#include "kovali/games/arcade_screens.hpp"
#include "kovali/games/venue_markers.hpp"
#include "kovali/kernel/layout_nodes.hpp"

namespace kovali::arcade {

namespace {

namespace ui = engine::ui;
using ui::Color;
using ui::Val;

constexpr Color white = ui::white;
constexpr Color amber = Color::srgb(1.0F, 0.8F, 0.4F);
constexpr Color cyan = Color::srgb(0.35F, 0.9F, 0.85F);
// The guidance card takes its background from here; the strip writes out the same four numbers
// itself, so changing this one leaves the strip as it was.
constexpr Color night = Color::srgb(0.018F, 0.035F, 0.065F, 0.95F);

using layout::column;
using layout::row;
using layout::text;

// An absolutely placed card of the given width, at most 92 % of the screen wide.
ui::Node card(float width, float padding, float gap) {
    ui::Node node = column(gap);
    node.position_type = ui::PositionType::absolute;
    node.width = Val::Px(width);
    node.max_width = Val::Percent(92.0F);
    node.padding = ui::UiRect::all(Val::Px(padding));
    return node;
}

// The roots start hidden and stay so until update_ui, or update_reward_toast for the toast, sees
// state that calls for them, so empty slots don't flash up at start.
ui::UiVisibility hidden() {
    return {ui::Visibility::hidden};
}

// Adds a button without a label: arcade::button returns its components as a tuple, and std::apply
// spreads them into one spawn_child call. `name` goes into that tuple; the caller adds the visible
// text as a child of the returned entity.
ecs::EntityCommands spawn_button(ecs::EntityCommands& parent, std::uint32_t kind,
                                 std::uint32_t value, std::string name) {
    return std::apply([&](auto&&... parts) { return parent.spawn_child(std::move(parts)...); },
                      arcade::button(kind, value, std::move(name)));
}

// A button of `kind` named after its label, with the label as its one text child.
void add_button(ecs::EntityCommands& parent, std::uint32_t kind, std::uint32_t value,
                std::string label, float size) {
    // The label is copied for the name here and moved into the text on the next line; moving it
    // first would leave nothing reliable to name the button with.
    ecs::EntityCommands button = spawn_button(parent, kind, value, label);
    button.spawn_child(ui::Node{}, text(std::move(label), size, white));
}

// A join button whose label also carries slot 6.
void add_join_button(ecs::EntityCommands& parent, float size) {
    // Slot 6 lets update_ui rewrite the label while the button's name keeps this text. The
    // guidance card and the panel both have such a button, so one composed line serves both.
    ecs::EntityCommands button = spawn_button(parent, control::join, 0, "JOIN / RETRY \u00b7 J");
    button.spawn_child(ui::Node{}, text("JOIN / RETRY \u00b7 J", size, white), Slot{6});
}

// The toast stacks over every games card, the open panel (60) included, so a reward never hides
// under it; it and its rows let the pointer through, so the panel's close control under its
// corner still takes a click.
constexpr std::int32_t toast_z = 90;

void spawn_toast(ecs::Commands& commands) {
    ui::Node node = card(350.0F, 20.0F, 7.0F);
    node.right = Val::Px(20.0F);
    node.top = Val::Px(88.0F);
    node.border = ui::UiRect::all(Val::Px(1.0F));
    ecs::EntityCommands root = commands.spawn(
        node, ui::BorderRadius::px(16.0F),
        ui::BackgroundColor{Color::srgb(0.025F, 0.045F, 0.085F, 0.98F)},
        ui::BorderColor{Color::srgb(0.35F, 0.77F, 0.67F)}, ui::ZIndex{toast_z}, hidden(),
        ui::FocusPolicy::pass, RewardToast{}, ecs::Name("Game credits received"));
    root.spawn_child(ui::Node{},
                     text("CITY GAMES  /  CREDITS RECEIVED", 11.0F, Color::srgb(0.4F, 0.9F, 0.76F)),
                     ui::FocusPolicy::pass);
    struct Row {
        float size;
        Color colour;
    };
    // The order is that of the lines in update_reward_toast: headline, title, amount, balance now,
    // balance after the reward. The amount gets the largest type, 34 px. Reordering one list
    // without the other would put texts in the wrong style.
    constexpr std::array<Row, 5> rows{{{21.0F, Color::srgb(0.96F, 0.98F, 1.0F)},
                                       {14.0F, Color::srgb(0.68F, 0.78F, 0.9F)},
                                       {34.0F, Color::srgb(1.0F, 0.83F, 0.38F)},
                                       {20.0F, Color::srgb(0.55F, 1.0F, 0.79F)},
                                       {12.0F, Color::srgb(0.65F, 0.75F, 0.85F)}}};
    for (std::uint8_t i = 0; i < rows.size(); ++i)
        root.spawn_child(ui::Node{}, text("", rows[i].size, rows[i].colour), ui::FocusPolicy::pass,
                         RewardSlot{i});
}

// A line of the strip: a row as wide as the strip that centres its text, which shrinks to the
// row and wraps there, its lines centred, when it is wider than the strip.
void add_strip_line(ecs::EntityCommands& strip, std::uint8_t slot, std::string initial,
                    float size) {
    ui::Node line;
    line.align_self = ui::AlignSelf::stretch;
    line.justify_content = ui::JustifyContent::center;
    ui::Text label = text(std::move(initial), size, white);
    label.justify = ui::Justify::center;
    strip.spawn_child(line).spawn_child(ui::Node{}, std::move(label), Slot{slot});
}

// The strip starts at 28 % and is 44 % wide, which leaves 28 % on the right, so it is centred at
// any screen width. Its z of 15 puts it below the other roots: invitation 45, panel 60, guidance
// 65, toast 90.
void spawn_strip(ecs::Commands& commands) {
    ui::Node node = column(4.0F);
    node.position_type = ui::PositionType::absolute;
    node.left = Val::Percent(28.0F);
    node.top = Val::Px(18.0F);
    node.width = Val::Percent(44.0F);
    node.padding = ui::UiRect::px(20.0F, 20.0F, 12.0F, 12.0F);
    node.align_items = ui::AlignItems::center;
    ecs::EntityCommands root =
        commands.spawn(node, ui::BorderRadius::px(12.0F),
                       ui::BackgroundColor{Color::srgb(0.018F, 0.035F, 0.065F, 0.95F)},
                       ui::ZIndex{15}, hidden(), GamesHud{});
    add_strip_line(root, 7, "CITY GAMES", 13.0F);
    add_strip_line(root, 8, "NEXT EVENT", 25.0F);
    add_strip_line(root, 9, "Press P for details", 12.0F);
}

void spawn_invitation(ecs::Commands& commands) {
    ui::Node node = card(365.0F, 19.0F, 11.0F);
    node.right = Val::Px(22.0F);
    node.bottom = Val::Px(96.0F);
    node.border = ui::UiRect::all(Val::Px(1.0F));
    ecs::EntityCommands root =
        commands.spawn(node, ui::BorderRadius::px(14.0F),
                       ui::BackgroundColor{Color::srgb(0.018F, 0.035F, 0.065F, 0.97F)},
                       ui::BorderColor{Color::srgb(0.16F, 0.75F, 0.85F)}, ui::ZIndex{45}, hidden(),
                       InvitationPopup{}, ecs::Name("City game invitation"));
    root.spawn_child(ui::Node{}, text("CITY POP-UP  /  YOU'RE INVITED", 11.0F, cyan));
    root.spawn_child(ui::Node{}, text("", 22.0F, white), Slot{0});
    root.spawn_child(ui::Node{}, text("", 14.0F, amber), Slot{1});
    root.spawn_child(ui::Node{},
                     text("Yes guides you to the venue and requests enrollment when you arrive on "
                          "foot. The server must confirm your place.",
                          12.0F, Color::srgb(0.62F, 0.74F, 0.83F)));
    ecs::EntityCommands buttons = root.spawn_child(row(9.0F));
    add_button(buttons, control::accept, 0, "JOIN NOW  \u00b7  J", 12.0F);
    add_button(buttons, control::decline, 0, "LATER", 12.0F);
}

// A bar of the arrow, 4 px wide, turned about its own centre.
void arrow_bar(ecs::EntityCommands& arrow, float left, float top, float height, float turn) {
    ui::Node bar;
    bar.position_type = ui::PositionType::absolute;
    bar.left = Val::Px(left);
    bar.top = Val::Px(top);
    bar.width = Val::Px(4.0F);
    bar.height = Val::Px(height);
    arrow.spawn_child(bar, ui::BorderRadius::px(2.0F), ui::BackgroundColor{cyan},
                      ui::UiRotation{turn});
}

void spawn_guidance(ecs::Commands& commands) {
    ui::Node node = card(350.0F, 15.0F, 7.0F);
    node.left = Val::Px(22.0F);
    node.top = Val::Px(90.0F);
    ecs::EntityCommands root =
        commands.spawn(node, ui::BorderRadius::px(12.0F), ui::BackgroundColor{night},
                       ui::ZIndex{65}, hidden(), GuidanceHud{}, ecs::Name("Tracked city game"));
    root.spawn_child(ui::Node{}, text("", 16.0F, cyan), Slot{2});
    root.spawn_child(ui::Node{}, text("", 14.0F, amber), Slot{3});
    root.spawn_child(ui::Node{}, text("", 12.0F, white), Slot{5});
    ui::Node line = row(15.0F);
    line.align_items = ui::AlignItems::center;
    ecs::EntityCommands beside = root.spawn_child(line);
    ui::Node box;
    box.width = Val::Px(36.0F);
    box.height = Val::Px(36.0F);
    // Without this a long text beside it could squeeze the box, and the bars, placed in pixels for
    // a 36 px square, would no longer sit round its centre.
    box.flex_shrink = 0.0F;
    // This is the entity update_ui turns: it writes the bearing into this UiRotation, and the
    // three bars follow as children. The text in slot 4 is a sibling, so it stays upright.
    ecs::EntityCommands arrow =
        beside.spawn_child(box, ui::UiRotation{}, ui::UiVisibility{}, DirectionArrow{},
                           ecs::Name("Game direction arrow"));
    // An eighth of a turn, 45 degrees. At rest the arrow points up: the shaft is centred on x = 16
    // + 4 / 2 = 18, the middle of the box, and the head bars are centred at x 12 and 24, y 12.
    // Being 20 px long and turned opposite ways, their upper ends come together near x 18, y 5.
    constexpr float quarter = std::numbers::pi_v<float> / 4.0F;
    arrow_bar(arrow, 16.0F, 6.0F, 27.0F, 0.0F);
    arrow_bar(arrow, 10.0F, 2.0F, 20.0F, quarter);
    arrow_bar(arrow, 22.0F, 2.0F, 20.0F, -quarter);
    beside.spawn_child(ui::Node{}, text("", 13.0F, white), Slot{4});
    ecs::EntityCommands buttons = root.spawn_child(row(8.0F));
    add_join_button(buttons, 12.0F);
    add_button(buttons, control::decline, 0, "STOP JOIN GUIDE", 12.0F);
}

// Builds a backdrop holding one card with a scroll position, then the header, the round texts, the
// action row, the keypad and the footer, in the order they stack. update_ui shows it from
// games.open alone, so the suppression that hides guidance, strip and invitation leaves it open.
void spawn_panel(ecs::Commands& commands) {
    ecs::EntityCommands root = commands.spawn(
        layout::backdrop(), ui::BackgroundColor{Color::srgb(0.005F, 0.012F, 0.025F, 0.72F)},
        ui::ZIndex{60}, hidden(), Panel{});

    ecs::EntityCommands body =
        root.spawn_child(layout::modal_card(660.0F, 92.0F, 94.0F), ui::BorderRadius::px(14.0F),
                         ui::BackgroundColor{Color::srgb(0.02F, 0.035F, 0.065F)},
                         ui::BorderColor{Color::srgb(0.12F, 0.42F, 0.55F)}, ui::ScrollPosition{});

    ecs::EntityCommands top = body.spawn_child(layout::header_row());
    top.spawn_child(ui::Node{},
                    text("KOVALI  /  CITY GAMES", 15.0F, Color::srgb(0.26F, 0.83F, 1.0F)));
    ecs::EntityCommands close = spawn_button(top, control::close, 0, "CLOSE");
    close.spawn_child(ui::Node{}, text("ESC  \u00d7", 13.0F, white));

    // The words in slots 10, 11 and 13 are start values; update_ui replaces a slot's text with the
    // composed line of the same index, even when that line is empty.
    body.spawn_child(ui::Node{}, text("The next pop-up is on its way", 27.0F, white), Slot{10});
    body.spawn_child(ui::Node{}, text("Location will be announced by the city", 13.0F, white),
                     Slot{11});
    body.spawn_child(ui::Node{}, text("", 14.0F, white), Slot{12});
    body.spawn_child(ui::Node{},
                     text("Accept the guide to join on arrival on foot, or use JOIN / J at the "
                          "venue. Only the server confirms enrollment.",
                          13.0F, Color::srgb(0.4F, 0.9F, 0.88F)),
                     Slot{13});

    // Buttons in this row come and go with button_shown, which works by kind: GUIDE and JOIN go
    // once the player has joined, while LEAVE and REFRESH stay and are merely darkened when not
    // enabled.
    ecs::EntityCommands act = body.spawn_child(row(8.0F, 6.0F));
    add_button(act, control::guide, 0, "GUIDE & JOIN ON ARRIVAL", 13.0F);
    add_join_button(act, 13.0F);
    add_button(act, control::leave, 0, "LEAVE GAME", 13.0F);
    add_button(act, control::refresh, 0, "REFRESH", 13.0F);

    body.spawn_child(ui::Node{}, text("", 15.0F, white), Slot{14});

    ecs::EntityCommands pad = body.spawn_child(row(7.0F, 5.0F));
    // The digit travels as the control's value; the kind is the same for the four, so the value is
    // what tells them apart.
    for (std::uint32_t digit = 1; digit <= 4; ++digit)
        add_button(pad, control::digit, digit, std::to_string(digit), 16.0F);
    add_button(pad, control::erase, 0, "\u232b", 13.0F);
    add_button(pad, control::clear, 0, "CLEAR", 13.0F);
    add_button(pad, control::submit, 0, "SUBMIT \u21b5", 13.0F);

    body.spawn_child(ui::Node{}, text("", 13.0F, white), Slot{15});
    body.spawn_child(ui::Node{}, text("", 14.0F, Color::srgb(1.0F, 0.8F, 0.34F)), Slot{16});
    body.spawn_child(ui::Node{},
                     text("P | Games     ESC | Return to city\nMovement games use your normal "
                          "controls. Every input and reward is checked by the server.",
                          11.0F, Color::srgb(0.46F, 0.61F, 0.73F)));
}

}  // namespace

engine::mesh::StandardMaterial marker_material(std::uint32_t rgb) {
    const auto channel = [rgb](int shift) {
        return static_cast<float>((rgb >> shift) & 0xFFU) / 255.0F;
    };
    engine::mesh::StandardMaterial material;
    material.base_color = engine::mesh::srgb(channel(16), channel(8), channel(0), 1.0F);
    material.emissive = glm::vec3(material.base_color) * 1.3F;
    material.unlit = true;
    material.perceptual_roughness = 1.0F;
    material.metallic = 0.0F;
    material.reflectance = 0.5F;
    return material;
}

// Stores the marker resource and spawns the five hidden roots; update_ui and update_reward_toast
// later change these nodes and spawn none themselves.
void setup(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
           ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials) {
    MarkerAssets assets;
    // A cube of edge 1 centred on its origin, so the size that placed() sets as scale is the box's
    // full size.
    assets.mesh = meshes->add(engine::mesh::shapes::cuboid(glm::vec3(0.5F)));
    // The index is the contract with update_markers, which looks a material up by the wanted box's
    // colour, so the materials must keep the palette's order.
    for (std::size_t i = 0; i < venue_markers::palette.size(); ++i)
        assets.materials[i] = materials->add(marker_material(venue_markers::palette[i]));
    commands.insert_resource(std::move(assets));
    spawn_toast(commands);
    spawn_strip(commands);
    spawn_invitation(commands);
    spawn_guidance(commands);
    spawn_panel(commands);
}

}  // namespace kovali::arcade
