// The game view of a world update is accepted only for the mirrored round's game and within
// fixed bounds: what it describes is drawn, so a view outside them is not shown at all.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>

#include "kovali/gameplay/kind.hpp"
#include "kovali/games/arcade_state.hpp"

namespace kovali {

namespace {

namespace gp = kovali_gameplay;

// The same bound that the venue zones are held to; a value must stay below it.
constexpr float coordinate_limit = 100000.0F;

bool coordinate(float v) {
    return std::isfinite(v) && std::fabs(v) < coordinate_limit;
}

// For radii and half sizes, above 0 and up to 100 inclusive; a size of 0 is refused.
bool extent(float v) {
    return std::isfinite(v) && v > 0.0F && v <= 100.0F;
}

// Ids must be present and at most 96 bytes long, as size() counts bytes and not characters.
bool id_text(const std::string& id) {
    return !id.empty() && id.size() <= 96;
}

// An empty list passes, since many games have nothing to remember or answer.
bool digits(const std::vector<std::uint32_t>& values) {
    return values.size() <= 16 &&
           std::ranges::all_of(values, [](std::uint32_t d) { return d >= 1 && d <= 4; });
}

// A single bad target refuses the whole list, and with it the view.
bool targets_sound(const std::vector<gp::Target>& targets) {
    // The set holds views into the targets' own ids, which works because the list is not changed
    // while it lives.
    std::unordered_set<std::string_view> ids;
    for (const gp::Target& target : targets) {
        // insert() reports false for an id already met, so duplicates fail here.
        if (!id_text(target.id) || !ids.insert(target.id).second)
            return false;
        if (target.label.size() > 128 || target.kind.size() > 64)
            return false;
        if (!coordinate(target.x) || !coordinate(target.z) || !extent(target.radius))
            return false;
    }
    return true;
}

// One entry per player: code that looks up a player by id takes the first match and relies on
// there being no second.
bool players_sound(const std::vector<gp::Progress>& players) {
    std::unordered_set<std::uint32_t> ids;
    for (const gp::Progress& player : players) {
        if (!ids.insert(player.player_id).second || player.hint.size() > 512)
            return false;
        if (!digits(player.remember) || !digits(player.last_answer))
            return false;
        // Collected ids are bounded in number and length, but may be empty or repeat, unlike
        // target ids.
        if (player.collected.size() > 32 ||
            !std::ranges::all_of(player.collected,
                                 [](const std::string& id) { return id.size() <= 96; }))
            return false;
    }
    return true;
}

bool shape_known(const std::string& shape) {
    constexpr std::array<std::string_view, 5> shapes{"box", "ring", "beam", "sphere", "cylinder"};
    return std::ranges::find(shapes, shape) != shapes.end();
}

// Checks one object's texts, place, size, turn and look; arena_sound() checks that its id is
// unique.
bool object_sound(const gp::ArenaObject& object) {
    if (object.label.size() > 64 || object.role.size() > 128 || !shape_known(object.shape))
        return false;
    if (!coordinate(object.center.x) || !coordinate(object.center.y) ||
        !coordinate(object.center.z))
        return false;
    if (!extent(object.half.x) || !extent(object.half.y) || !extent(object.half.z))
        return false;
    if (!std::isfinite(object.yaw) || std::fabs(object.yaw) > coordinate_limit)
        return false;
    // The colour must fit in 24 bits, and the emissive strength lies in 0 to 64.
    if (object.color > 0xFFFFFF || !std::isfinite(object.emissive) || object.emissive < 0.0F ||
        object.emissive > 64.0F)
        return false;
    // Only a box may be solid; the other shapes pass when they are marked as not solid.
    return !object.solid || object.shape == "box";
}

// List sizes are tested first, which bounds the work of the loops below.
bool arena_sound(const gp::ArenaView& arena) {
    if (arena.objects.size() > 96 || arena.agents.size() > 16 || arena.banner.size() > 512)
        return false;
    std::unordered_set<std::string_view> object_ids;
    for (const gp::ArenaObject& object : arena.objects)
        if (!id_text(object.id) || !object_ids.insert(object.id).second || !object_sound(object))
            return false;
    std::unordered_set<std::uint32_t> agent_ids;
    for (const gp::ArenaAgent& agent : arena.agents) {
        if (!agent_ids.insert(agent.player_id).second || agent.role.size() > 64)
            return false;
        // An agent without a goal is fine; a goal that is given needs three usable coordinates.
        if (agent.goal && (!coordinate(agent.goal->x) || !coordinate(agent.goal->y) ||
                           !coordinate(agent.goal->z)))
            return false;
    }
    return true;
}

// Cheap checks of game, counts and text lengths come before the walk through the entries.
bool view_sound(const gp::GameView& view, std::string_view game_id) {
    // The id has to be a known kind and equal the mirrored round's, so a view left over from
    // another game is refused.
    if (!gp::Kind::from_id(view.game_id) || view.game_id != game_id)
        return false;
    // A cue may contain 0, which the digit lists of players may not.
    if (view.targets.size() > 32 || view.players.size() > 64 || view.cue.size() > 16 ||
        !std::ranges::all_of(view.cue, [](std::uint32_t c) { return c <= 4; }))
        return false;
    if (view.title.size() > 128 || view.instructions.size() > 2048 || view.stage.size() > 512)
        return false;
    return targets_sound(view.targets) && players_sound(view.players) &&
           (!view.arena || arena_sound(*view.arena));
}

}  // namespace

// Needs the round of the same update to be observed first, because the view is checked against
// `round.game_id`, and a change of round in observe() clears the view.
void ArcadeState::observe_game_json(std::string_view json) {
    // Dropped before anything is checked: empty, oversized, unreadable or refused input leaves no
    // view rather than an old one.
    view.reset();
    if (json.empty() || json.size() > max_view_bytes)
        return;
    auto parsed = gp::read_game_view(json);
    if (!parsed || !view_sound(*parsed, round.game_id))
        return;
    view = std::move(*parsed);
}

}  // namespace kovali
