/*
 * Builds the help page from constant tables of paragraphs and key rows. `help_setup` spawns the
 * whole page once at startup, hidden, and `phone` in hud_keys.cpp later shows or hides it
 * according to `HudState::help_open`. The key rows are grouped into sections, and the column
 * tables pick sections by their index, so the order of the sections and those numbers must change
 * together. The accessors hand out views of the same tables that the page is built from.
 */
#include "kovali/hud/hud_help.hpp"

#include <string>

#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/hud/hud_markers.hpp"
#include "kovali/hud/hud_style.hpp"

namespace kovali::game_hud {

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;

// These tables are constants at namespace scope, so the spans returned by the accessors stay valid
// for the whole run.
constexpr HelpParagraph paragraphs[] = {
    {"START A MISSION",
     "Follow a pink beacon (a pink diamond on the minimap) to a shop. Walk in through its door, "
     "go to the glowing post at the back and press V."},
    {"GET ACROSS TOWN",
     "Press K and an air taxi lands beside you. Walk up to it, press V and pick a place. There "
     "are missions near every landing pad."},
    {"BRING SOMEONE",
     "Stand beside a resident and press Y to ask them along. Up to two will follow you, into "
     "missions and air taxis too."},
    {"TALK",
     "Press Enter, type, press Enter. Everyone within 30 metres hears it; say a name to be sure "
     "who answers."},
};

// A row is only text and binds nothing. When a key changes in the code that handles it, its row
// has to be changed by hand.
constexpr KeyRow on_foot[] = {
    {"W A S D", "Move"},
    {"Shift", "Run; runs vault low obstacles"},
    {"Space", "Jump; at a ledge, climb it"},
    {"Space, in the air", "Second jump; hold to glide"},
    {"G", "Grapple line to the marked spot"},
    {"Z", "Slide"},
    {"U", "Unstuck"},
};
constexpr KeyRow fighting[] = {
    {"1 2 3 4", "Fists, laser sword, pistol, rifle (in the city)"},
    {"Q or left mouse", "Strike or fire; hold to chain five"},
    {"E", "Kick; with a gun, its butt"},
    {"R", "Fireball; with the sword, a thrust"},
    {"F", "Dodge roll through an attack"},
    {"Ctrl", "Guard: blows from the front do a fifth"},
    {"V", "Rob someone who is down (criminals)"},
};
constexpr KeyRow camera[] = {
    {"Mouse", "Turn; look up to aim higher"},
    {"Right mouse (hold)", "Look around without turning"},
    {"Esc", "Free the pointer; click the game to take it back"},
    {"Left Alt (hold)", "Free the pointer for one click"},
    {"L", "Mouse look on or off"},
    {"Wheel", "Zoom"},
};
constexpr KeyRow cars[] = {
    {"V", "Get in or out"},
    {"W / S", "Gas, brake and reverse"},
    {"A / D", "Steer"},
    {"Space", "Handbrake"},
};
constexpr KeyRow missions[] = {
    {"V", "Start a mission at a shop terminal"},
    {"V", "Buy, inside a shop that sells"},
    {"X (hold)", "Hack what you aim at: in a mission, or a drone or a moving car in the city"},
    {"Q, at the wheel", "Pulse, in Road Swarm"},
    {"Walk into water", "Swim; Shift swims harder"},
    {"I", "Leave a mission, from the phone"},
};
constexpr KeyRow air_taxis[] = {
    {"K", "Call one to land beside you"},
    {"V", "Board one; then choose where to"},
    {"V, in flight", "Skip a long flight to its landing"},
};
constexpr KeyRow people[] = {
    {"Enter or T", "Chat with people nearby"},
    {"Y", "Ask someone beside you along, or to head off"},
    {"C (hold)", "Talk, when the microphone is on"},
    {"F1 - F4", "Microphone and voice options"},
    {"M", "Mute speech"},
    {"F5", "Reconnect"},
};
constexpr KeyRow panels[] = {
    {"?", "This help"},
    {"I", "Phone: everything below in one menu"},
    {"Tab", "Map and fast travel"},
    {"P", "City games and events"},
    {"J", "Join the event being announced"},
    {"F10", "Homes"},
    {"F6", "Radio"},
    {"B", "Yuvo companion"},
    {"H", "Hide the HUD"},
    {"O", "Jobs: take one, work it, quit it"},
    {"F11", "Anime look on or off"},
    {"F12", "Movement prediction on or off"},
    {"F7", "Developer text"},
};

// The position in this list is the section's number in the column tables below: ON FOOT is 0 and
// PANELS is 7. Inserting a section anywhere but at the end shifts the numbers after it.
constexpr KeySection sections[] = {
    {"ON FOOT", on_foot},
    {"FIGHTING", fighting},
    {"CAMERA", camera},
    {"CARS", cars},
    {"MISSIONS AND SHOPS", missions},
    {"AIR TAXIS", air_taxis},
    {"PEOPLE", people},
    {"PANELS", panels},
};

// The four lists together name each index from 0 to 7 once. A section left out would not appear on
// the page, and an index of 8 would read past the end of `sections`.
constexpr int column_1[] = {0, 2};
// Shows FIGHTING, CARS and PEOPLE, from top to bottom.
constexpr int column_2[] = {1, 3, 6};
constexpr int column_3[] = {4, 5};
constexpr int column_4[] = {7};
// Spans let columns of different lengths sit in one table. Their order here is the order from left
// to right.
constexpr std::span<const int> columns[] = {column_1, column_2, column_3, column_4};

ui::Text medium(std::string_view text, float size, ui::Color color) {
    return ui::Text::of(std::string(text), ui::TextFont::sized(size), color);
}

// A row of a fixed-width label box and a text beside it.
void labelled_row(ecs::EntityCommands& parent, float gap, float label_width, ui::Text label,
                  ui::Text text) {
    ui::Node row;
    row.column_gap = Val::Px(gap);
    ecs::EntityCommands line = parent.spawn_child(row);
    ui::Node box;
    box.width = Val::Px(label_width);
    // Without this a long text beside it could squeeze the box below its set width, and the texts
    // of successive rows would no longer start at the same place.
    box.flex_shrink = 0.0F;
    line.spawn_child(box).spawn_child(ui::Node{}, std::move(label));
    line.spawn_child(ui::Node{}, std::move(text));
}

}  // namespace

