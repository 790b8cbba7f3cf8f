/*
 * Derives everything the homes panel shows from WorldState, HomesState and HomesUi, and keeps no
 * copy of it. enabled decides whether a control may act, and both the button colours here and the
 * click handling in controls ask it, so looks and behaviour agree. slot_text gives each text node
 * its words, and update_ui writes texts, colours and visibility only where they differ.
 * scroll_panel alone keeps a memory between frames, to hold the card at its end after a new
 * selection or receipt.
 */
#include "kovali/homes/homes_panel.hpp"

#include <limits>

#include <fmt/format.h>

namespace kovali::homes {

namespace {

namespace ui = engine::ui;

// One request at a time: while one is pending, every control that would send another is off, and
// so is Review.
bool ready_to_send(const WorldState& world, const HomesState& homes) {
    return world.world_ready && !homes.pending;
}

// The entry of row `row` on page `page`, if the list reaches it.
const HomeProperty* entry(const std::vector<HomeProperty>& list, std::size_t page,
                          std::uint8_t row) {
    const std::size_t index = page * kRowsPerPage + row;
    return index < list.size() ? &list[index] : nullptr;
}

// Null without a view or past the end of the list, which callers use as the test for an empty row.
// The pointer aims into homes.view and is good only until the view changes.
const HomeProperty* available_row(const HomesState& homes, const HomesUi& ui, std::uint8_t row) {
    const auto& view = homes.view;
    return view ? entry(view->available, ui.available_page, row) : nullptr;
}

const HomeProperty* owned_row(const HomesState& homes, const HomesUi& ui, std::uint8_t row) {
    const auto& view = homes.view;
    return view ? entry(view->owned, ui.deed_page, row) : nullptr;
}

// Only the first row carries the message; the rows below it show a dash, so an empty page does not
// repeat the sentence four times.
std::string empty_row(std::uint8_t row, std::string_view first) {
    return row == 0 ? std::string(first) : std::string("--");
}

}  // namespace

// Looks the selection up by parcel id, not by position, so it still finds the right home after a
// refresh reorders the list. Null when the home is no longer available, which switches
// ConfirmPurchase off without clearing the selection.
const HomeProperty* selected(const HomesState& homes, const HomesUi& ui) {
    const auto& view = homes.view;
    if (!ui.selection || !view)
        return nullptr;
    for (const HomeProperty& p : view->available) {
        if (p.parcel_id == *ui.selection)
            return &p;
    }
    return nullptr;
}

// Must hold for the state at the moment of the action, so controls calls it again before each one.
// row matters only to Review, MakePrimary and ReturnHome.
bool enabled(Control::Kind kind, std::uint8_t row, const WorldState& world, const HomesState& homes,
             const HomesUi& ui) {
    const auto& view = homes.view;
    switch (kind) {
        case Control::Toggle:
        case Control::Close:
            return true;
        case Control::Refresh:
            return ready_to_send(world, homes);
        case Control::Retry:
            // Retry needs a failure as well as a stored request, since last_request alone does not
            // say that anything went wrong.
            return ready_to_send(world, homes) && homes.failed && homes.last_request.has_value();
        case Control::Review:
            return ready_to_send(world, homes) && available_row(homes, ui, row);
        case Control::ConfirmPurchase: {
            const HomeProperty* p = selected(homes, ui);
            // After a failure the balance is only the last confirmed one, so buying waits until
            // the failed mark is gone. A balance equal to the price is enough: 100 buys a home for
            // 100, 99 does not.
            return view && ready_to_send(world, homes) && !homes.failed && p &&
                   view->balance >= p->price;
        }
        case Control::MakePrimary: {
            const HomeProperty* p = owned_row(homes, ui, row);
            return ready_to_send(world, homes) && p && !p->is_primary;
        }
        case Control::ReturnHome:
            return ready_to_send(world, homes) && owned_row(homes, ui, row);
        case Control::ReturnToPrimary:
            return view && ready_to_send(world, homes) && view->primary_parcel_id.has_value();
        case Control::AvailablePrevious:
            return ui.available_page > 0;
        case Control::AvailableNext:
            // Compares the first index of the next page with the size. On page 0 with four rows, 4
            // entries give 4 < 4 and no next page; 5 entries give 4 < 5 and one more.
            return view && (ui.available_page + 1) * kRowsPerPage < view->available.size();
        case Control::DeedsPrevious:
            return ui.deed_page > 0;
        case Control::DeedsNext:
            return view && (ui.deed_page + 1) * kRowsPerPage < view->owned.size();
    }
    // Reached only by a kind outside the cases above; such a control stays off.
    return false;
}

std::string slot_text(Slot slot, const WorldState& world, const HomesState& homes,
                      const HomesUi& ui) {
    const auto& view = homes.view;
    switch (slot.kind) {
        case Slot::Balance:
            if (!view)
                return "Wallet not yet confirmed";
            // A failed request does not remove the view, so the old balance stays visible and is
            // marked as the last confirmed one.
            return fmt::format("{} NC   |   Vevud Credits{}", view->balance,
                               homes.failed ? "   |   LAST CONFIRMED" : "");
        case Slot::Status:
            if (!world.world_ready)
                return "Connect to the city to read your wallet and deeds.";
            return homes.status.empty() ? "Choose Refresh to check your homes." : homes.status;
        case Slot::AvailableHeading:
            // Pages count from 0 inside and from 1 on screen.
            return fmt::format("AVAILABLE HOMES  |  {}  |  page {}",
                               view ? view->available.size() : 0, ui.available_page + 1);
        case Slot::DeedsHeading:
            return fmt::format("YOUR DEEDS  |  {}  |  page {}", view ? view->owned.size() : 0,
                               ui.deed_page + 1);
        case Slot::AvailableRow: {
            const HomeProperty* p = available_row(homes, ui, slot.row);
            if (!p)
                return empty_row(slot.row, "No more available homes");
            const bool marked = ui.selection && *ui.selection == p->parcel_id;
            return fmt::format("{}{}\n{} NC  |  permanent ownership", marked ? "  " : "", p->label,
                               p->price);
        }
        case Slot::DeedRow: {
            const HomeProperty* p = owned_row(homes, ui, slot.row);
            if (!p)
                return empty_row(slot.row, "Your purchased homes will appear here");
            return fmt::format("{}{}\nYour home, permanently", p->label,
                               p->is_primary ? "  /  PRIMARY" : "");
        }
        case Slot::Review: {
            const HomeProperty* p = selected(homes, ui);
            if (!p)
                return "Select an available home to review its price. Buying always needs your "
                       "click.";
            // view needs no check here: selected returns a home only when there is a view.
            return fmt::format("BUY {} FOR {} NC?\n{}", p->label, p->price,
                               view->balance >= p->price
                                   ? "Confirm below to record your permanent deed."
                                   : "Earn more credits before buying this home.");
        }
        case Slot::Receipt:
            if (!view || !view->receipt)
                return "";
            // A replayed receipt gets its own wording, so a repeated request does not read like a
            // second purchase. The amount keeps its sign, as in -250 NC.
            return fmt::format(
                "{}  |  {} NC  |  {}",
                view->receipt->replayed ? "Purchase already recorded" : "Purchase recorded",
                view->receipt->amount, view->receipt->transaction_id);
    }
    return "";
}

// Keeps the card at its end when something new appears there, and otherwise follows the wheel. A
// new selection, a new receipt, or either one found on opening sets pinned; the pin then lasts
// over frames until the wheel turns or the panel closes.
void scroll_panel(ecs::Res<HomesUi> ui, std::optional<ecs::Res<HomesState>> homes,
                  std::optional<ecs::Res<engine::input::AccumulatedMouseScroll>> wheel,
                  std::optional<ecs::Res<ui::UiScale>> scale,
                  ecs::Query<ui::ScrollPosition&, ecs::With<ScrollPanel>> cards,
                  ecs::Local<Revealed> revealed) {
    // Each wheel unit, line or pixel alike, moves the card this far (logical pixels).
    constexpr float step = 24.0F;
    // Forgetting everything on close makes the next opening count a selection or receipt that is
    // still there as new, so the card goes to its end again.
    if (!ui->open) {
        *revealed = {};
        return;
    }
    std::optional<std::string> receipt;
    if (homes && (*homes)->view && (*homes)->view->receipt)
        receipt = (*homes)->view->receipt->transaction_id;
    // Clearing a selection does not pin, because the left side asks for one to be present.
    // Compared with the values of the previous frame, so this must run before they are overwritten
    // below.
    if ((ui->selection && (!revealed->open || ui->selection != revealed->selection)) ||
        (receipt && receipt != revealed->receipt))
        revealed->pinned = true;
    // Stored even when empty: choosing the same home again after clearing it then counts as a new
    // selection.
    revealed->selection = ui->selection;
    revealed->receipt = receipt;
    revealed->open = true;
    // The wheel takes the card back from the end.
    const bool turned = wheel && (*wheel)->delta.y != 0.0F;
    // Comes after the pin is set, so a wheel turn in the same frame wins.
    if (turned)
        revealed->pinned = false;
    if (revealed->pinned) {
        // At the end of the last layout's content, followed frame by frame while a new review
        // line or receipt makes the content taller.
        for (auto scroll : cards)
            if (scroll.read().offset.y != scroll.read().max_offset.y)
                scroll->offset.y = scroll.read().max_offset.y;
        return;
    }
    if (!turned)
        return;
    // Without a UiScale resource the wheel step is taken unscaled.
    const float factor = scale ? (*scale)->value : 1.0F;
    for (auto scroll : cards) {
        const glm::vec2 next =
            ui::wheel_scrolled(scroll.read(), {0.0F, (*wheel)->delta.y}, step, factor);
        if (next.y != scroll.read().offset.y)
            scroll->offset.y = next.y;
    }
}

void update_ui(
    ecs::Res<WorldState> world_res, ecs::Res<HomesState> homes_res, ecs::Res<HomesUi> ui_res,
    ecs::Query<ui::UiVisibility&, ecs::With<Panel>> panels,
    ecs::Query<const Slot&, ui::Text&> slots,
    ecs::Query<const Control&, ecs::Maybe<const ui::Interaction&>, ui::BackgroundColor&> buttons) {
    const WorldState& world = *world_res;
    const HomesState& homes = *homes_res;
    const HomesUi& ui = *ui_res;
    const ui::Visibility shown = ui.open ? ui::Visibility::visible : ui::Visibility::hidden;
    // Reads first and writes only on a difference, here and in the loops below, so a frame without
    // changes leaves the nodes untouched.
    for (ecs::Mut<ui::UiVisibility> visibility : panels) {
        if (visibility.read().value != shown)
            visibility->value = shown;
    }
    for (auto [slot, text] : slots) {
        std::string wanted = slot_text(slot, world, homes, ui);
        const ui::Text& current = text.read();
        // The span count is checked too: a text of several spans is rewritten even if its first
        // span already matches.
        if (current.spans.size() == 1 && current.spans[0].text == wanted)
            continue;
        ui::Text& next = *text;
        // Keeps the first span and whatever else it holds, and replaces only its words.
        next.spans.resize(1);
        next.spans[0].text = std::move(wanted);
    }
    for (auto [control, interaction, background] : buttons) {
        // Starts from the dark disabled colour, so a hovered button that may not act does not
        // light up. interaction can be absent, which counts as not hovered.
        ui::Color colour = ui::Color::srgb(0.045F, 0.075F, 0.09F, 1.0F);
        if (enabled(control.kind, control.row, world, homes, ui))
            colour = interaction && *interaction == ui::Interaction::hovered
                         ? ui::Color::srgb(0.12F, 0.33F, 0.36F, 1.0F)
                         : ui::Color::srgb(0.075F, 0.18F, 0.24F, 1.0F);
        if (background.read().color != colour)
            background->color = colour;
    }
}

}  // namespace kovali::homes
