// The game view: the document in which the server describes the running city game (its phase,
// clock, markers, contestants and, for arena and show games, their nested views).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/view.hpp"

namespace kovali_gameplay {

// Map marker on the ground plane: it has x and z but no height. All eight fields are required, so
// one marker without its radius makes the whole game view unreadable.
struct Target {
    std::string id;
    std::string label;
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
    std::uint32_t color = 0;
    std::string kind;
    bool active = false;
    // Compares floats exactly, so a marker holding NaN is not equal even to itself.
    friend bool operator==(const Target&, const Target&) = default;
};

// One contestant's standing. The integer widths are part of the format: a score of -5 reads, while
// a step of -1 or 2.0 is refused and takes the whole view with it.
struct Progress {
    std::uint32_t player_id = 0;
    std::int64_t score = 0;
    std::uint32_t step = 0;
    std::uint32_t target = 0;
    std::string hint;
    std::vector<std::uint32_t> remember;
    std::vector<std::string> collected;
    std::vector<std::uint32_t> last_answer;
    std::uint32_t exact = 0;
    std::uint32_t misplaced = 0;
    std::uint32_t attempts = 0;
    std::uint32_t misses = 0;
    std::uint32_t team = 0;
    // None is written as null. An object may omit the key, but the array form must still fill its
    // place.
    std::optional<std::uint32_t> baton_holder;
    friend bool operator==(const Progress&, const Progress&) = default;
};

// One piece of the arena course. The tick tests players against the same list that clients
// receive, so a changed shape or position affects the rules as well as the drawing.
struct ArenaObject {
    // The rules look objects up by id and take the first match, so a duplicate would hide the
    // later object.
    std::string id;
    std::string shape;
    Vec3 center;
    Vec3 half;
    float yaw = 0.0f;
    std::uint32_t color = 0;
    float emissive = 0.0f;
    bool solid = false;
    bool active = false;
    std::string role;
    std::string label;
    friend bool operator==(const ArenaObject&, const ArenaObject&) = default;
};

// Guidance for one player still in play. Finished players have no entry, so match it to a Progress
// by player_id and not by index.
struct ArenaAgent {
    std::uint32_t player_id = 0;
    std::optional<Vec3> goal;
    bool jump = false;
    std::string role;
    bool carrying = false;
    friend bool operator==(const ArenaAgent&, const ArenaAgent&) = default;
};

// Nested part of the view for arena kinds. An object without a banner is refused, even if the text
// is meant to be empty.
struct ArenaView {
    std::vector<ArenaObject> objects;
    std::vector<ArenaAgent> agents;
    std::string banner;
    friend bool operator==(const ArenaView&, const ArenaView&) = default;
};

// Root of the document. A text is read into it completely or not at all, and a non-finite float
// anywhere below it makes writing fail.
struct GameView {
    std::string game_id;
    std::string title;
    std::string instructions;
    std::string stage;
    std::uint64_t elapsed_ms = 0;
    std::uint64_t remaining_ms = 0;
    std::vector<Target> targets;
    std::vector<Progress> players;
    std::vector<std::uint32_t> cue;
    std::uint64_t cue_remaining_ms = 0;
    // Unlike the fields above, this and show may be missing from the text and then stay none.
    std::optional<ArenaView> arena;
    std::optional<ShowView> show;
    friend bool operator==(const GameView&, const GameView&) = default;
};

// Reads a whole game view text: the view or the reader's positioned error, nothing partial.
std::expected<GameView, json::Error> read_game_view(std::string_view text);

// The view's JSON form, or why it cannot be written (a non-finite float).
std::expected<nlohmann::json, std::string> write_game_view(const GameView& view);

}  // namespace kovali_gameplay

namespace kovali_gameplay::json {

template <>
struct Record<Target> {
    static constexpr std::string_view name = "Target";
    // Keys are matched by name in an object, but this order is the array form, so inserting or
    // moving an entry changes what an array means.
    static constexpr auto fields = std::make_tuple(
        field("id", &Target::id), field("label", &Target::label), field("x", &Target::x),
        field("z", &Target::z), field("radius", &Target::radius), field("color", &Target::color),
        field("kind", &Target::kind), field("active", &Target::active));
};

template <>
struct Record<Progress> {
    static constexpr std::string_view name = "Progress";
    // Fourteen entries and none defaulted: an array of thirteen is refused, even though the last
    // member is an optional.
    static constexpr auto fields = std::make_tuple(
        field("player_id", &Progress::player_id), field("score", &Progress::score),
        field("step", &Progress::step), field("target", &Progress::target),
        field("hint", &Progress::hint), field("remember", &Progress::remember),
        field("collected", &Progress::collected), field("last_answer", &Progress::last_answer),
        field("exact", &Progress::exact), field("misplaced", &Progress::misplaced),
        field("attempts", &Progress::attempts), field("misses", &Progress::misses),
        field("team", &Progress::team), field("baton_holder", &Progress::baton_holder));
};

template <>
struct Record<ArenaObject> {
    static constexpr std::string_view name = "ArenaObject";
    // center and half are each an array of exactly three numbers.
    static constexpr auto fields =
        std::make_tuple(field("id", &ArenaObject::id), field("shape", &ArenaObject::shape),
                        field("center", &ArenaObject::center), field("half", &ArenaObject::half),
                        field("yaw", &ArenaObject::yaw), field("color", &ArenaObject::color),
                        field("emissive", &ArenaObject::emissive),
                        field("solid", &ArenaObject::solid), field("active", &ArenaObject::active),
                        field("role", &ArenaObject::role), field("label", &ArenaObject::label));
};

template <>
struct Record<ArenaAgent> {
    static constexpr std::string_view name = "ArenaAgent";
    // goal sits in the middle, so an array without a goal still needs an element there to keep
    // jump, role and carrying in place.
    static constexpr auto fields =
        std::make_tuple(field("player_id", &ArenaAgent::player_id),
                        field("goal", &ArenaAgent::goal), field("jump", &ArenaAgent::jump),
                        field("role", &ArenaAgent::role), field("carrying", &ArenaAgent::carrying));
};

template <>
struct Record<ArenaView> {
    static constexpr std::string_view name = "ArenaView";
    static constexpr auto fields =
        std::make_tuple(field("objects", &ArenaView::objects), field("agents", &ArenaView::agents),
                        field("banner", &ArenaView::banner));
};

template <>
struct Record<GameView> {
    static constexpr std::string_view name = "GameView";
    // The last two entries are defaulted, so an array may have 10, 11 or 12 elements. With 11, the
    // last is arena and show stays none. A required field added after them would raise the minimum
    // to 13 and refuse the shorter arrays.
    static constexpr auto fields = std::make_tuple(
        field("game_id", &GameView::game_id), field("title", &GameView::title),
        field("instructions", &GameView::instructions), field("stage", &GameView::stage),
        field("elapsed_ms", &GameView::elapsed_ms), field("remaining_ms", &GameView::remaining_ms),
        field("targets", &GameView::targets), field("players", &GameView::players),
        field("cue", &GameView::cue), field("cue_remaining_ms", &GameView::cue_remaining_ms),
        field("arena", &GameView::arena, defaulted), field("show", &GameView::show, defaulted));
};

}  // namespace kovali_gameplay::json