std::span<const HelpParagraph> how_to_play() {
    return paragraphs;
}

std::span<const KeySection> key_sections() {
    return sections;
}

// The numbers are indices into the result of `key_sections`, so the two are meant to be read
// together.
std::span<const std::span<const int>> help_columns() {
    return columns;
}

// Spawns the tree from the top down: header, paragraphs, then the table of keys. Nothing is
// rebuilt when the page opens; only its display value changes.
void help_setup(ecs::Commands commands) {
    ui::Node page;
    // Starts hidden. `phone` finds this node by its `ControlsPage` marker and switches it to flex
    // when help is open.
    page.display = ui::Display::none;
    page.position_type = ui::PositionType::absolute;
    // 3 percent on the left and a width of 94 leave 3 on the right. No height is set, so the page
    // grows with its contents.
    page.left = Val::Percent(3.0F);
    page.top = Val::Percent(3.0F);
    page.width = Val::Percent(94.0F);
    page.padding = ui::UiRect::all(Val::Px(22.0F));
    page.border = ui::UiRect::all(Val::Px(2.0F));
    page.flex_direction = ui::FlexDirection::column;
    page.row_gap = Val::Px(12.0F);
    // The border and shadow are moved out of `style` in the spawn call below, so it must not be
    // used after that.
    Neon style = neon(palette::cyan, palette::pink, 0.35F);
    ecs::EntityCommands root = commands.spawn(
        page, ControlsPage{}, ui::BorderColor{palette::cyan}, ui::BorderRadius::px(20.0F),
        ui::BackgroundColor{ui::Color::srgb(0.06F, 0.04F, 0.15F, 0.97F)}, std::move(style.border),
        std::move(style.shadow), ui::ZIndex{70});

    ui::Node header;
    header.align_items = ui::AlignItems::center;
    header.justify_content = ui::JustifyContent::space_between;
    ecs::EntityCommands top = root.spawn_child(header);
    top.spawn_child(ui::Node{}, heading("KEYS AND HOW TO PLAY", 22.0F, palette::white));
    ui::Node close;
    close.padding = ui::UiRect::px(12.0F, 12.0F, 6.0F, 6.0F);
    // `Action::CloseHelp` is all that ties this button to its effect: `keys` collects the action
    // when the button is pressed. The label passes the pointer on, so that a click on the words
    // reaches the button. `phone` repaints the background as the pointer comes and goes.
    top.spawn_child(close, ui::Button{}, Action::CloseHelp, ui::BorderRadius::px(8.0F),
                    ui::BackgroundColor{ui::Color::srgb(0.16F, 0.11F, 0.34F, 1.0F)})
        .spawn_child(ui::Node{}, medium("?  or  Esc  closes", 13.0F, palette::white),
                     ui::FocusPolicy::pass);

    ui::Node block;
    block.flex_direction = ui::FlexDirection::column;
    block.row_gap = Val::Px(5.0F);
    block.padding = ui::UiRect::px(0.0F, 0.0F, 0.0F, 8.0F);
    block.border = ui::UiRect::px(0.0F, 0.0F, 0.0F, 1.0F);
    ecs::EntityCommands intro = root.spawn_child(block);
    for (const HelpParagraph& paragraph : paragraphs)
        labelled_row(intro, 14.0F, 150.0F, heading(paragraph.title, 12.0F, palette::pink),
                     medium(paragraph.text, 13.0F, palette::white));

    ui::Node row;
    row.column_gap = Val::Px(22.0F);
    ecs::EntityCommands table = root.spawn_child(row);
    for (std::span<const int> column : columns) {
        ui::Node share;
        share.flex_direction = ui::FlexDirection::column;
        // Growing from a basis of zero shares the width equally, whatever the length of the texts.
        // In a table 1066 px wide the three gaps take 66, leaving 250 for each of the four
        // columns. With a basis taken from the content, wordier columns would be wider.
        share.flex_grow = 1.0F;
        share.flex_basis = Val::Px(0.0F);
        share.row_gap = Val::Px(3.0F);
        ecs::EntityCommands list = table.spawn_child(share);
        for (int index : column) {
            const KeySection& section = sections[index];
            ui::Node title;
            // The top margin sets a section apart from the rows of the one above it in the same
            // column.
            title.margin = ui::UiRect::px(0.0F, 0.0F, 8.0F, 0.0F);
            list.spawn_child(title, heading(section.title, 12.0F, palette::cyan));
            for (const KeyRow& key : section.rows)
                labelled_row(list, 8.0F, 90.0F, heading(key.key, 12.0F, palette::gold),
                             medium(key.description, 12.0F, palette::mist));
        }
    }
}

}  // namespace kovali::game_hud
