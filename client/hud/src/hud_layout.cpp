/*
 * Builds the HUD's node tree in setup and leaves the filling and showing of it to other systems.
 * The builders that take ecs::Commands spawn one root each, tagged with a Part, and hang children
 * under it that carry a Slot or an index component, by which later code finds them. Pictures are
 * registered first because the minimap nodes need their ids, and the map's id is also kept in the
 * MapImage resource so that it can be repainted. Roots start hidden, except the connecting band.
 */
#include "kovali/hud/hud_layout.hpp"

#include <numbers>
#include <optional>
#include <string>

#include <engine/ecs/name.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/hud/hud_style.hpp"
#include "kovali/kernel/fatal.hpp"
#include "kovali/kernel/layout_nodes.hpp"

namespace kovali::game_hud {

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;
using Commands = ecs::EntityCommands;

// Turns a square node onto its corner, which is how the venue mark, the site marks and the reticle
// become diamonds.
constexpr float quarter_turn_half = std::numbers::pi_v<float> / 4.0F;  // 45 degrees

// A position in the arrow picture, measured in pixels: x grows to the right with the columns and y
// downwards with the rows.
struct Point {
    double x;
    double y;
};

// Inside or on an edge of the triangle, whatever its winding.
bool in_triangle(Point p, Point a, Point b, Point c) {
    // The sign of this cross product tells on which side of the line through from and to the point
    // q lies; zero means that it is on the line.
    auto side = [](Point from, Point to, Point q) {
        return (to.x - from.x) * (q.y - from.y) - (to.y - from.y) * (q.x - from.x);
    };
    const double ab = side(a, b, p);
    const double bc = side(b, c, p);
    const double ca = side(c, a, p);
    // Inside means the same side of all three edges. For (11, 10) in the triangle (11, 1), (2,
    // 20), (20, 20) the values are -81, -180 and -81, so the second half accepts it; with two
    // corners swapped the signs flip and the first half does. The comparisons include zero, so
    // edges count as inside, which matters where arrow_picture cuts a notch: the notch's own edge
    // is removed too.
    return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

ui::Node absolute() {
    ui::Node node;
    node.position_type = ui::PositionType::absolute;
    return node;
}

// Copies the view into a string, so the caller's text need not outlive the call.
ui::Text medium(std::string_view text, float size, ui::Color color) {
    return ui::Text::of(std::string(text), ui::TextFont::sized(size), color);
}

ui::UiVisibility hidden() {
    return {ui::Visibility::hidden};
}

// Splits the one value from neon() into a border and a shadow component. It works on an entity
// that is already spawned, so it comes after the spawn call.
void add_neon(Commands& entity, ui::Color first, ui::Color second, float glow) {
    Neon style = neon(first, second, glow);
    entity.insert(std::move(style.border), std::move(style.shadow));
}

// A text the readouts rewrite, empty until then.
void slot_text(Commands& parent, Slot slot, ui::Text text, ui::Node node = {}) {
    // The Slot sits on the text entity itself, so a readout can find the text without walking down
    // from its root. Each Slot is used for one text in this file; reusing one would make two texts
    // answer to it.
    parent.spawn_child(node, std::move(text), slot);
}

// Registers a square RGBA picture, four bytes per pixel, so rgba must hold size * size * 4 bytes.
// A refused picture ends in fatal(), and the dereference after it relies on that call not
// returning.
ui::UiImageId add_picture(ui::UiImages& images, std::uint32_t size,
                          std::vector<std::uint8_t> rgba) {
    auto id = images.add({size, size}, std::move(rgba));
    if (!id)
        crash_handling::fatal("HUD picture: " + id.error());
    return *id;
}

void minimap(ecs::Commands& commands, ui::UiImageId map, ui::UiImageId arrow) {
    ui::Node frame = absolute();
    frame.left = Val::Px(18.0F);
    frame.top = Val::Px(18.0F);
    // The 182 px side less two 3 px borders leaves 176 px inside, the picture_side of
    // hud_minimap.cpp, whose half_side of 88 turns marker positions into pixel offsets. Change the
    // frame or its border and those constants must follow.
    frame.width = Val::Px(182.0F);
    frame.height = Val::Px(182.0F);
    frame.border = ui::UiRect::all(Val::Px(3.0F));
    Commands root = commands.spawn(frame, ui::BorderRadius::all(Val::Percent(50.0F)),
                                   ui::BorderColor{palette::cyan}, ui::ZIndex{12}, Part::Minimap,
                                   ecs::Name("Minimap"), hidden());
    add_neon(root, palette::cyan, palette::pink, 0.45F);

    // The picture is the first child because later siblings are drawn over earlier ones: dots,
    // venue, sites, the N and finally the arrow end up on top of it.
    ui::Node picture = absolute();
    picture.left = Val::Px(0.0F);
    picture.top = Val::Px(0.0F);
    picture.width = Val::Px(static_cast<float>(minimap_size));
    picture.height = Val::Px(static_cast<float>(minimap_size));
    root.spawn_child(picture, ui::ImageNode{map});

    // A fixed pool of dots. The minimap system gives list entry i to the node with Dot{i}, resizes
    // and recolours it, and hides those left over, so the 6 px and the white are only starting
    // values. Raising the count lets more markers appear.
    for (std::size_t i = 0; i < 28; ++i) {
        ui::Node dot = absolute();
        dot.width = Val::Px(6.0F);
        dot.height = Val::Px(6.0F);
        root.spawn_child(dot, ui::BorderRadius::all(Val::Percent(50.0F)),
                         ui::BackgroundColor{palette::white}, Dot{i}, hidden());
    }
    ui::Node venue = absolute();
    // This side is repeated as 12.0F where the minimap system places the mark. That call does not
    // resize the node, so the two numbers must agree or the mark sits off its target.
    venue.width = Val::Px(12.0F);
    venue.height = Val::Px(12.0F);
    venue.border = ui::UiRect::all(Val::Px(2.0F));
    root.spawn_child(venue, ui::BorderColor{palette::gold},
                     ui::BackgroundColor{ui::Color::srgb(1.0F, 0.84F, 0.4F, 0.35F)},
                     ui::BorderRadius::px(3.0F), ui::UiRotation{quarter_turn_half}, VenueMark{},
                     hidden());
    // At most four sites can be marked, matched by index to the mission's site list. The 11 px
    // side must agree with the size used when they are placed.
    for (std::size_t i = 0; i < 4; ++i) {
        ui::Node site = absolute();
        site.width = Val::Px(11.0F);
        site.height = Val::Px(11.0F);
        site.border = ui::UiRect::all(Val::Px(2.0F));
        root.spawn_child(site, ui::BorderColor{palette::pink},
                         ui::BackgroundColor{ui::Color::srgb(1.0F, 0.42F, 0.78F, 0.4F)},
                         ui::BorderRadius::px(2.0F), ui::UiRotation{quarter_turn_half}, SiteMark{i},
                         hidden());
    }
    root.spawn_child(absolute(), medium("N", 12.0F, palette::pink), North{});
    // Unlike the marks, the arrow never moves: it stays at the centre of the map and only its
    // rotation is updated. Zero radians leaves it pointing up, as it is drawn in arrow_picture.
    ui::Node heading_arrow = absolute();
    heading_arrow.left = Val::Px(77.0F);
    heading_arrow.top = Val::Px(77.0F);
    heading_arrow.width = Val::Px(static_cast<float>(arrow_size));
    heading_arrow.height = Val::Px(static_cast<float>(arrow_size));
    root.spawn_child(heading_arrow, ui::ImageNode{arrow}, ui::UiRotation{0.0F}, Arrow{});
}

void place_card(ecs::Commands& commands) {
    ui::Node card = absolute();
    card.left = Val::Px(18.0F);
    card.top = Val::Px(206.0F);
    card.padding = ui::UiRect::px(12.0F, 12.0F, 7.0F, 7.0F);
    card.border = ui::UiRect::px(3.0F, 0.0F, 0.0F, 0.0F);
    card.flex_direction = ui::FlexDirection::column;
    card.row_gap = Val::Px(2.0F);
    Commands root = commands.spawn(
        card, ui::BorderColor{palette::cyan},
        ui::BorderRadius{Val::Px(4.0F), Val::Px(14.0F), Val::Px(14.0F), Val::Px(4.0F)},
        ui::BackgroundColor{ui::Color::srgb(0.075F, 0.05F, 0.17F, 0.72F)}, ui::ZIndex{12},
        Part::PlaceCard, hidden());
    // The card has no width of its own and grows with its texts, so the two lines given this node
    // wrap at 420 px instead of stretching it further.
    ui::Node wrapped;
    wrapped.max_width = Val::Px(420.0F);
    slot_text(root, Slot::Place, heading("", 17.0F, palette::white));
    slot_text(root, Slot::ClockWeather, medium("", 13.0F, palette::mist));
    slot_text(root, Slot::VisaLine, medium("", 12.0F, palette::mist), wrapped);
    slot_text(root, Slot::Boosts, medium("", 12.0F, palette::cyan));
    slot_text(root, Slot::Notice, medium("", 13.0F, palette::pink), wrapped);
}

void connecting(ecs::Commands& commands) {
    // Pinned to both screen edges with its content centred, the band keeps a card of unknown width
    // in the middle. It spans the whole screen, hence the pass policy, which lets the pointer
    // reach what lies beneath. The mission result uses the same arrangement.
    ui::Node band = absolute();
    band.left = Val::Px(0.0F);
    band.right = Val::Px(0.0F);
    band.top = Val::Px(22.0F);
    band.justify_content = ui::JustifyContent::center;
    Commands root = commands.spawn(band, ui::FocusPolicy::pass, ui::ZIndex{12}, Part::Connecting,
                                   ui::UiVisibility{ui::Visibility::visible});
    ui::Node card;
    card.padding = ui::UiRect::px(14.0F, 14.0F, 8.0F, 8.0F);
    Commands inner =
        root.spawn_child(card, ui::BorderRadius::px(8.0F), ui::BackgroundColor{palette::panel});
    // The one slot in this file that starts with words, because its band is visible from the start
    // and would otherwise show an empty card.
    slot_text(inner, Slot::StatusLine, medium("Connecting...", 15.0F, palette::white));
}

void objective_tracker(ecs::Commands& commands) {
    ui::Node card = absolute();
    card.right = Val::Px(132.0F);
    card.top = Val::Px(18.0F);
    card.width = Val::Px(300.0F);
    card.padding = ui::UiRect::px(14.0F, 14.0F, 10.0F, 10.0F);
    card.border = ui::UiRect::all(Val::Px(2.0F));
    // The column lays the texts out in the order they are spawned, so the order of the slot_text
    // calls below is the order on screen.
    card.flex_direction = ui::FlexDirection::column;
    card.row_gap = Val::Px(3.0F);
    Commands root = commands.spawn(
        card, ui::BorderColor{palette::pink},
        ui::BorderRadius{Val::Px(16.0F), Val::Px(4.0F), Val::Px(16.0F), Val::Px(4.0F)},
        ui::BackgroundColor{palette::panel}, Breathes{palette::pink}, ui::ZIndex{12},
        Part::ObjectiveTracker, ecs::Name("Objective tracker"), hidden());
    add_neon(root, palette::pink, palette::violet, 0.4F);
    slot_text(root, Slot::TrackerLabel, heading("", 11.0F, palette::cyan));
    slot_text(root, Slot::TrackerLine, heading("", 18.0F, palette::white));
    slot_text(root, Slot::TrackerDetail, medium("", 12.0F, palette::mist));
    slot_text(root, Slot::TrackerHint, medium("", 12.0F, palette::gold));
}

void mission_result(ecs::Commands& commands) {
    ui::Node band = absolute();
    band.left = Val::Px(0.0F);
    band.right = Val::Px(0.0F);
    band.top = Val::Percent(16.0F);
    band.justify_content = ui::JustifyContent::center;
    Commands root = commands.spawn(band, ui::FocusPolicy::pass, ui::ZIndex{40}, Part::MissionResult,
                                   ecs::Name("Mission result"), hidden());
    ui::Node card;
    card.min_width = Val::Px(420.0F);
    card.align_items = ui::AlignItems::center;
    card.padding = ui::UiRect::px(28.0F, 28.0F, 20.0F, 20.0F);
    card.border = ui::UiRect::all(Val::Px(2.0F));
    card.flex_direction = ui::FlexDirection::column;
    card.row_gap = Val::Px(6.0F);
    Commands inner =
        root.spawn_child(card, ui::BorderColor{palette::pink}, ui::BorderRadius::px(14.0F),
                         ui::BackgroundColor{ui::Color::srgb(0.022F, 0.035F, 0.07F, 0.96F)});
    slot_text(inner, Slot::ResultLabel, medium("", 13.0F, palette::cyan));
    slot_text(inner, Slot::ResultName, medium("", 30.0F, palette::white));
    slot_text(inner, Slot::ResultLine, medium("", 16.0F, palette::gold));
    slot_text(inner, Slot::ResultDetail, medium("", 12.0F, palette::mist));
}

void fade(ecs::Commands& commands) {
    // Covers the screen above everything else built here, 200 being the highest z index in this
    // file. It starts transparent as well as hidden, and passes the pointer on so that it does not
    // block the buttons below it.
    commands.spawn(layout::fill_screen(), ui::BackgroundColor{ui::transparent},
                   ui::FocusPolicy::pass, ui::ZIndex{200}, Part::Fade, hidden());
}

// Builds one clickable button at the right edge; callers choose top so that the buttons do not
// overlap, 18 and 62 at present. The Action component says what a press means, while key is only
// the text shown on the cap.
void corner_button(ecs::Commands& commands, float top, ui::Color edge, Action action,
                   const char* name, std::string_view key, std::string_view label) {
    ui::Node button = absolute();
    button.right = Val::Px(20.0F);
    button.top = Val::Px(top);
    button.align_items = ui::AlignItems::center;
    button.padding = ui::UiRect::px(10.0F, 10.0F, 8.0F, 8.0F);
    button.border = ui::UiRect::all(Val::Px(1.0F));
    button.column_gap = Val::Px(8.0F);
    Commands root = commands.spawn(button, ui::Button{}, action, ui::BorderColor{edge},
                                   ui::BorderRadius::px(8.0F), ui::BackgroundColor{palette::panel},
                                   ui::ZIndex{20}, Part::CornerButton, ecs::Name(name), hidden());
    add_neon(root, edge, palette::violet, 0.3F);
    key_cap(root, key);
    // The label passes the pointer on, so a press on the words still counts as a press on the
    // button.
    root.spawn_child(ui::Node{}, heading(label, 13.0F, palette::white), ui::FocusPolicy::pass);
}

void speedometer(ecs::Commands& commands) {
    ui::Node band = absolute();
    band.left = Val::Px(0.0F);
    band.right = Val::Px(0.0F);
    band.bottom = Val::Px(112.0F);
    band.align_items = ui::AlignItems::center;
    band.flex_direction = ui::FlexDirection::column;
    band.row_gap = Val::Px(1.0F);
    Commands root =
        commands.spawn(band, ui::FocusPolicy::pass, ui::ZIndex{12}, Part::Speedometer, hidden());
    slot_text(root, Slot::Speed, medium("", 34.0F, palette::white));
    slot_text(root, Slot::CarName, medium("", 12.0F, palette::mist));
}

void prompt_row(ecs::Commands& commands) {
    ui::Node row = absolute();
    row.left = Val::Percent(46.0F);
    row.right = Val::Px(150.0F);
    row.bottom = Val::Px(66.0F);
    row.justify_content = ui::JustifyContent::center;
    row.column_gap = Val::Px(18.0F);
    Commands root =
        commands.spawn(row, ui::FocusPolicy::pass, ui::ZIndex{12}, Part::PromptRow, hidden());
    // Three chips are built in advance. The same index goes on the chip, its cap, the key text and
    // the label, so that the pieces of one prompt can be matched. They start with display none
    // rather than hidden, so an unused chip takes no room and the rest stay centred.
    for (std::size_t i = 0; i < 3; ++i) {
        ui::Node chip;
        chip.display = ui::Display::none;
        chip.align_items = ui::AlignItems::center;
        chip.padding = ui::UiRect::px(11.0F, 11.0F, 7.0F, 7.0F);
        chip.border = ui::UiRect::all(Val::Px(1.0F));
        chip.column_gap = Val::Px(9.0F);
        Commands node = root.spawn_child(
            chip, ui::BorderColor{palette::cyan},
            ui::BorderRadius{Val::Px(14.0F), Val::Px(4.0F), Val::Px(14.0F), Val::Px(4.0F)},
            ui::BackgroundColor{palette::panel}, PromptChip{i});
        add_neon(node, palette::cyan, palette::pink, 0.28F);
        ui::Node cap;
        cap.padding = ui::UiRect::px(8.0F, 8.0F, 2.0F, 2.0F);
        // However narrow the row makes the chip, the cap keeps its key name whole: it never
        // shrinks (the label wraps instead) and the name never breaks across lines.
        cap.flex_shrink = 0.0F;
        ui::Text key = heading("", 13.0F, palette::ink);
        key.line_break = ui::LineBreak::no_wrap;
        // The second spawn_child hangs on the cap returned by the first, so the key name lies
        // inside the cap, while the label below is the cap's sibling in the chip.
        node.spawn_child(cap, ui::BorderRadius::px(6.0F), ui::BackgroundColor{palette::cyan},
                         PromptKey{i})
            .spawn_child(ui::Node{}, std::move(key), PromptKeyText{i});
        node.spawn_child(ui::Node{}, medium("", 14.0F, palette::white), PromptLabel{i});
    }
}

void reticle(ecs::Commands& commands) {
    ui::Node diamond = absolute();
    diamond.left = Val::Percent(50.0F);
    diamond.top = Val::Percent(32.0F);
    diamond.width = Val::Px(14.0F);
    diamond.height = Val::Px(14.0F);
    // The negative margins are half of the 14 px side, so it is the diamond's centre, not its
    // corner, that lies at 50% across and 32% down.
    diamond.margin = ui::UiRect::px(-7.0F, 0.0F, -7.0F, 0.0F);
    diamond.border = ui::UiRect::all(Val::Px(2.0F));
    commands.spawn(diamond, ui::BorderColor{palette::cyan}, ui::BorderRadius::px(3.0F),
                   ui::BackgroundColor{ui::transparent}, ui::UiRotation{quarter_turn_half},
                   ui::FocusPolicy::pass, ui::ZIndex{11}, Part::Reticle, hidden());
}

void phone_tile(Commands& page, const PhoneTile& row) {
    ui::Node tile;
    // Two tiles fill a row exactly: the 392 px panel less 2 * 18 padding and 2 * 2 border leaves
    // 352, which is 171 + 10 + 171. Widening a tile or the gap by a pixel drops the second tile to
    // the next line.
    tile.width = Val::Px(171.0F);
    tile.min_height = Val::Px(74.0F);
    tile.padding = ui::UiRect::all(Val::Px(11.0F));
    tile.border = ui::UiRect::all(Val::Px(1.0F));
    tile.flex_direction = ui::FlexDirection::column;
    tile.row_gap = Val::Px(5.0F);
    Commands button = page.spawn_child(
        tile, ui::Button{}, row.action, ui::BorderColor{ui::Color::srgb(0.58F, 0.42F, 1.0F, 0.55F)},
        ui::BorderRadius::px(12.0F), ui::BackgroundColor{palette::tile});
    // Everything inside the tile that is spawned here passes the pointer on, so the whole tile
    // acts as one button.
    Commands line = button.spawn_child(layout::header_row(), ui::FocusPolicy::pass);
    line.spawn_child(ui::Node{}, medium(row.label, 14.0F, palette::white), ui::FocusPolicy::pass);
    key_cap(line, row.key);
    button.spawn_child(ui::Node{}, medium(row.description, 11.0F, palette::mist),
                       ui::FocusPolicy::pass);
}

void phone(ecs::Commands& commands) {
    ui::Node panel = absolute();
    panel.right = Val::Px(250.0F);
    panel.top = Val::Px(72.0F);
    panel.width = Val::Px(392.0F);
    panel.padding = ui::UiRect::all(Val::Px(18.0F));
    panel.border = ui::UiRect::all(Val::Px(2.0F));
    panel.flex_direction = ui::FlexDirection::column;
    panel.row_gap = Val::Px(12.0F);
    Commands root =
        commands.spawn(panel, ui::BorderColor{palette::cyan}, ui::BorderRadius::px(26.0F),
                       ui::BackgroundColor{ui::Color::srgb(0.06F, 0.04F, 0.15F, 0.975F)},
                       ui::ZIndex{60}, Part::Phone, ecs::Name("Phone"), hidden());
    add_neon(root, palette::cyan, palette::pink, 0.35F);

    Commands top = root.spawn_child(layout::header_row());
    slot_text(top, Slot::Clock, medium("", 24.0F, palette::white));
    slot_text(top, Slot::CityPlace, medium("", 12.0F, palette::mist));

    ui::Node grid;
    grid.flex_wrap = ui::FlexWrap::wrap;
    grid.row_gap = Val::Px(10.0F);
    grid.column_gap = Val::Px(10.0F);
    Commands page = root.spawn_child(grid, TilePage{});
    for (const PhoneTile& row : phone_tiles)
        phone_tile(page, row);

    ui::Node leave;
    // With display none the button leaves no gap between the tiles and the hint until it is
    // wanted. It carries its own Part, so it can be switched apart from the phone around it.
    leave.display = ui::Display::none;
    leave.justify_content = ui::JustifyContent::center;
    leave.align_items = ui::AlignItems::center;
    leave.padding = ui::UiRect::px(12.0F, 12.0F, 9.0F, 9.0F);
    leave.border = ui::UiRect::all(Val::Px(1.0F));
    root.spawn_child(leave, ui::Button{}, Action::QuitMission, Part::LeaveMission,
                     ui::BorderColor{palette::pink}, ui::BorderRadius::px(10.0F),
                     ui::BackgroundColor{palette::tile})
        .spawn_child(ui::Node{}, medium("LEAVE MISSION", 14.0F, palette::white),
                     ui::FocusPolicy::pass);
    slot_text(root, Slot::PhoneHint, medium("", 11.0F, palette::mist));
}

}  // namespace

// Draws the heading arrow, pointing up, as a white shape with a dark rim on a transparent ground.
// Each shape is a triangle with a smaller triangle cut out of its base, and the rim is the same
// figure made larger, so it shows only where the white test has failed.
std::vector<std::uint8_t> arrow_picture() {
    std::vector<std::uint8_t> rgba(std::size_t{arrow_size} * arrow_size * 4, 0);
    for (std::uint32_t row = 0; row < arrow_size; ++row) {
        for (std::uint32_t column = 0; column < arrow_size; ++column) {
            // Tests the pixel's centre, not its corner. The centre (10.5, 15.5) lies in the white
            // notch but above the rim's notch, which begins at 17.12, so it turns dark; (10.5,
            // 19.5) lies in both notches and stays transparent.
            const Point p{column + 0.5, row + 0.5};
            std::array<std::uint8_t, 4> colour{};
            if (in_triangle(p, {11, 1}, {2, 20}, {20, 20}) &&
                !in_triangle(p, {2, 20}, {11, 14.52}, {20, 20}))
                colour = {255, 255, 255, 255};
            else if (in_triangle(p, {11, -1.6}, {-0.6, 22.6}, {22.6, 22.6}) &&
                     !in_triangle(p, {-0.6, 22.6}, {11, 17.12}, {22.6, 22.6}))
                colour = {8, 20, 34, 230};
            std::copy(colour.begin(), colour.end(),
                      rgba.begin() + static_cast<std::ptrdiff_t>((row * arrow_size + column) * 4));
        }
    }
    return rgba;
}

void setup(ecs::Commands commands, ecs::ResMut<ui::UiImages> images) {
    // The map starts fully transparent and is painted later by the minimap system, which needs the
    // MapImage resource inserted below and does nothing without it.
    const ui::UiImageId map = add_picture(
        *images, minimap_size, std::vector<std::uint8_t>(minimap_size * minimap_size * 4, 0));
    const ui::UiImageId arrow = add_picture(*images, arrow_size, arrow_picture());
    commands.insert_resource(MapImage{map});
    minimap(commands, map, arrow);
    place_card(commands);
    connecting(commands);
    objective_tracker(commands);
    mission_result(commands);
    fade(commands);
    corner_button(commands, 18.0F, palette::cyan, Action::TogglePhone, "Phone button", "I",
                  "PHONE");
    corner_button(commands, 62.0F, palette::pink, Action::ToggleHelp, "Help button", "?", "HELP");
    speedometer(commands);
    prompt_row(commands);
    reticle(commands);
    phone(commands);
}

}  // namespace kovali::game_hud
