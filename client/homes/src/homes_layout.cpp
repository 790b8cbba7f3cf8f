// The homes panel's nodes, spawned once at start-up, hidden.
#include <string>
#include <tuple>
#include <utility>

#include <engine/ecs/schedule.hpp>

#include "kovali/homes/homes_panel.hpp"
#include "kovali/kernel/layout_nodes.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

namespace homes {

namespace {

namespace ui = engine::ui;
using ui::Color;
using ui::Val;

// The same blue that update_ui gives an enabled button that is not hovered; change both together,
// or the colour jumps in the first frame update_ui runs.
constexpr Color button_blue = Color::srgb(0.075F, 0.18F, 0.24F, 1.0F);
constexpr Color row_card = Color::srgb(0.035F, 0.065F, 0.09F, 1.0F);

using layout::column;
using layout::row;
using layout::text;

// Every item of the scrolling card keeps its height: the card scrolls instead of squeezing its
// items under their content.
ui::Node fixed(ui::Node node = {}) {
    // Taken and returned by value, so a caller can wrap any node, or call it empty for a plain
    // one.
    node.flex_shrink = 0.0F;
    return node;
}

// Spawns a button with its label as a child text. label is copied into the bundle for the entity
// name first and moved into the text last; moving it earlier would leave the text empty.
void add_button(ecs::EntityCommands& parent, Control::Kind kind, std::uint8_t index,
                std::string label, float size) {
    // A button squeezed below its label is never wanted, in a row or in the card.
    ButtonBundle bundle = button(kind, index, label);
    std::get<ui::Node>(bundle) = fixed(std::get<ui::Node>(bundle));
    // The bundle is a tuple while spawn_child takes separate components, so apply unpacks it and
    // each part is moved into the call.
    ecs::EntityCommands b =
        std::apply([&](auto&&... parts) { return parent.spawn_child(std::move(parts)...); },
                   std::move(bundle));
    b.spawn_child(ui::Node{}, text(std::move(label), size));
}

// The frame of one list entry. The minimum height keeps a row that shows only a placeholder from
// collapsing, so the lists change little in height as pages turn.
ecs::EntityCommands row_card_node(ecs::EntityCommands& parent) {
    ui::Node node = column(6.0F);
    node.min_height = Val::Px(78.0F);
    node.padding = ui::UiRect::all(Val::Px(10.0F));
    return parent.spawn_child(node, ui::BorderRadius::px(7.0F), ui::BackgroundColor{row_card});
}

// One of the two lists side by side. Both start from the same 355 pixels and grow at the same
// rate, so they share spare width equally; neither goes below 280.
ecs::EntityCommands list_column(ecs::EntityCommands& parent) {
    ui::Node node = column(7.0F);
    node.min_width = Val::Px(280.0F);
    node.flex_basis = Val::Px(355.0F);
    node.flex_grow = 1.0F;
    return parent.spawn_child(node);
}

// Takes the standard button apart to place it at the top right of the screen. Of its parts, radius
// and name are not used: the corner is 8 pixels here instead of 6. The Control part stays, so
// controls and update_ui treat the launcher like the other buttons.
void spawn_launcher(ecs::Commands& commands) {
    auto [node, marker, radius, background, control, name] =
        button(Control::Toggle, 0, "HOMES  /  F10");
    node.position_type = ui::PositionType::absolute;
    node.right = Val::Px(20.0F);
    node.top = Val::Px(64.0F);
    node.padding = ui::UiRect::px(14.0F, 14.0F, 10.0F, 10.0F);
    // The launcher carries no entity name: it is the F10 key's twin, not a card button.
    ecs::EntityCommands tab =
        commands.spawn(node, marker, ui::BorderRadius::px(8.0F), background, control,
                       ui::ZIndex{22}, ui::UiVisibility{ui::Visibility::hidden});
    tab.spawn_child(ui::Node{}, text("HOMES  /  F10", 13.0F));
}

// Builds a fixed set of rows for each list. Turning a page spawns nothing: slot_text and enabled
// work out from the page number and the row index which entry a row stands for.
void spawn_lists(ecs::EntityCommands& card) {
    ecs::EntityCommands lists = card.spawn_child(fixed(row(14.0F, 12.0F)));

    ecs::EntityCommands available = list_column(lists);
    available.spawn_child(ui::Node{}, text("AVAILABLE HOMES", 15.0F),
                          Slot{Slot::AvailableHeading, 0});
    // r goes into both the Slot and the Control, which ties the button to the home shown above it.
    // Give them different indexes and REVIEW HOME would pick another home than the one displayed.
    for (std::uint8_t r = 0; r < kRowsPerPage; ++r) {
        ecs::EntityCommands entry = row_card_node(available);
        entry.spawn_child(ui::Node{}, text("--", 13.0F), Slot{Slot::AvailableRow, r});
        add_button(entry, Control::Review, r, "REVIEW HOME", 11.0F);
    }
    ecs::EntityCommands pager = available.spawn_child(row(7.0F));
    add_button(pager, Control::AvailablePrevious, 0, "< PREVIOUS", 11.0F);
    add_button(pager, Control::AvailableNext, 0, "NEXT >", 11.0F);

    ecs::EntityCommands deeds = list_column(lists);
    deeds.spawn_child(ui::Node{}, text("YOUR PERMANENT DEEDS", 15.0F), Slot{Slot::DeedsHeading, 0});
    for (std::uint8_t r = 0; r < kRowsPerPage; ++r) {
        ecs::EntityCommands entry = row_card_node(deeds);
        entry.spawn_child(ui::Node{}, text("--", 13.0F), Slot{Slot::DeedRow, r});
        // Both buttons of a deed carry the same row index and differ only in kind, so each
        // resolves to the same owned entry.
        ecs::EntityCommands actions = entry.spawn_child(row(6.0F));
        add_button(actions, Control::MakePrimary, r, "MAKE PRIMARY", 11.0F);
        add_button(actions, Control::ReturnHome, r, "RETURN HOME", 11.0F);
    }
    ecs::EntityCommands deed_pager = deeds.spawn_child(row(7.0F));
    add_button(deed_pager, Control::DeedsPrevious, 0, "< PREVIOUS", 11.0F);
    add_button(deed_pager, Control::DeedsNext, 0, "NEXT >", 11.0F);
}

}  // namespace

// The parts every panel button shares. The Control decides what a click does and whether update_ui
// colours the button as enabled; the label serves only as the entity's name, and the caller adds
// the visible text.
ButtonBundle button(Control::Kind kind, std::uint8_t index, std::string label) {
    ui::Node node;
    node.padding = ui::UiRect::px(11.0F, 11.0F, 8.0F, 8.0F);
    return {node,
            ui::Button{},
            ui::BorderRadius::px(6.0F),
            ui::BackgroundColor{button_blue},
            Control{kind, index},
            ecs::Name(std::move(label))};
}

// Builds the whole tree once. Texts with a Slot are starting values that update_ui replaces by
// slot_text; texts without one stay as written here.
void setup(ecs::Commands commands) {
    spawn_launcher(commands);

    // Panel marks the node whose visibility update_ui switches, so hiding this root hides the card
    // with it. The z index of 80 puts it above the launcher's 22.
    ecs::EntityCommands root = commands.spawn(
        layout::backdrop(), ui::BackgroundColor{Color::srgb(0.003F, 0.012F, 0.025F, 0.83F)},
        ui::ZIndex{80}, ui::UiVisibility{ui::Visibility::hidden}, Panel{});

    // ScrollPanel is the marker by which scroll_panel finds this card and moves its
    // ScrollPosition.
    ecs::EntityCommands card =
        root.spawn_child(layout::modal_card(850.0F, 94.0F, 95.0F), ui::BorderRadius::px(14.0F),
                         ui::BackgroundColor{Color::srgb(0.018F, 0.035F, 0.055F, 1.0F)},
                         ui::BorderColor{Color::srgb(0.16F, 0.48F, 0.48F, 1.0F)},
                         ui::ScrollPosition{}, ui::OwnWheel{}, ScrollPanel{});

    ecs::EntityCommands top = card.spawn_child(fixed(layout::header_row()));
    top.spawn_child(ui::Node{}, text("KOVALI  /  MAKE A PLACE YOURS", 14.0F,
                                     Color::srgb(0.36F, 0.88F, 0.76F, 1.0F)));
    // Spawned without add_button because name and visible text differ: the entity is named CLOSE
    // while the button reads ESC  X.
    ecs::EntityCommands close =
        std::apply([&](auto&&... parts) { return top.spawn_child(std::move(parts)...); },
                   button(Control::Close, 0, "CLOSE"));
    close.spawn_child(ui::Node{}, text("ESC  X", 13.0F));

    card.spawn_child(fixed(), text("A home in the city", 29.0F));
    card.spawn_child(
        fixed(), text("Connect to check your wallet", 22.0F, Color::srgb(1.0F, 0.81F, 0.43F, 1.0F)),
        Slot{Slot::Balance, 0});
    card.spawn_child(fixed(),
                     text("Choose Refresh to read your confirmed balance and deeds.", 13.0F),
                     Slot{Slot::Status, 0});

    ecs::EntityCommands actions = card.spawn_child(fixed(row(8.0F, 5.0F)));
    add_button(actions, Control::Refresh, 0, "REFRESH", 12.0F);
    add_button(actions, Control::Retry, 0, "RETRY LAST REQUEST", 12.0F);
    add_button(actions, Control::ReturnToPrimary, 0, "RETURN TO PRIMARY HOME", 12.0F);

    spawn_lists(card);

    card.spawn_child(fixed(),
                     text("Select an available home to review its price. Buying always needs "
                          "your click.",
                          13.0F),
                     Slot{Slot::Review, 0});
    add_button(card, Control::ConfirmPurchase, 0, "CONFIRM HOME PURCHASE", 13.0F);
    // Starts empty and stays so until a view with a receipt arrives.
    card.spawn_child(fixed(), text("", 12.0F, Color::srgb(0.43F, 0.91F, 0.76F, 1.0F)),
                     Slot{Slot::Receipt, 0});
    card.spawn_child(fixed(),
                     text("Permanent ownership | No bills or expiry\n"
                          "F10 | Homes   R | Refresh   ESC | Return to city. Travel remains "
                          "checked by the city.",
                          11.0F, Color::srgb(0.5F, 0.65F, 0.72F, 1.0F)));
}

}  // namespace homes

void HomesPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // Inserted only when absent, so a state that was put into the app before this plugin is kept.
    if (!app.world().contains_resource<HomesUi>())
        app.insert_resource(HomesUi{});
    if (!app.world().contains_resource<HomesState>())
        app.insert_resource(HomesState{});
    app.insert_resource(ArcadeFedByHomes{});
    app.add_message<world::MirrorEvent>();
    // Known here too, so that the intake also orders in an app without the world's receiver.
    app.configure_sets(engine::app::PreUpdate, ecs::set<WorldReceiveSet>());
    // Ordered after the receiving set, so messages that arrive in a frame reach the mirrors before
    // controls reads them in Update.
    app.add_systems(engine::app::PreUpdate, ecs::system<&homes::intake>().after<WorldReceiveSet>());
    app.add_systems(engine::app::Startup, ecs::system<&homes::setup>().in_set<HomesSet>());
    // The chain fixes the order: controls changes the state, scroll_panel reacts to a new
    // selection or opening, and update_ui draws the result in the same frame.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&homes::controls>(), ecs::system<&homes::scroll_panel>(),
                               ecs::system<&homes::update_ui>())
                        .in_set<HomesSet>());
}

}  // namespace kovali
