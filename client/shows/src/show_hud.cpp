/*
 * Works out what the show game's overlay should say and brings UI nodes built at startup into line
 * with it. Data flows one way: update gathers players, camera and resources into a Scene, compose
 * turns that into a Frame of slot entries with an optional sound cue, and write and write_top
 * carry the frame onto the nodes. Slot is the shared key, both a component on a node and an index
 * into the frame's table. The only state compose carries between runs is last_count, which stops a
 * countdown second from sounding twice.
 */
#include "kovali/shows/show_hud.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <engine/ecs/name.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/visuals.hpp>
#include <glm/geometric.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/shows/show_visuals.hpp"
#include "kovali/text/casing.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali {

namespace show_hud {

namespace {

namespace ui = engine::ui;
using kovali_gameplay::Kind;
using kovali_gameplay::Pawn;

constexpr ui::Color panel_fill = ui::Color::srgb(0.01F, 0.02F, 0.035F, 0.72F);
constexpr ui::Color cyan = ui::Color::srgb(0.25F, 0.86F, 1.0F);
constexpr ui::Color amber = ui::Color::srgb(1.0F, 0.72F, 0.22F);
constexpr ui::Color grey_blue = ui::Color::srgb(0.72F, 0.8F, 0.88F);
constexpr ui::Color urgent_red = ui::Color::srgb(1.0F, 0.3F, 0.3F);

// Marks the slot as shown and replaces the entry it held. Root, JoinCard and HintBox are set with
// an empty text, which write accepts because their nodes carry no Text; for a text slot an empty
// string means hidden.
void set(SlotTable& table, Slot slot, std::string text) {
    table[static_cast<std::size_t>(slot)] = Entry{true, std::move(text)};
}

std::string upper(std::string_view text) {
    return text::to_upper(text);
}

// The first `n` characters of a text, padded with spaces to `n` characters.
std::string pad_chars(std::string_view text, std::size_t n) {
    const std::string valid = text::decode_lossy(text);
    // Here at is a byte offset and count a number of characters. next_code_point moves at past a
    // whole code point, so the cut below never splits a multi-byte character. A three-letter name
    // with n = 16 ends with count at 3 and gets 13 spaces.
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < valid.size() && count < n) {
        (void)text::next_code_point(valid, at);
        ++count;
    }
    std::string out = valid.substr(0, at);
    out.append(n - count, ' ');
    return out;
}

// The first spot with the id wins. The pointer refers into the caller's array and must not outlive
// it; null means the player has no spot.
const PlayerSpot* spot_of(std::span<const PlayerSpot> players, std::uint32_t id) {
    for (const PlayerSpot& spot : players)
        if (spot.id == id)
            return &spot;
    return nullptr;
}

}  // namespace

std::uint64_t secs_left(std::uint64_t base_ms, double observed_at, double now) {
    // An observation stamped later than now counts as no time elapsed.
    const std::uint64_t elapsed = whole_ms(std::max(0.0, now - observed_at));
    // Both values are unsigned, so the comparison has to come first: with 3000 ms given and 3200
    // elapsed, a bare subtraction would wrap to a huge number instead of stopping at 0.
    const std::uint64_t left = base_ms > elapsed ? base_ms - elapsed : 0;
    // Rounds up, so 0 appears only when no time is left: 2500 ms gives 2 + 1 = 3, and 2000 ms
    // gives 2.
    return left / 1000 + (left % 1000 != 0 ? 1 : 0);
}

std::string ordinal(std::uint32_t n) {
    // The teens keep this default: 11, 12 and 13, and likewise 111 or 212, fail the n % 100 tests
    // below, while 21 passes the first one and becomes 21st.
    const char* suffix = "th";
    if (n % 10 == 1 && n % 100 != 11)
        suffix = "st";
    else if (n % 10 == 2 && n % 100 != 12)
        suffix = "nd";
    else if (n % 10 == 3 && n % 100 != 13)
        suffix = "rd";
    return fmt::format("{}{}", n, suffix);
}

