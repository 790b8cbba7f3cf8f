// The air taxi on screen: the status chip that tells the ride's state and the landing-pad
// picker, both spawned once and rewritten every frame; and the plug-in that assembles the
// feature.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include <engine/app/app.hpp>

#include "kovali/air_taxi/air_model.hpp"
#include "kovali/air_taxi/air_taxi.hpp"

namespace kovali {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;

namespace {

constexpr ui::Color cyan = ui::Color::srgb(0.36F, 0.92F, 1.0F, 1.0F);
constexpr ui::Color white = ui::Color::srgb(0.94F, 0.97F, 1.0F, 1.0F);
constexpr ui::Color grey_blue = ui::Color::srgb(0.62F, 0.72F, 0.84F, 1.0F);
constexpr ui::Color selection = ui::Color::srgb(0.36F, 0.92F, 1.0F, 0.16F);

ui::Color card(float alpha) {
    return ui::Color::srgb(0.022F, 0.035F, 0.07F, alpha);
}
ui::Color card_border(float alpha) {
    return ui::Color::srgb(0.36F, 0.92F, 1.0F, alpha);
}

// A text that lets the pointer through to the node below.
auto label(std::string text, float size, ui::Color colour) {
    return std::tuple{ui::Text::of(std::move(text), ui::TextFont::sized(size), colour),
                      ui::FocusPolicy::pass};
}

template <class... Extra>
ecs::EntityCommands spawn_label(ecs::EntityCommands& parent, std::string text, float size,
                                ui::Color colour, ui::Node node, Extra... extra) {
    // label returns a pair that is taken apart here, since spawn_child gets each component as its
    // own argument; extra carries markers such as RowText, by which panel finds the text again.
    auto [t, focus] = label(std::move(text), size, colour);
    return parent.spawn_child(std::move(node), std::move(t), focus, std::move(extra)...);
}

void rewrite(ecs::Mut<ui::Text>& text, const std::string& wanted) {
    const ui::Text& current = text.read();
    // panel calls this for its texts every frame, so the text is compared through read() first and
    // written only when it differs.
    if (current.spans.size() == 1 && current.spans[0].text == wanted)
        return;
    ui::Text& next = *text;
    // Cuts the text to a single span, the form the comparison above expects next frame.
    next.spans.resize(1);
    next.spans[0].text = wanted;
}

}  // namespace

namespace air_taxi {

// Everything is spawned once and hidden; panel later changes only visibility, row display,
// background and text, so it creates and removes no entities.
void setup(ecs::Commands commands) {
    ui::Node chip;
    chip.position_type = ui::PositionType::absolute;
    // Centred by hand: the left edge goes to the middle and the margin pulls it back half the
    // width, 380 / 2 = 190. A new width needs a new margin, here and in the picker below.
    chip.left = Val::Percent(50.0F);
    chip.top = Val::Px(64.0F);
    chip.width = Val::Px(380.0F);
    chip.margin.left = Val::Px(-190.0F);
    chip.padding = ui::UiRect::px(16.0F, 16.0F, 9.0F, 9.0F);
    chip.border = ui::UiRect::all(Val::Px(1.0F));
    chip.flex_direction = ui::FlexDirection::column;
    chip.align_items = ui::AlignItems::center;
    chip.row_gap = Val::Px(3.0F);
    // The chip's ZIndex of 40 stays under the picker's 62, because both sit in the upper middle of
    // the screen and can overlap.
    ecs::EntityCommands chip_root =
        commands.spawn(chip, ui::BorderRadius::px(12.0F), ui::BackgroundColor{card(0.86F)},
                       ui::BorderColor{card_border(0.55F)}, ui::ZIndex{40},
                       ui::UiVisibility{ui::Visibility::hidden}, StatusChip{});
    spawn_label(chip_root, "", 14.0F, cyan, ui::Node{}, StatusLine{0});
    spawn_label(chip_root, "", 13.0F, white, ui::Node{}, StatusLine{1});

    ui::Node picker;
    picker.position_type = ui::PositionType::absolute;
    picker.left = Val::Percent(50.0F);
    picker.top = Val::Px(96.0F);
    picker.width = Val::Px(420.0F);
    picker.margin.left = Val::Px(-210.0F);
    picker.padding = ui::UiRect::all(Val::Px(16.0F));
    picker.border = ui::UiRect::all(Val::Px(2.0F));
    picker.flex_direction = ui::FlexDirection::column;
    picker.row_gap = Val::Px(4.0F);
    ecs::EntityCommands picker_root =
        commands.spawn(picker, ui::BorderRadius::px(18.0F), ui::BackgroundColor{card(0.97F)},
                       ui::BorderColor{card_border(0.7F)}, ui::ZIndex{62},
                       ui::UiVisibility{ui::Visibility::hidden}, Picker{});
    spawn_label(picker_root, "AIR TAXI", 12.0F, cyan, ui::Node{});
    ui::Node where;
    where.margin.bottom = Val::Px(6.0F);
    spawn_label(picker_root, "Where to?", 20.0F, white, where);
    for (std::size_t i = 0; i < picker_rows; ++i) {
        ui::Node row;
        // display none takes the row out of the layout, so the panel is only as tall as the pads
        // on offer need.
        row.display = ui::Display::none;
        row.flex_direction = ui::FlexDirection::row;
        row.align_items = ui::AlignItems::center;
        row.padding = ui::UiRect::px(10.0F, 10.0F, 5.0F, 5.0F);
        row.column_gap = Val::Px(10.0F);
        // Row{i} is the index that keys reads on hover and click and panel compares with the
        // selection; it has to match the pad's place in the choices.
        ecs::EntityCommands button =
            picker_root.spawn_child(row, ui::Button{}, ui::BorderRadius::px(8.0F),
                                    ui::BackgroundColor{ui::transparent}, Row{i});
        ui::Node number;
        // A fixed width lines the names up, including rows 10 to 16, whose number stays blank.
        number.width = Val::Px(18.0F);
        spawn_label(button, "", 12.0F, cyan, number, RowText{i, 0});
        ui::Node name;
        name.flex_grow = 1.0F;
        spawn_label(button, "", 15.0F, white, name, RowText{i, 1});
        spawn_label(button, "", 13.0F, grey_blue, ui::Node{}, RowText{i, 2});
    }
    ui::Node hint;
    hint.margin.top = Val::Px(6.0F);
    spawn_label(picker_root, "Up / Down and Enter, a number key, or click.   Esc closes.", 11.0F,
                grey_blue, hint);
}

void panel(ecs::Res<WorldState> world, ecs::Res<MissionState> missions, ecs::Res<AirView> air,
           std::optional<ecs::Res<hud_visibility::Preference>> preference,
           ecs::Query<const Player&, const engine::transform::Transform&> players,
           ecs::Query<ui::UiVisibility&, ecs::With<Picker>> picker,
           ecs::Query<ui::UiVisibility&, ecs::With<StatusChip>, ecs::Without<Picker>> chip,
           ecs::Query<const Row&, ui::Node&, ui::BackgroundColor&> row_nodes,
           ecs::Query<ui::Text&, ecs::Maybe<const RowText&>, ecs::Maybe<const StatusLine&>> texts) {
    const MissionState& mission = *missions;
    // An empty list stands for a closed picker: it hides the panel and its rows. With the picker
    // open, the pads and position are those keys used this frame.
    const std::vector<air_model::Choice> offered =
        air->ready && air->picker ? air_model::choices(mission.air_pads, air->ready->position)
                                  : std::vector<air_model::Choice>{};
    // Not capped at 16, and it need not be: it is only compared with zero and with row indices,
    // which end at 15.
    const std::size_t count = offered.size();
    const auto show = [](ecs::Mut<ui::UiVisibility>& visibility, bool shown) {
        const ui::Visibility wanted = shown ? ui::Visibility::inherited : ui::Visibility::hidden;
        if (visibility.read().value != wanted)
            visibility->value = wanted;
    };
    for (ecs::Mut<ui::UiVisibility> visibility : picker)
        show(visibility, count > 0);
    for (auto [row, node, background] : row_nodes) {
        const ui::Display display = row.index < count ? ui::Display::flex : ui::Display::none;
        if (node.read().display != display)
            node->display = display;
        const ui::Color colour = row.index == air->selected ? selection : ui::transparent;
        if (background.read().color != colour)
            background->color = colour;
    }

    std::pair<std::string, std::string> lines;
    // Without a ride or a ready world the lines stay empty and the chip hides.
    if (mission.air && world->world_ready) {
        // Stays empty when the local player is not found, which status answers with a waiting text
        // that gives no distance.
        std::optional<float> distance;
        if (world->local_player)
            for (auto [player, placed] : players)
                if (player.id == *world->local_player) {
                    const float dx = mission.air->x - placed.translation.x;
                    const float dz = mission.air->z - placed.translation.z;
                    distance = std::sqrt(dx * dx + dz * dz);
                    break;
                }
        lines = air_model::status(*mission.air, distance);
    }
    // A missing preference counts as a shown HUD. The setting governs the chip alone, not the
    // picker.
    const bool hud_hidden = preference && !(*preference)->shown;
    for (ecs::Mut<ui::UiVisibility> visibility : chip)
        show(visibility, !lines.first.empty() && !hud_hidden);

    // The query covers every ui::Text, so one with neither marker falls through untouched, such as
    // the picker's title and hint.
    for (auto [text, row_text, status_line] : texts) {
        if (row_text) {
            const auto [row, part] = *row_text;
            std::string wanted;
            if (row < count) {
                // Numbers stop at 9 because keys handles the digits 1 to 9: row index 8 shows "9"
                // and index 9 shows nothing.
                if (part == 0)
                    wanted = row < 9 ? fmt::format("{}", row + 1) : std::string();
                else if (part == 1)
                    wanted = offered[row].name;
                else if (part == 2)
                    wanted = air_model::offer(offered[row]);
            }
            rewrite(text, wanted);
        } else if (status_line) {
            rewrite(text, status_line->line == 0 ? lines.first : lines.second);
        }
    }
}

}  // namespace air_taxi

void AirTaxiPlugin::build(engine::app::App& app) {
    // An AirView put in beforehand is kept.
    if (!app.world().contains_resource<AirView>())
        app.insert_resource(AirView{});
    app.add_systems(engine::app::Startup, ecs::system<&air_taxi::setup>().in_set<AirTaxiSet>());
    // The order carries each frame's data: sync spawns and updates crafts, prepare tags their
    // rotors, animate settles ride and ready, keys acts on them, and panel draws the result, so a
    // press of V shows in the same frame. smoke runs last on the same state.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&air_taxi::sync>(), ecs::system<&air_taxi::prepare>(),
                               ecs::system<&air_taxi::animate>(), ecs::system<&air_taxi::keys>(),
                               ecs::system<&air_taxi::panel>(), ecs::system<&air_taxi::smoke>())
                        .in_set<AirTaxiSet>());
}

}  // namespace kovali
