// The vitals HUD's nodes, spawned once: the icons, the bars, the panel, the opponent card, the
// hit number slots and the edge bands; and the gradients the drawing systems swap in.
#include <array>
#include <cmath>
#include <numbers>

#include <engine/ecs/name.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/interaction.hpp>

#include "kovali/hud/hud.hpp"
#include "kovali/kernel/layout_nodes.hpp"
#include "kovali/weapons/vitals_hud.hpp"

namespace kovali::vitals_hud {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;

namespace {

// Side of the square icon images in pixels. The nodes below draw them at 17 to 19 px, so they are
// scaled down on screen.
constexpr std::uint32_t icon_size = 40;
// The gradient angles in this file are in radians: 0 points up, pi / 2 right, pi down and 1.5 * pi
// left.
constexpr float pi = std::numbers::pi_v<float>;

// The HUD's palette, then the vitals HUD's own colours.
using game_hud::palette::cyan;
using game_hud::palette::gold;
using game_hud::palette::mist;
using game_hud::palette::pink;
using game_hud::palette::violet;
using game_hud::palette::white;
constexpr ui::Color dark = ui::Color::srgb(0.02F, 0.02F, 0.07F, 0.9F);
constexpr ui::Color bar_border = ui::Color::srgb(0.5F, 0.9F, 1.0F, 0.45F);
constexpr ui::Color green = ui::Color::srgb(0.3F, 0.95F, 0.63F);

// Rasterises a shape into a white image whose alpha is the share of each pixel the shape covers.
// `inside` receives x and y from -1 to 1 with y pointing up, and says whether that point belongs
// to the shape. The colour is left white so that the tint given in image_node decides what is
// seen.
template <class Inside>
engine::mesh::Image icon(Inside inside) {
    engine::mesh::Image image;
    image.width = icon_size;
    image.height = icon_size;
    image.format = engine::mesh::PixelFormat::Rgba8Srgb;
    image.rgba.reserve(std::size_t{icon_size} * icon_size * 4);
    // Centres of four equal strips across a pixel. Used on both axes they give 16 evenly spread
    // samples, which smooths the outline.
    constexpr std::array<float, 4> offsets = {0.125F, 0.375F, 0.625F, 0.875F};
    const float n = static_cast<float>(icon_size);
    for (std::uint32_t r = 0; r < icon_size; ++r) {
        for (std::uint32_t c = 0; c < icon_size; ++c) {
            int hits = 0;
            for (const float oy : offsets)
                for (const float ox : offsets) {
                    // Maps a sample to the range -1 to 1: column 0 with offset 0.125 gives 2 *
                    // 0.125 / 40 - 1 = -0.994, and column 39 with offset 0.875 gives 0.994.
                    const float x = 2.0F * (static_cast<float>(c) + ox) / n - 1.0F;
                    // Rows run downwards while y points up, hence the flipped sign: row 0 lies
                    // near y = 1.
                    const float y = 1.0F - 2.0F * (static_cast<float>(r) + oy) / n;
                    hits += inside(x, y) ? 1 : 0;
                }
            // The multiplication comes before the integer division, so partial cover survives: 8
            // hits give 255 * 8 / 16 = 127, and 16 hits give exactly 255.
            const auto alpha = static_cast<std::uint8_t>(255 * hits / 16);
            image.rgba.insert(image.rgba.end(), {255, 255, 255, alpha});
        }
    }
    return image;
}

// A horizontal flex container with vertically centred children; the gap applies between children,
// not at the ends.
ui::Node row(float gap) {
    ui::Node node;
    node.flex_direction = ui::FlexDirection::row;
    node.column_gap = Val::Px(gap);
    node.align_items = ui::AlignItems::center;
    return node;
}

// Uses the bold font unless `body` is set, so captions such as CREDITS and the police hint have to
// ask for the regular face.
ui::Text text(std::string_view value, float size, ui::Color colour, bool body = false) {
    return ui::Text::of(std::string(value),
                        ui::TextFont::face(body ? ui::default_font_id() : ui::bold_font_id(), size),
                        colour);
}

ui::LinearGradient left_to_right(ui::Color left, ui::Color right) {
    return ui::LinearGradient{pi / 2.0F,
                              {ui::ColorStop{left, Val::Percent(0.0F), 0.5F},
                               ui::ColorStop{right, Val::Percent(100.0F), 0.5F}}};
}

// A neon-framed card's look: the border colour, the 135 degree frame and its glow.
void frame(ecs::EntityCommands& node, ui::Color first, float glow) {
    game_hud::Neon style = game_hud::neon(first, violet, glow);
    node.insert(ui::BorderColor{first}, std::move(style.border), std::move(style.shadow));
}

using ImageHandle = engine::asset::Handle<engine::mesh::Image>;

// Spawns a square image and returns the child's commands, so that a caller can still attach a
// Piece to it. Growing and shrinking are both switched off, because a crowded row would otherwise
// squeeze the icon out of its square shape.
ecs::EntityCommands image_node(ecs::EntityCommands& parent, const ImageHandle& image, float size,
                               ui::Color tint) {
    ui::Node node;
    node.width = Val::Px(size);
    node.height = Val::Px(size);
    node.flex_shrink = 0.0F;
    node.flex_grow = 0.0F;
    return parent.spawn_child(node, ui::ImageAsset{image, tint}, ui::FocusPolicy::pass);
}

}  // namespace

// Uses the implicit heart curve (a² + b² - 1)³ - a²b³ <= 0. The factor 1.25 shrinks the curve to
// fit the image and the 0.15 shifts it downwards: on the middle line, where a = 0, b runs from -1
// to 1, so y runs from -0.92 to 0.68, the notch at the top.
engine::mesh::Image heart_icon() {
    return icon([](float x, float y) {
        const float a = 1.25F * x;
        const float b = 1.25F * y + 0.15F;
        const float base = a * a + b * b - 1.0F;
        return base * base * base - a * a * b * b * b <= 0.0F;
    });
}

// Builds a five-pointed star from ten corners, 36 degrees apart and starting at the top, then
// tests each sample against that outline. The lambda holds the corners by reference, which works
// because icon() finishes before this function returns.
engine::mesh::Image star_icon() {
    std::array<glm::vec2, 10> corners;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const float angle = (90.0F + 36.0F * static_cast<float>(k)) * pi / 180.0F;
        // Even corners are the tips and odd ones the notches between them.
        const float radius = k % 2 == 0 ? 0.98F : 0.42F;
        corners[k] = {radius * std::cos(angle), radius * std::sin(angle)};
    }
    return icon([&corners](float x, float y) {
        bool inside = false;
        // Even-odd test: a ray from the sample towards +x flips `inside` at each side it crosses.
        // `j` trails `i` by one corner and starts at the last, so the closing side from corner 9
        // to corner 0 is tested too.
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const glm::vec2 a = corners[i];
            const glm::vec2 b = corners[j];
            // The first condition holds only if the side's ends lie on different sides of the
            // sample's height. It must come first: it also rules out a horizontal side, for which
            // b.y - a.y would be zero in the division.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    });
}

// A ring between radius 0.70 and 0.97 around a small diamond, with an empty gap between the two.
// The diamond is the set where |x| + |y| is at most 0.42.
engine::mesh::Image coin_icon() {
    return icon([](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        return (r >= 0.70F && r <= 0.97F) || std::abs(x) + std::abs(y) <= 0.42F;
    });
}

// Sorts a share from 0 to 1 into the colour bands that bar_fill expects. The limits belong to the
// lower band: 0.5 gives 1 and 0.25 gives 2. A NaN fails both comparisons and ends up in band 2.
int band(float value) {
    if (value > 0.5F)
        return 0;
    return value > 0.25F ? 1 : 2;
}

// Green for band 0, amber for 1 and red for anything else, so an unexpected number shows the most
// urgent colour.
ui::BackgroundGradient bar_fill(int band) {
    switch (band) {
        case 0:
            return {{left_to_right(ui::Color::srgb(0.16F, 0.86F, 0.6F),
                                   ui::Color::srgb(0.42F, 1.0F, 0.86F))}};
        case 1:
            return {{left_to_right(ui::Color::srgb(1.0F, 0.66F, 0.16F),
                                   ui::Color::srgb(1.0F, 0.9F, 0.4F))}};
        default:
            return {{left_to_right(ui::Color::srgb(0.95F, 0.16F, 0.3F),
                                   ui::Color::srgb(1.0F, 0.45F, 0.5F))}};
    }
}

// `edge` counts top, right, bottom, left, the same order as the placements in setup(); changing
// one means changing the other. `intensity` scales the alpha of the two outer stops: at 0.5 they
// become 0.25 and 0.07, while the inner end stays transparent, so the band has no visible inner
// border.
ui::BackgroundGradient edge_glow(std::size_t edge, float intensity) {
    // From the edge inwards: the top band downwards, the right one leftwards, and so on.
    constexpr std::array<float, 4> angles = {pi, 1.5F * pi, 0.0F, 0.5F * pi};
    constexpr ui::Color red = ui::Color::srgb(1.0F, 0.08F, 0.2F);
    return {{ui::LinearGradient{
        angles[edge % 4],
        {ui::ColorStop{red.with_alpha(0.5F * intensity), Val::Percent(0.0F), 0.5F},
         ui::ColorStop{red.with_alpha(0.14F * intensity), Val::Percent(45.0F), 0.5F},
         ui::ColorStop{red.with_alpha(0.0F), Val::Percent(100.0F), 0.5F}}}}};
}

// Spawns a clipped frame with its layers as children, back to front: the pale trail, the coloured
// fill, the gloss and the tick marks. Later siblings lie over earlier ones, so the spawn order
// matters. The three Piece tags are the handles by which the frame, trail and fill can be found
// later. Used for both the player's health and the opponent's.
void bar(ecs::EntityCommands& parent, Piece frame_piece, Piece trail, Piece fill, Val width,
         float height) {
    ui::Node node;
    node.width = width;
    node.height = Val::Px(height);
    node.border = ui::UiRect::all(Val::Px(1.0F));
    node.overflow_x = ui::Overflow::clip;
    node.overflow_y = ui::Overflow::clip;
    // Half the height as corner radius gives fully round ends: 7.5 px for the 15 px health bar.
    ecs::EntityCommands frame_node =
        parent.spawn_child(node, ui::BorderRadius::px(height / 2.0F), ui::BackgroundColor{dark},
                           ui::BorderColor{bar_border}, ui::FocusPolicy::pass, frame_piece);
    frame_node.spawn_child(layout::fill_screen(),
                           ui::BackgroundColor{ui::Color::srgb(1, 1, 1, 0.85F)},
                           ui::FocusPolicy::pass, trail);
    // Starts in the colours of band 0, matching the "100" that setup() writes next to the health
    // bar.
    frame_node.spawn_child(layout::fill_screen(), bar_fill(0), ui::FocusPolicy::pass, fill);
    ui::Node gloss = layout::fill_screen();
    gloss.height = Val::Percent(42.0F);
    frame_node.spawn_child(gloss, ui::BackgroundColor{ui::Color::srgb(1, 1, 1, 0.17F)},
                           ui::FocusPolicy::pass);
    // Four marks split the bar into five parts of 20 percent each. They come after the fill and so
    // stay visible on top of it.
    for (const float at : {20.0F, 40.0F, 60.0F, 80.0F}) {
        ui::Node tick = layout::fill_screen();
        tick.left = Val::Percent(at);
        tick.width = Val::Px(2.0F);
        frame_node.spawn_child(tick,
                               ui::BackgroundColor{ui::Color::srgb(0.02F, 0.02F, 0.07F, 0.6F)},
                               ui::FocusPolicy::pass);
    }
}

// Builds the whole node tree once, with the panels hidden and the changeable texts mostly empty.
// Nodes that change later carry a Piece with a Kind, plus an index where several share one Kind;
// nodes without a Piece are fixed decoration. Each icon is stored once and its handle shared, so
// all stars use one image.
void setup(ecs::Commands commands, ecs::ResMut<ImageStore> images) {
    const ImageHandle heart = images->add(heart_icon());
    const ImageHandle star = images->add(star_icon());
    const ImageHandle coin = images->add(coin_icon());

    ui::Node panel;
    panel.position_type = ui::PositionType::absolute;
    panel.left = Val::Px(214.0F);
    panel.top = Val::Px(20.0F);
    panel.width = Val::Px(286.0F);
    panel.padding = ui::UiRect::px(13.0F, 13.0F, 10.0F, 10.0F);
    panel.border = ui::UiRect::all(Val::Px(2.0F));
    panel.flex_direction = ui::FlexDirection::column;
    panel.row_gap = Val::Px(7.0F);
    // The panel starts hidden, so its placeholder contents are not shown before the visibility is
    // switched.
    ecs::EntityCommands root = commands.spawn(
        panel, ecs::Name("Vitals"), Piece{Kind::VitalsPanel},
        ui::BorderRadius{Val::Px(6.0F), Val::Px(18.0F), Val::Px(18.0F), Val::Px(6.0F)},
        ui::BackgroundColor{game_hud::palette::panel}, ui::ZIndex{12},
        ui::UiVisibility{ui::Visibility::hidden});
    frame(root, cyan, 0.35F);

    // The number starts after 19 + 8 + 180 + 8 = 215 px: the heart, the gap, the bar and a second
    // gap.
    ecs::EntityCommands health = root.spawn_child(row(8.0F), ui::FocusPolicy::pass);
    image_node(health, heart, 19.0F, green).insert(Piece{Kind::Heart});
    bar(health, Piece{Kind::HealthBar}, Piece{Kind::HealthTrail}, Piece{Kind::HealthFill},
        Val::Px(180.0F), 15.0F);
    health.spawn_child(ui::Node{}, text("100", 19.0F, white), ui::FocusPolicy::pass,
                       Piece{Kind::HealthText});

    ecs::EntityCommands police = root.spawn_child(row(8.0F), ui::FocusPolicy::pass);
    ecs::EntityCommands stars = police.spawn_child(row(3.0F), ui::FocusPolicy::pass);
    // Every star starts as a faint white ghost. The index in its Piece tells the stars apart,
    // counted from the left.
    for (std::size_t i = 0; i < star_count; ++i)
        image_node(stars, star, 17.0F, ui::Color::srgb(1, 1, 1, 0.16F))
            .insert(Piece{Kind::Star, i});
    police.spawn_child(ui::Node{}, text("", 11.0F, pink), ui::FocusPolicy::pass,
                       Piece{Kind::PoliceLabel});

    ui::Node meter;
    meter.width = Val::Percent(100.0F);
    meter.height = Val::Px(4.0F);
    meter.overflow_x = ui::Overflow::clip;
    meter.overflow_y = ui::Overflow::clip;
    // Display none takes the meter out of the layout altogether, so the column leaves no empty
    // line or gap for it. Visibility hidden would still reserve the space.
    meter.display = ui::Display::none;
    root.spawn_child(meter, ui::BorderRadius::px(2.0F), ui::BackgroundColor{dark},
                     ui::FocusPolicy::pass, Piece{Kind::PoliceMeter})
        .spawn_child(layout::fill_screen(),
                     ui::BackgroundGradient{{left_to_right(ui::Color::srgb(1.0F, 0.3F, 0.38F),
                                                           ui::Color::srgb(0.35F, 0.58F, 1.0F))}},
                     ui::FocusPolicy::pass, Piece{Kind::PoliceMeterFill});

    ecs::EntityCommands credits = root.spawn_child(row(8.0F), ui::FocusPolicy::pass);
    image_node(credits, coin, 18.0F, gold);
    credits.spawn_child(ui::Node{}, text("", 19.0F, gold), ui::FocusPolicy::pass,
                        Piece{Kind::CreditsText});
    credits.spawn_child(ui::Node{}, text("CREDITS", 10.0F, mist, true), ui::FocusPolicy::pass);
    credits.spawn_child(ui::Node{}, text("", 14.0F, green), ui::FocusPolicy::pass,
                        Piece{Kind::CreditsChange});

    ui::Node weapons_row = row(5.0F);
    // Replaces the centring set by row(), so that the slots all take the height of the tallest
    // one.
    weapons_row.align_items = ui::AlignItems::stretch;
    weapons_row.margin.top = Val::Px(1.0F);
    ecs::EntityCommands slots =
        root.spawn_child(weapons_row, ui::FocusPolicy::pass, Piece{Kind::WeaponRow});
    // The position in this list is the weapon id, in the order that choose() in weapons.cpp gives
    // to its digit keys. The baton, id 4, has no slot here.
    constexpr std::array<std::string_view, weapon_slots> names = {"FISTS", "SWORD", "PISTOL",
                                                                  "RIFLE"};
    for (std::size_t i = 0; i < weapon_slots; ++i) {
        ui::Node slot = row(4.0F);
        slot.padding = ui::UiRect::px(5.0F, 5.0F, 2.0F, 2.0F);
        slot.border = ui::UiRect::all(Val::Px(1.0F));
        ecs::EntityCommands slot_node = slots.spawn_child(
            slot, ui::BorderRadius::px(7.0F), ui::BackgroundColor{ui::transparent},
            ui::BorderColor{mist.with_alpha(0.3F)}, ui::FocusPolicy::pass,
            Piece{Kind::WeaponSlot, i});
        ui::Node key;
        key.width = Val::Px(14.0F);
        key.height = Val::Px(14.0F);
        key.justify_content = ui::JustifyContent::center;
        key.align_items = ui::AlignItems::center;
        // spawn_child returns the new child, so the second call puts the digit inside the key box,
        // not beside it. The label is the id plus one: the fists, id 0, show key 1.
        slot_node
            .spawn_child(key, ui::BorderRadius::px(4.0F),
                         ui::BackgroundColor{mist.with_alpha(0.22F)}, ui::FocusPolicy::pass,
                         Piece{Kind::WeaponKey, i})
            .spawn_child(ui::Node{}, text(std::to_string(i + 1), 10.0F, white),
                         ui::FocusPolicy::pass, Piece{Kind::WeaponKeyText, i});
        // A name never breaks inside the narrow slot.
        ui::Text name = text(names[i], 10.0F, mist);
        name.line_break = ui::LineBreak::no_wrap;
        slot_node.spawn_child(ui::Node{}, std::move(name), ui::FocusPolicy::pass,
                              Piece{Kind::WeaponName, i});
    }
    ui::Node hint;
    // Takes no room in the panel until its display is changed, like the police meter.
    hint.display = ui::Display::none;
    root.spawn_child(hint, text("", 11.0F, mist, true), ui::FocusPolicy::pass,
                     Piece{Kind::PoliceHint});

    // Both sides are pinned, so this node's width follows the window and the card stays centred in
    // what is left. In a window 1280 px wide it gets 1280 - 510 - 442 = 328 px, which leaves 26 px
    // on each side of the 276 px card. The left inset is 10 px more than the vitals panel's 214 +
    // 286.
    ui::Node opponent;
    opponent.position_type = ui::PositionType::absolute;
    opponent.left = Val::Px(510.0F);
    opponent.right = Val::Px(442.0F);
    opponent.top = Val::Px(20.0F);
    opponent.flex_direction = ui::FlexDirection::column;
    opponent.align_items = ui::AlignItems::center;
    ecs::EntityCommands opponent_root =
        commands.spawn(opponent, ecs::Name("Opponent"), Piece{Kind::OpponentPanel}, ui::ZIndex{12},
                       ui::UiVisibility{ui::Visibility::hidden}, ui::FocusPolicy::pass);
    ui::Node card_node;
    card_node.width = Val::Px(276.0F);
    card_node.padding = ui::UiRect::px(13.0F, 13.0F, 8.0F, 8.0F);
    card_node.border = ui::UiRect::all(Val::Px(2.0F));
    card_node.flex_direction = ui::FlexDirection::column;
    card_node.row_gap = Val::Px(5.0F);
    ecs::EntityCommands opponent_card = opponent_root.spawn_child(
        card_node, ui::BorderRadius{Val::Px(16.0F), Val::Px(5.0F), Val::Px(16.0F), Val::Px(5.0F)},
        ui::BackgroundColor{game_hud::palette::panel}, ui::FocusPolicy::pass);
    frame(opponent_card, pink, 0.4F);
    ui::Node header;
    header.flex_direction = ui::FlexDirection::row;
    // Name and tag differ in size, 15 against 10, so they are aligned on their baseline and not on
    // their centres.
    header.align_items = ui::AlignItems::baseline;
    header.justify_content = ui::JustifyContent::space_between;
    ecs::EntityCommands header_node = opponent_card.spawn_child(header, ui::FocusPolicy::pass);
    header_node.spawn_child(ui::Node{}, text("", 15.0F, white), ui::FocusPolicy::pass,
                            Piece{Kind::OpponentName});
    header_node.spawn_child(ui::Node{}, text("", 10.0F, pink), ui::FocusPolicy::pass,
                            Piece{Kind::OpponentTag});
    bar(opponent_card, Piece{Kind::OpponentBar}, Piece{Kind::OpponentTrail},
        Piece{Kind::OpponentFill}, Val::Percent(100.0F), 12.0F);

    // A fixed pool of hidden texts, told apart by index, so that showing a hit needs no spawning.
    // They have no position yet, and their z-index of 11 keeps them beneath the two panels at 12.
    for (std::size_t i = 0; i < hit_slots; ++i) {
        ui::Node slot;
        slot.position_type = ui::PositionType::absolute;
        commands.spawn(slot, text("", 22.0F, white),
                       ui::TextShadow{{1.5F, 1.5F}, ui::Color::srgb(0.02F, 0.01F, 0.08F, 0.9F)},
                       ui::ZIndex{11}, ui::UiVisibility{ui::Visibility::hidden},
                       ui::FocusPolicy::pass, Piece{Kind::HitNumber, i});
    }

    // The flags say which sides of a band are pinned to the screen. An unpinned side stays
    // automatic, so that the percentage width and height decide how far the band reaches.
    struct Placement {
        bool left, right, top, bottom;
        float width, height;  // percent
    };
    // Top, right, bottom, left, as edge_glow() counts them. The top band is pinned left and top
    // and covers 100 percent of the width and 13 percent of the height.
    constexpr std::array<Placement, edge_bands> placements = {{
        {true, false, true, false, 100.0F, 13.0F},
        {false, true, true, false, 13.0F, 100.0F},
        {true, false, false, true, 100.0F, 13.0F},
        {true, false, true, false, 13.0F, 100.0F},
    }};
    for (std::size_t i = 0; i < edge_bands; ++i) {
        const Placement& p = placements[i];
        ui::Node band_node;
        band_node.position_type = ui::PositionType::absolute;
        band_node.left = p.left ? Val::Px(0.0F) : Val::Auto();
        band_node.right = p.right ? Val::Px(0.0F) : Val::Auto();
        band_node.top = p.top ? Val::Px(0.0F) : Val::Auto();
        band_node.bottom = p.bottom ? Val::Px(0.0F) : Val::Auto();
        band_node.width = Val::Percent(p.width);
        band_node.height = Val::Percent(p.height);
        // Intensity 0 makes the gradient fully transparent, and the node is hidden as well, so
        // showing a glow takes both a new gradient and a change of visibility. The z-index of 5
        // puts the bands below the hit numbers and panels.
        commands.spawn(band_node, edge_glow(i, 0.0F), ui::ZIndex{5},
                       ui::UiVisibility{ui::Visibility::hidden}, ui::FocusPolicy::pass,
                       Piece{Kind::EdgeGlow, i});
    }
}

}  // namespace kovali::vitals_hud