// Reduces text to ASCII with exactly one output character for each code point. That one-to-one
// mapping is what keeps the columns padded by pad_chars aligned after compose has passed the
// standings through here.
std::string plain(std::string_view text) {
    if (std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::string(text);
    const std::string valid = text::decode_lossy(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t at = 0;
    while (at < valid.size()) {
        const char32_t c = text::next_code_point(valid, at);
        switch (c) {
            case U'\u00B7':
            case U'\u2013':
            case U'\u2014':
            case U'\u2022':
                out.push_back('/');
                break;
            case U'\u00D7':
                out.push_back('x');
                break;
            case U'\u2018':
            case U'\u2019':
                out.push_back('\'');
                break;
            case U'\u201C':
            case U'\u201D':
                out.push_back('"');
                break;
            case U'\u2026':
                out.push_back('.');
                break;
            default:
                // Other non-ASCII characters leave a blank instead of vanishing, so the character
                // count holds.
                out.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
        }
    }
    return out;
}

// The header sets the pawns whose out is 0 against all pawns. With no pawns the result is empty,
// which compose takes to mean that there is no panel to show.
std::string standings(const kovali_gameplay::ShowView& show, std::span<const PlayerSpot> players,
                      std::optional<std::uint32_t> local) {
    if (show.pawns.empty())
        return {};
    const auto in_play =
        std::ranges::count_if(show.pawns, [](const Pawn& p) { return p.out == 0; });
    // Pointers are sorted instead of the pawns themselves, because the view is const and the pawns
    // need not be copied.
    std::vector<const Pawn*> order;
    order.reserve(show.pawns.size());
    for (const Pawn& pawn : show.pawns)
        order.push_back(&pawn);
    std::ranges::stable_sort(order, [](const Pawn* a, const Pawn* b) {
        if (a->score != b->score)
            return a->score > b->score;
        // Ties go to the lower id, so rows with equal scores keep their places even if the pawns
        // arrive in another order.
        return a->id < b->id;
    });
    std::string out = fmt::format("IN PLAY  {} / {}\n", in_play, show.pawns.size());
    // Lists at most six rows, while the header above still counts everyone.
    for (std::size_t i = 0; i < order.size() && i < 6; ++i) {
        const Pawn& pawn = *order[i];
        const char* mark = pawn.out == 1 ? "+" : pawn.out == 2 ? "x" : " ";
        const PlayerSpot* spot = spot_of(players, pawn.id);
        // A pawn whose player has no spot is listed by its id. A known name is cut and padded by
        // characters, since padding by bytes would shift the score after a name with accents.
        const std::string name = spot != nullptr
                                     ? pad_chars(spot->name, 16)
                                     : fmt::format("{:<16}", fmt::format("Resident {}", pawn.id));
        out += fmt::format("\n{} {} {:>4}{}", mark, name, pawn.score,
                           local && *local == pawn.id ? "  <" : "");
    }
    return out;
}

// Gives a direction word and a distance, judged on the ground from x and z alone. d is the unit
// direction to the goal and f the way the camera faces, both stored as (x, z). Their dot product
// tells ahead from behind, and the sign of their cross product tells the side.
std::string guide(glm::vec3 goal, glm::vec3 position, const glm::mat3& camera) {
    const float dx = goal.x - position.x;
    const float dz = goal.z - position.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    glm::vec2 d{0.0F};
    // Standing exactly on the goal makes dist 0 and inv infinite; d then stays zero instead of
    // becoming not-a-number.
    if (const float inv = 1.0F / dist; std::isfinite(inv) && inv > 0.0F)
        d = glm::vec2(dx, dz) * inv;
    glm::vec2 f{0.0F};
    // The camera looks along its own -Z, so this axis points backwards and is negated once
    // flattened. A camera facing exactly up or down has no direction on the ground and leaves f at
    // zero.
    const glm::vec3 back = camera * glm::vec3(0.0F, 0.0F, 1.0F);
    const float back_len = glm::length(back);
    if (std::isfinite(back_len) && back_len > 0.0F) {
        const glm::vec3 unit = back / back_len;
        const glm::vec2 flat{unit.x, unit.z};
        const float flat_len = glm::length(flat);
        if (std::isfinite(flat_len) && flat_len > 0.0F)
            f = -(flat / flat_len);
    }
    const float dot = d.x * f.x + d.y * f.y;
    // For a camera facing -Z, f is (0, -1); a goal towards +X has d = (1, 0), so this compares 0 >
    // -1 and gives right.
    const bool right = d.y * f.x > d.x * f.y;
    const char* word = nullptr;
    // 0.82 is the cosine of about 35 degrees and 0.3 of about 73. The narrow cones are tested
    // first, because any dot above 0.82 is also above 0.3 and would otherwise get the mixed word.
    if (dot > 0.82F)
        word = "AHEAD";
    else if (dot < -0.82F)
        word = "BEHIND";
    else if (dot > 0.3F)
        word = right ? "AHEAD RIGHT" : "AHEAD LEFT";
    else if (dot < -0.3F)
        word = right ? "BEHIND RIGHT" : "BEHIND LEFT";
    else
        word = right ? "RIGHT" : "LEFT";
    return fmt::format("{}  \u00B7  {:.0f} m", word, dist);
}

// Builds the frame afresh from the scene and changes nothing outside it except last_count. Joined
// players and spectators take separate branches, while the standings at the end serve both.
Frame compose(const Scene& scene, std::optional<std::uint64_t>& last_count) {
    Frame frame;
    SlotTable& slots = frame.slots;
    const WorldState& world = scene.world;
    const ArcadeState& arcade = scene.arcade;
    const protocol::RoundState& round = arcade.round;
    // A phase outside 0 to 8 becomes 0, which fails the active test below, so an unexpected value
    // shows no HUD.
    const std::int32_t p = round.phase >= 0 && round.phase <= 8 ? round.phase : 0;
    std::optional<Kind> kind = Kind::from_id(round.game_id);
    if (kind && !kind->is_show())
        kind.reset();
    const bool active = world.world_ready && !scene.mission.view && p >= 1 && p <= 6;

    // Each exit goes through here so that no slot text skips plain; the middle dots written below
    // thus come out as slashes. The reference is to the local frame, and the return statements
    // copy it out.
    const auto finish = [&]() -> Frame& {
        for (Entry& entry : slots)
            entry.text = plain(entry.text);
        return frame;
    };
    if (!kind || !active)
        return finish();

    const kovali_gameplay::KindSpec& row = kind->spec();
    set(slots, Slot::Root, {});
    const bool have_game = arcade.view.has_value();
    const kovali_gameplay::ShowView* show =
        have_game && arcade.view->show ? &*arcade.view->show : nullptr;
    const std::optional<std::uint32_t> local = arcade.local_player;
    // Stays null when there is no show view, no local player or no pawn with that id, so the texts
    // below test it first. It points into the arcade view, which must stay unchanged while it is
    // in use.
    const Pawn* mine = nullptr;
    if (show != nullptr && !show->pawns.empty() && local)
        for (const Pawn& pawn : show->pawns)
            if (pawn.id == *local) {
                mine = &pawn;
                break;
            }
    const auto secs = [&](std::uint64_t base) {
        return secs_left(base, arcade.observed_at, scene.now);
    };

    bool guide_allowed = false;
    if (!arcade.joined) {
        if (p == 1 || p == 2) {
            set(slots, Slot::Title, "LIVE EVENT");
            // While a conversation or the chat line holds the keyboard, J types there: the card
            // that asks for it waits and leaves the bottom of the screen to the open panel.
            if (scene.keys_held)
                return finish();
            set(slots, Slot::JoinCard, {});
            set(slots, Slot::JoinTitle, upper(row.title));
            set(slots, Slot::JoinInstructions, std::string(row.instructions));
            if (arcade.pending && arcade.pending->kind == 1)
                set(slots, Slot::JoinPrompt, "JOINING");
            else
                set(slots, Slot::JoinPrompt,
                    fmt::format("PRESS  J  TO JOIN   \u00B7   STARTS IN {}s",
                                secs(round.starts_in_ms.value_or(round.phase_remaining_ms))));
            return finish();
        }
        // In phases 5 and 6 a player who has not joined gets no title, only the standings.
        if (p == 3 || p == 4)
            set(slots, Slot::Title,
                fmt::format("{}  \u00B7  IN PROGRESS  \u00B7  SPECTATING", upper(row.title)));
    } else {
        guide_allowed = true;
        set(slots, Slot::Title, upper(row.title));
        if (p == 1 || p == 2) {
            set(slots, Slot::Clock,
                round.starts_in_ms ? fmt::format("{}", secs(*round.starts_in_ms)) : std::string());
            set(slots, Slot::Status, "YOU ARE IN / WAITING FOR OTHERS");
            set(slots, Slot::Detail, std::string(row.instructions));
        } else if (p == 3) {
            const std::uint64_t s = secs(round.phase_remaining_ms);
            // Gives one cue for each second from 5 down to 0. Many frames share the same s, and
            // last_count filters out the repeats; it is also updated above 5, so the step from 6
            // to 5 is seen as a change.
            if (s < 6 && (!last_count || *last_count != s)) {
                CountCue cue{s == 0 ? show_visuals::Cue::Go : show_visuals::Cue::Tick, 0.7F};
                // When the count is also spoken, the tick drops from 0.7 to 0.16 and the go to
                // 0.4.
                if (scene.counts_aloud)
                    cue.volume = s == 0 ? 0.4F : 0.16F;
                frame.cue = cue;
            }
            last_count = s;
            set(slots, Slot::Headline, s == 0 ? std::string("GO") : fmt::format("{}", s));
            set(slots, Slot::Detail, std::string(row.instructions));
        } else if (p == 4) {
            const std::uint64_t clock = show_visuals::clock_ms(scene.stage_clock);
            // The stage clock can pass the duration, and the unsigned difference must then stop at
            // 0. With 90500 ms left, whole becomes 91 and the clock reads 1:31.
            const std::uint64_t left = row.duration_ms > clock ? row.duration_ms - clock : 0;
            const std::uint64_t whole = left / 1000 + (left % 1000 != 0 ? 1 : 0);
            set(slots, Slot::Clock, fmt::format("{}:{:02}", whole / 60, whole % 60));
            // Tests the milliseconds, not the rounded second: 10000 ms and 9999 ms both read 0:10,
            // but only the latter turns the clock red.
            frame.urgent = left < 10000;
            if (have_game && !arcade.view->stage.empty())
                set(slots, Slot::Status, upper(arcade.view->stage));
            if (mine != nullptr && mine->out == 1) {
                set(slots, Slot::Headline, "CLEAR");
                set(slots, Slot::Detail,
                    fmt::format("{} place  \u00B7  {} points", ordinal(std::max(mine->place, 1U)),
                                mine->score));
            } else if (mine != nullptr && mine->out == 2) {
                set(slots, Slot::Headline, "OUT");
                set(slots, Slot::Detail,
                    fmt::format("{} points  \u00B7  watching from the gallery", mine->score));
            } else if (const kovali_gameplay::Progress* progress = arcade.progress();
                       progress != nullptr && !progress->hint.empty()) {
                set(slots, Slot::HintBox, {});
                set(slots, Slot::Hint, progress->hint);
            }
        } else if (mine != nullptr) {
            set(slots, Slot::Headline, mine->out == 1 ? "CLEAR" : "ROUND OVER");
            set(slots, Slot::Detail,
                round.announcement_text.empty()
                    ? fmt::format("{} points", mine->score)
                    : fmt::format("{} points  /  {}", mine->score, round.announcement_text));
        }
    }

    if (guide_allowed && p == 4 && mine != nullptr && mine->goal && show != nullptr &&
        scene.camera && local)
        if (const PlayerSpot* me = spot_of(scene.players, *local)) {
            // The goal is relative to the show's origin while the player's position is not, so the
            // origin is added first. The height is left at 0 because guide ignores it.
            const glm::vec3 goal{show->origin.x + mine->goal->x, 0.0F,
                                 show->origin.z + mine->goal->z};
            set(slots, Slot::Guide, guide(goal, me->position, *scene.camera));
        }

    if (have_game && p >= 3 && p <= 6 && show != nullptr)
        if (std::string text = standings(*show, scene.players, local); !text.empty())
            set(slots, Slot::Standings, std::move(text));
    return finish();
}

Label label(Slot slot, float size, ui::Color colour) {
    ui::Text text = ui::Text::of("", ui::TextFont::sized(size), colour);
    text.justify = ui::Justify::center;
    text.line_break = ui::LineBreak::word_boundary;
    return {slot, std::move(text)};
}

// Builds two separate trees, the column under Root and the Standings panel. Nodes with a Slot
// start hidden, so nothing shows before write has run. write finds them by that component and not
// by their parents, so the nesting can change here without touching it.
void setup(ecs::Commands commands) {
    using ui::Val;
    const auto text_node = [](ecs::EntityCommands& parent, Slot slot, float size, ui::Color colour,
                              Val width = Val::Auto()) {
        Label l = label(slot, size, colour);
        ui::Node node;
        // Being hidden alone would still take up room in the column, so the node also leaves the
        // layout until write gives it something to show.
        node.display = ui::Display::none;
        node.width = width;
        parent.spawn_child(node, l.slot, std::move(l.text),
                           ui::UiVisibility{ui::Visibility::hidden});
    };

    ui::Node root;
    root.position_type = ui::PositionType::absolute;
    root.width = Val::Percent(100.0F);
    root.height = Val::Percent(100.0F);
    root.padding = ui::UiRect::all(Val::Px(18.0F));
    root.flex_direction = ui::FlexDirection::column;
    root.align_items = ui::AlignItems::center;
    // Pushes the top panel and the bottom row to opposite edges, with the headline block between
    // them.
    root.justify_content = ui::JustifyContent::space_between;
    // Both top-level nodes stack at 18 among the other top-level nodes, so the panels above
    // them (the games panel, the phone, the help page, the fade) still cover them.
    ecs::EntityCommands hud =
        commands.spawn(root, Slot::Root, ui::ZIndex{18}, ui::UiVisibility{ui::Visibility::hidden},
                       ecs::Name("Show game HUD"));

    ui::Node top;
    top.flex_direction = ui::FlexDirection::column;
    top.align_items = ui::AlignItems::center;
    top.max_width = Val::Px(700.0F);
    top.padding = ui::UiRect::px(26.0F, 26.0F, 8.0F, 8.0F);
    top.row_gap = Val::Px(2.0F);
    // This panel carries TopPanel and no Slot, because whether it shows depends on its four
    // children; write_top decides that.
    ecs::EntityCommands top_panel = hud.spawn_child(
        top, TopPanel{}, ui::UiVisibility{ui::Visibility::hidden}, ui::BorderRadius::px(6.0F),
        ui::BackgroundColor{ui::Color::srgb(0.01F, 0.02F, 0.035F, 0.5F)});
    text_node(top_panel, Slot::Title, 13.0F, cyan);
    text_node(top_panel, Slot::Clock, 46.0F, ui::white);
    text_node(top_panel, Slot::Status, 19.0F, amber);
    text_node(top_panel, Slot::Guide, 17.0F, ui::Color::srgb(0.45F, 1.0F, 0.7F));

    ui::Node middle;
    middle.flex_direction = ui::FlexDirection::column;
    middle.align_items = ui::AlignItems::center;
    middle.max_width = Val::Px(820.0F);
    middle.margin.bottom = Val::Px(300.0F);
    middle.row_gap = Val::Px(6.0F);
    ecs::EntityCommands centre = hud.spawn_child(middle);
    text_node(centre, Slot::Headline, 92.0F, ui::white);
    text_node(centre, Slot::Detail, 22.0F, ui::Color::srgb(0.9F, 0.95F, 1.0F));

    ui::Node bottom;
    bottom.width = Val::Percent(100.0F);
    bottom.flex_direction = ui::FlexDirection::row;
    bottom.align_items = ui::AlignItems::flex_end;
    bottom.justify_content = ui::JustifyContent::center;
    // The join card and the hint box share this row without meeting: compose sets the first only
    // for a player who has not joined and the second only for one who has.
    ecs::EntityCommands row = hud.spawn_child(bottom);

    ui::Node card;
    card.display = ui::Display::none;
    card.flex_direction = ui::FlexDirection::column;
    card.align_items = ui::AlignItems::center;
    card.max_width = Val::Px(760.0F);
    card.margin.bottom = Val::Px(96.0F);
    card.padding = ui::UiRect::px(34.0F, 34.0F, 22.0F, 22.0F);
    card.border = ui::UiRect::all(Val::Px(1.0F));
    card.row_gap = Val::Px(8.0F);
    ecs::EntityCommands join = row.spawn_child(
        card, Slot::JoinCard, ui::BorderRadius::px(6.0F), ui::BackgroundColor{panel_fill},
        ui::BorderColor{ui::Color::srgb(0.25F, 0.86F, 1.0F, 0.55F)},
        ui::UiVisibility{ui::Visibility::hidden});
    text_node(join, Slot::JoinTitle, 40.0F, ui::white);
    // As wide as the card, so that long instructions wrap inside it rather than run past its
    // edges over the panels beside it.
    text_node(join, Slot::JoinInstructions, 16.0F, grey_blue, Val::Percent(100.0F));
    text_node(join, Slot::JoinPrompt, 22.0F, amber);

    ui::Node hint;
    hint.display = ui::Display::none;
    hint.flex_direction = ui::FlexDirection::row;
    hint.margin.bottom = Val::Px(64.0F);
    hint.padding = ui::UiRect::px(22.0F, 22.0F, 10.0F, 10.0F);
    ecs::EntityCommands hint_box =
        row.spawn_child(hint, Slot::HintBox, ui::BorderRadius::px(4.0F),
                        ui::BackgroundColor{panel_fill}, ui::UiVisibility{ui::Visibility::hidden});
    text_node(hint_box, Slot::Hint, 20.0F, ui::white);

    ui::Node panel;
    // Absolute and outside Root, so a growing list of standings never pushes the column about.
    panel.position_type = ui::PositionType::absolute;
    panel.left = Val::Px(18.0F);
    panel.top = Val::Px(150.0F);
    panel.padding = ui::UiRect::px(14.0F, 14.0F, 10.0F, 10.0F);
    // Names and scores are padded into columns: only a fixed-width face keeps them aligned.
    ui::Text text = ui::Text::of("", ui::TextFont::face(ui::fallback_font_id(), 14.0F), grey_blue);
    commands.spawn(panel, Slot::Standings, std::move(text), ui::BorderRadius::px(4.0F),
                   ui::BackgroundColor{panel_fill}, ui::ZIndex{18},
                   ui::UiVisibility{ui::Visibility::hidden});
}

// Compares through read() before it assigns, since access for writing counts as a change to the
// node even when the value stays the same. A new assignment here should keep that pattern.
void write(const Frame& frame, float elapsed, SlotQuery& nodes) {
    for (auto [slot, text, visibility, node] : nodes) {
        const auto index = static_cast<std::size_t>(slot);
        if (index >= slot_count)
            continue;
        const Entry& entry = frame.slots[index];
        const bool top_level = slot == Slot::Root || slot == Slot::Standings;
        // A node without Text is a container and needs only the flag. A text node also needs
        // something to say, which is how an absent start time hides the Clock line in phases 1 and
        // 2.
        const bool shown = entry.shown && (!text || !entry.text.empty());
        // Children inherit instead of claiming to be visible, so hiding Root hides them as well.
        const ui::Visibility wanted = !shown      ? ui::Visibility::hidden
                                      : top_level ? ui::Visibility::visible
                                                  : ui::Visibility::inherited;
        if (visibility.read().value != wanted)
            visibility->value = wanted;
        // The two top-level nodes are switched by visibility alone; the others drop out of the
        // layout, so their neighbours close the gap.
        const ui::Display display = top_level || shown ? ui::Display::flex : ui::Display::none;
        if (node.read().display != display)
            node->display = display;
        if (!text)
            continue;
        const ui::Text& current = text.read();
        // Both arms yield a fresh string, and binding it to a const reference keeps that temporary
        // alive to the end of the loop body.
        const std::string& wanted_text = shown ? entry.text : std::string();
        if (current.spans.size() != 1 || current.spans[0].text != wanted_text) {
            ui::Text& next = *text;
            // From here on there is exactly one span, which the spans[0] accesses below rely on.
            next.spans.resize(1);
            next.spans[0].text = wanted_text;
        }
        if (slot == Slot::JoinPrompt) {
            // Pulses the opacity between 0.65 and 1.0, repeating about every 0.63 s (pi / 5). The
            // colour repeats amber's channels, so the two have to change together.
            const float a = std::abs(std::sin(5.0F * elapsed)) * 0.35F + 0.65F;
            text->spans[0].color = ui::Color::srgb(1.0F, 0.72F, 0.22F, a);
        } else if (slot == Slot::Clock) {
            // Written only when it turns, so that a steady clock leaves the node unchanged.
            const ui::Color colour = frame.urgent ? urgent_red : ui::white;
            if (text.read().spans[0].color != colour)
                text->spans[0].color = colour;
        }
    }
}

// Uses the same test for a filled text slot as write. If the two drifted apart, the backing panel
// could stay up with nothing in it or hide a line that should show.
void write_top(const Frame& frame, TopQuery& top) {
    const auto shows = [&](Slot slot) {
        const Entry& entry = frame.slots[static_cast<std::size_t>(slot)];
        return entry.shown && !entry.text.empty();
    };
    const bool any =
        shows(Slot::Title) || shows(Slot::Clock) || shows(Slot::Status) || shows(Slot::Guide);
    const ui::Visibility wanted = any ? ui::Visibility::inherited : ui::Visibility::hidden;
    for (auto visibility : top)
        if (visibility.read().value != wanted)
            visibility->value = wanted;
}

void update(ecs::Commands commands, std::optional<ecs::Res<show_visuals::ShowSounds>> sounds,
            std::optional<ecs::Res<RulesVoice>> voice,
            ecs::Local<std::optional<std::uint64_t>> last_count, ecs::Res<engine::time::Time> time,
            std::optional<ecs::Res<engine::time::RealTime>> real, ecs::Res<WorldState> world,
            ecs::Res<ArcadeState> arcade, ecs::Res<MissionState> mission, ecs::Res<ShowStage> stage,
            std::optional<ecs::Res<KeyboardOwner>> owner, PlayerQuery players, CameraQuery cameras,
            SlotQuery nodes, TopQuery top) {
    std::vector<PlayerSpot> spots;
    for (auto [player, transform] : players)
        spots.push_back({player.id, player.name, transform.translation});
    // Only the first camera counts; with none, compose leaves out the guide.
    std::optional<glm::mat3> camera;
    for (const engine::transform::GlobalTransform& global : cameras) {
        camera = glm::mat3(global.matrix());
        break;
    }
    // Without RealTime, now is 0, which secs_left treats as no time elapsed since a later
    // observation, so those countdowns stand still.
    const Scene scene{*world,
                      *arcade,
                      *mission,
                      stage->clock,
                      real ? (*real)->elapsed_secs_f64() : 0.0,
                      spots,
                      camera,
                      voice && (*voice)->counts_aloud(),
                      keyboard::holds_feature_keys(keyboard::of(owner))};
    const Frame frame = compose(scene, *last_count);
    // compose has already recorded this second in last_count, so a cue that finds no ShowSounds is
    // dropped, not played later.
    if (frame.cue && sounds)
        (*sounds)->play(commands, frame.cue->cue, frame.cue->volume);
    write(frame, time->elapsed_secs(), nodes);
    write_top(frame, top);
}

}  // namespace show_hud

// setup spawns the nodes once in Startup, before the Update runs that fill them. Both systems join
// ShowHudSet, so other systems can be ordered against the HUD as a whole.
void ShowHudPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    app.add_systems(engine::app::Startup, ecs::system<&show_hud::setup>().in_set<ShowHudSet>());
    app.add_systems(engine::app::Update, ecs::system<&show_hud::update>().in_set<ShowHudSet>());
}

}  // namespace kovali
