// The vitals panel and the opponent card drawn from `Vitals`: sizes, colours, texts, gradients
// and display of the nodes spawned at start-up, each written only when it changes.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "kovali/games/games.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/hud.hpp"
#include "kovali/weapons/vitals_hud.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world.hpp"

namespace kovali::vitals_hud {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using ui::Val;
using PoliceKind = vitals::Police::Kind;

namespace {

// The HUD's palette, then the vitals HUD's own colours.
using game_hud::palette::cyan;
using game_hud::palette::gold;
using game_hud::palette::ink;
using game_hud::palette::mist;
using game_hud::palette::pink;
using game_hud::palette::white;
constexpr ui::Color blue = ui::Color::srgb(0.35F, 0.58F, 1.0F);
constexpr ui::Color red = ui::Color::srgb(1.0F, 0.3F, 0.38F);
constexpr ui::Color green = ui::Color::srgb(0.3F, 0.95F, 0.63F);
constexpr ui::Color bar_border = ui::Color::srgb(0.5F, 0.9F, 1.0F, 0.45F);
constexpr ui::Color faint = ui::Color::srgb(1.0F, 1.0F, 1.0F, 0.16F);
// Indexed by the result of `band`: 0 is green, 1 gold, 2 red. The heart rate and the bar fills use
// the same index, so the three must keep one order.
constexpr std::array<ui::Color, 3> band_colours = {green, gold, red};

// Writes one member of an optional component. An empty slot is skipped, so callers need not check
// that a node carries the component. The comparison goes through `read()`, and the mutable access
// happens only when the value really differs.
template <class T, class F>
void set_field(ecs::Mut<T>& slot, F T::*field, const F& wanted) {
    if (slot && !(slot.read().*field == wanted))
        (*slot).*field = wanted;
}

// Touches the first span only. A text without spans is left as it is; none is created here, so the
// spawned node must already have one.
void set_text(ecs::Mut<ui::Text>& text, std::string_view wanted) {
    if (!text || text.read().spans.empty() || text.read().spans[0].text == wanted)
        return;
    text->spans[0].text.assign(wanted);
}

void set_text_colour(ecs::Mut<ui::Text>& text, ui::Color wanted) {
    if (!text || text.read().spans.empty() || text.read().spans[0].color == wanted)
        return;
    text->spans[0].color = wanted;
}

void set_visible(ecs::Mut<ui::UiVisibility>& visibility, bool shown) {
    set_field(visibility, &ui::UiVisibility::value,
              shown ? ui::Visibility::visible : ui::Visibility::hidden);
}

// A shown node gets `flex`, whatever display mode it was spawned with, so nodes driven through
// this helper must be flex containers.
void set_display(ecs::Mut<ui::Node>& node, bool shown) {
    set_field(node, &ui::Node::display, shown ? ui::Display::flex : ui::Display::none);
}

void set_width(ecs::Mut<ui::Node>& node, Val width) {
    set_field(node, &ui::Node::width, width);
}

void set_size(ecs::Mut<ui::Node>& node, float px) {
    set_field(node, &ui::Node::width, Val::Px(px));
    set_field(node, &ui::Node::height, Val::Px(px));
}

void set_tint(ecs::Mut<ui::ImageAsset>& image, ui::Color tint) {
    set_field(image, &ui::ImageAsset::tint, tint);
}

// Interpolates each channel, alpha included. `t` is not clamped: 0 gives `a`, 1 gives `b`, and
// values outside that range extrapolate. From alpha 0.45 to alpha 1 at t = 0.5 the result is
// 0.725.
ui::Color mix(ui::Color a, ui::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

std::int64_t rounded_credits(double displayed) {
    if (std::isnan(displayed))
        return 0;
    const double r = std::round(displayed);
    // As a double this literal rounds up to 2^63, the first value that no longer fits, so the test
    // must be `>=` and not `>`.
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// The advice line for a police state. Calm and HackLocked give an empty view, which `draw` takes
// as the sign to remove the hint node from display. There is no default label, so a compiler that
// checks switches over enums can point out a kind added later.
std::string_view hint(PoliceKind kind) {
    switch (kind) {
        case PoliceKind::Noticed:
            return "Lie low and it cools. Three stars bring a drone.";
        case PoliceKind::DroneComing:
            return "Outrun it, drive off, or hack it (X).";
        case PoliceKind::Scanning:
            return "Get away from the drone, or hack it (X).";
        case PoliceKind::OfficerComing:
            return "Get away, or fight: Q, E, Ctrl to guard.";
        case PoliceKind::Arrest:
            return "Step away, or hit the officer.";
        case PoliceKind::Calm:
        case PoliceKind::HackLocked:
            break;
    }
    return {};
}

// Compares two gradients by value, counts before elements, so that the indexing into `b` stays in
// range. Exact float comparison is enough here: `set_fill` assigns copies of its fixed fills, so
// an unchanged band compares equal.
bool same(const ui::BackgroundGradient& a, const ui::BackgroundGradient& b) {
    if (a.gradients.size() != b.gradients.size())
        return false;
    for (std::size_t g = 0; g < a.gradients.size(); ++g) {
        const ui::LinearGradient& x = a.gradients[g];
        const ui::LinearGradient& y = b.gradients[g];
        if (x.angle != y.angle || x.stops.size() != y.stops.size())
            return false;
        for (std::size_t s = 0; s < x.stops.size(); ++s)
            if (x.stops[s].color != y.stops[s].color ||
                x.stops[s].position != y.stops[s].position || x.stops[s].hint != y.stops[s].hint)
                return false;
    }
    return true;
}

// The three fills made once, so that an unchanged band costs no allocation.
void set_fill(ecs::Mut<ui::BackgroundGradient>& gradient, int b) {
    static const std::array<ui::BackgroundGradient, 3> fills = {bar_fill(0), bar_fill(1),
                                                                bar_fill(2)};
    // A band outside 0 to 2 takes the nearest fill; 3 would give the red end, index 2.
    const ui::BackgroundGradient& wanted = fills[static_cast<std::size_t>(std::clamp(b, 0, 2))];
    if (gradient && !same(gradient.read(), wanted))
        *gradient = wanted;
}

// A panel whose resource does not exist counts as closed.
template <class T>
bool is_open(const std::optional<ecs::Res<T>>& panel) {
    return panel && (*panel)->open;
}

// Without a stored preference the HUD is shown; only an explicit `shown == false` hides it.
bool hud_shown(const std::optional<ecs::Res<hud_visibility::Preference>>& preference) {
    return !preference || (*preference)->shown;
}

}  // namespace

// Computes the frame's shared values first, then makes one pass over the nodes and lets each
// piece's kind decide what to write. It changes nothing in `Vitals`, so it has to run after
// `track` to show this frame's state. Opponent, hit number and edge glow pieces fall through to
// the default case and are drawn by `target`, `numbers` and `edges`.
void draw(ecs::Res<engine::time::RealTime> clock, ecs::Res<WorldState> world,
          ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
          ecs::Res<Vitals> vitals_res, std::optional<ecs::Res<weapons::Armed>> armed,
          std::optional<ecs::Res<HudState>> hud,
          std::optional<ecs::Res<hud_visibility::Preference>> preference,
          std::optional<ecs::Res<Navigation>> map, std::optional<ecs::Res<GamesUi>> games,
          std::optional<ecs::Res<HomesUi>> homes, DrawNodes nodes) {
    const Vitals& vitals = *vitals_res;
    const float v = vitals.health.value;
    const float tr = vitals.health.trail;
    const float fl = vitals.health.flash();
    const int b = band(v);
    const ui::Color band_colour = band_colours[static_cast<std::size_t>(b)];
    // The number stays white above half health and takes the band colour from exactly 0.5
    // downwards.
    const ui::Color number_colour = v > 0.5F ? white : band_colour;
    const float t = clock->elapsed_secs();
    // A sawtooth from 0 up to 1, 2.2 times a second. At t = 0.75 the product is 1.65, so `blink`
    // is 0.65 and `red_phase` is false.
    const float blink = 2.2F * t - std::floor(2.2F * t);
    // The sine is first mapped to 0..1, then to 0.3..0.8, so the glow never goes out completely
    // while it pulses.
    const float pulse = (0.5F * std::sin(6.0F * t) + 0.5F) * 0.5F + 0.3F;
    // Between 17 and 19 px. The negative half of the sine is cut off, so the star rests at 17 px
    // for half of each cycle.
    const float beat = 17.0F + 2.0F * std::max(std::sin(3.0F * t), 0.0F);
    // `track` leaves the police state empty outside the city and before the world is ready; a
    // default value then stands in so that the cases below need no check.
    const vitals::Police police = vitals.police.value_or(vitals::Police{});
    const PoliceKind k = police.kind;
    const bool chase = police.chase();
    const bool red_phase = blink < 0.5F;
    const bool help = hud && (*hud)->help_open;
    const bool panel_shown = world->world_ready && hud_shown(preference) && !is_open(map) &&
                             !is_open(games) && !is_open(homes) && !help;
    // Weapon choice has no place in a mission or a joined arcade game, so the row leaves the
    // display there while the rest of the panel stays.
    const bool weapons_shown = !missions->view && !arcade->joined;
    // Without an `Armed` resource slot 0 is drawn as the selected one.
    const std::uint8_t selected = armed ? (*armed)->weapon : 0;
    // Only these two kinds show `progress`. The meter and its fill both depend on this flag and so
    // change together.
    const bool metered = k == PoliceKind::Scanning || k == PoliceKind::Arrest;
    const std::uint8_t stars = vitals.wanted_stars;
    constexpr float two_pi = 2.0F * std::numbers::pi_v<float>;

    for (auto [piece, node, visibility, background, border, shadow, gradient, text, image] :
         nodes) {
        // The meaning of the index depends on the kind: the position of a star counted from 0, or
        // the weapon number of a slot, key or name.
        const std::size_t i = piece.index;
        switch (piece.kind) {
            case Kind::VitalsPanel: {
                set_visible(visibility, panel_shown);
                ui::Color c = cyan;
                float g = 0.35F;
                // Low health takes precedence over a chase: at 0.25 or below the border is steady
                // red with a pulsing glow, even while the police are after the player.
                if (v <= 0.25F) {
                    c = red;
                    g = pulse;
                } else if (chase) {
                    // Swaps colour at each half of the blink, about every 0.23 seconds.
                    c = red_phase ? red : blue;
                    g = 0.55F;
                }
                set_field(border, &ui::BorderColor::color, c);
                // The colour sits inside a list, which `set_field` cannot reach, so the presence,
                // emptiness and change checks are written out here.
                if (shadow && !shadow.read().shadows.empty() &&
                    shadow.read().shadows[0].color != c.with_alpha(g))
                    shadow->shadows[0].color = c.with_alpha(g);
                break;
            }
            case Kind::Heart: {
                set_tint(image, band_colour);
                // Beats per second for the bands green, gold and red: the lower the health, the
                // faster the heart.
                const float f = b == 0 ? 1.2F : b == 1 ? 2.2F : 3.6F;
                const float s = std::max(std::sin(two_pi * f * t), 0.0F);
                // Cubing turns the sine into a short thump: at s = 0.5 it adds only about 0.28 px,
                // at the peak the full 2.2 px. A hit adds up to 5 px more for a flash of 1.
                set_size(node, 19.0F + 2.2F * s * s * s + 5.0F * fl);
                break;
            }
            case Kind::HealthTrail:
                set_width(node, Val::Percent(tr * 100.0F));
                break;
            case Kind::HealthFill:
                set_width(node, Val::Percent(v * 100.0F));
                set_fill(gradient, b);
                break;
            case Kind::HealthBar:
                // The border fades from white back to its normal colour as the flash decays; a
                // flash of 0 gives `bar_border` exactly.
                set_field(border, &ui::BorderColor::color, mix(bar_border, ui::white, fl));
                break;
            case Kind::HealthText: {
                // Sixteen characters fit in the inline storage, so formatting the number each
                // frame needs no allocation. The buffer has no terminating zero, hence the
                // explicit length below.
                fmt::basic_memory_buffer<char, 16> digits;
                fmt::format_to(std::back_inserter(digits), "{}", vitals.health_now);
                set_text(text, std::string_view(digits.data(), digits.size()));
                set_text_colour(text, number_colour);
                break;
            }
            case Kind::Star: {
                ui::Color tint = faint;
                if (i < stars) {
                    const bool odd = i % 2 == 1;
                    // In a chase neighbouring stars have opposite colours and swap at each half
                    // blink: in the red phase stars 0, 2, 4 are red and 1, 3 are blue. Outside a
                    // chase lit stars are gold.
                    tint = !chase ? gold : (red_phase != odd ? red : blue);
                }
                set_tint(image, tint);
                // Only the last lit star beats: with 3 stars that is index 2. With none lit no
                // index matches, and each star keeps 17 px.
                set_size(node, i + 1 == stars ? beat : 17.0F);
                break;
            }
            case Kind::PoliceLabel: {
                // "CLEAN" needs both no stars and a calm state. Stars can remain while the police
                // are calm, and then the state's own label is shown.
                if (stars > 0 || k != PoliceKind::Calm)
                    set_text(text, police.label());
                else
                    set_text(text, "CLEAN");
                ui::Color colour = mist.with_alpha(0.55F);
                if (chase)
                    colour = pink;
                else if (k == PoliceKind::Noticed || k == PoliceKind::HackLocked)
                    colour = gold;
                set_text_colour(text, colour);
                break;
            }
            case Kind::PoliceMeter:
                set_display(node, metered);
                break;
            case Kind::PoliceMeterFill:
                set_width(node, Val::Percent(metered ? police.progress * 100.0F : 0.0F));
                break;
            case Kind::CreditsText:
                // Until the wallet is known the text is a placeholder, so that a balance of zero
                // is not mistaken for one that has not arrived.
                if (vitals.purse.known)
                    set_text(text,
                             hud_model::credits_label(rounded_credits(vitals.purse.displayed)));
                else
                    set_text(text, "---");
                break;
            case Kind::CreditsChange:
                // `change()` is empty when there is no recent gain or loss to show, and the text
                // is then cleared. Otherwise the colour carries the fade in its alpha.
                if (const auto change = vitals.purse.change()) {
                    set_text(text, change->text);
                    set_text_colour(text, (change->gain ? green : red).with_alpha(change->alpha));
                } else {
                    set_text(text, "");
                }
                break;
            case Kind::WeaponRow:
                set_display(node, weapons_shown);
                break;
            case Kind::WeaponSlot: {
                const bool on = i == selected;
                // The selected slot is filled cyan, so its key cap and its name switch to the dark
                // `ink` to stay readable on it.
                set_field(background, &ui::BackgroundColor::color, on ? cyan : ui::transparent);
                set_field(border, &ui::BorderColor::color, on ? cyan : mist.with_alpha(0.3F));
                break;
            }
            case Kind::WeaponKey:
                set_field(background, &ui::BackgroundColor::color,
                          i == selected ? ink : mist.with_alpha(0.22F));
                break;
            case Kind::WeaponKeyText:
                set_text_colour(text, i == selected ? cyan : white);
                break;
            case Kind::WeaponName:
                set_text_colour(text, i == selected ? ink : mist);
                break;
            case Kind::PoliceHint: {
                const std::string_view line = hint(k);
                set_text(text, line);
                set_display(node, !line.empty());
                break;
            }
            default:
                break;
        }
    }
}

// Chooses the opponent's label by precedence: down, then security, then police, then the weapon.
// The colour depends on `law` alone and is fixed first, so a downed officer still gets a blue tag.
// `fighter` may be null, for a player without that component.
Tag tag(float value, const Fighter* fighter) {
    const ui::Color colour = fighter && fighter->law ? blue : pink;
    // A small threshold instead of zero: on a scale of 100 points it is 0.2 of a point, so a tiny
    // remainder of health still reads as down.
    if (value <= 0.002F)
        return {"DOWN", colour};
    if (fighter && fighter->security)
        return {"SECURITY", colour};
    if (fighter && fighter->law)
        return {"POLICE", colour};
    switch (fighter ? fighter->weapon : 0) {
        case 0:
            return {"", colour};
        case 1:
            return {"LASER SWORD", colour};
        case 2:
            return {"PISTOL", colour};
        case 3:
            return {"RIFLE", colour};
        case 4:
            return {"BATON", colour};
        default:
            return {"FISTS", colour};
    }
}

// Draws the opponent card. `Vitals` holds the opponent's id and gauge, while name, weapon and role
// are looked up again among the players each frame. If no player has that id, the card is hidden.
void target(ecs::Res<WorldState> world, ecs::Res<Vitals> vitals,
            std::optional<ecs::Res<HudState>> hud,
            std::optional<ecs::Res<hud_visibility::Preference>> preference,
            ecs::Query<const Player&, ecs::Maybe<const Fighter&>> players, DrawNodes nodes) {
    // Both point into the query's components and are used within this call only.
    const Player* who = nullptr;
    const Fighter* fighter = nullptr;
    if (vitals->opponent)
        for (auto [player, f] : players)
            if (player.id == vitals->opponent->id) {
                who = &player;
                fighter = f;
                break;
            }
    // An open phone hides this card, though it does not hide the vitals panel in `draw`.
    const bool phone = hud && (*hud)->phone_open;
    const bool help = hud && (*hud)->help_open;
    const bool shown =
        who != nullptr && world->world_ready && hud_shown(preference) && !phone && !help;
    for (auto [piece, node, visibility, background, border, shadow, gradient, text, image] :
         nodes) {
        if (piece.kind == Kind::OpponentPanel) {
            set_visible(visibility, shown);
            continue;
        }
        // Must come before the gauge is read: `who` is set only when `vitals->opponent` has a
        // value, so this check also guards the dereference below. The hidden card keeps its last
        // texts and widths.
        if (who == nullptr)
            continue;
        const vitals::Gauge& gauge = vitals->opponent->gauge;
        switch (piece.kind) {
            case Kind::OpponentName:
                set_text(text, who->name);
                break;
            case Kind::OpponentTag: {
                const Tag wanted = tag(gauge.value, fighter);
                set_text(text, wanted.text);
                set_text_colour(text, wanted.color);
                break;
            }
            case Kind::OpponentTrail:
                set_width(node, Val::Percent(gauge.trail * 100.0F));
                break;
            case Kind::OpponentFill: {
                set_width(node, Val::Percent(gauge.value * 100.0F));
                const int b = band(gauge.value);
                set_fill(gradient, b);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace kovali::vitals_hud
