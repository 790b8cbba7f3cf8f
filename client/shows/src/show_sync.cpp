// The stage's replica and clock, kept in step with the mirrored mission or show game.
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <engine/log/log.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/shows/show_visuals.hpp"
#include "kovali/text/debug_form.hpp"

namespace kovali::show_visuals {

namespace {

using kovali_gameplay::Kind;
using kovali_gameplay::ShowView;
using kovali_gameplay::show::Replica;

// Beyond this gap, in milliseconds, the clock jumps to the server's time; within it, the smoothing
// factor closes 12% of the gap with each changed view.
constexpr double snap_ms = 300.0;
constexpr double smoothing = 0.12;

// The debug form without its quotes: a server text kept on one line.
std::string escaped(std::string_view text) {
    const std::string quoted = text::debug_form(text);
    // Cuts one character from each end, so it relies on the debug form always having both quotes.
    return quoted.substr(1, quoted.size() - 2);
}

// What the stage should follow right now. Either mission or kind is set, never both, and sync()
// picks the way to build the replica by that. The pointers lead into the states given to
// source_of(), so a Source must not outlive the call.
struct Source {
    std::string key;
    const ShowView* view = nullptr;
    const kovali_gameplay::MissionView* mission = nullptr;
    std::optional<Kind> kind;
    bool runs = false;  // whether the clock runs between updates
};

std::optional<Source> source_of(const WorldState& world, const ArcadeState& arcade,
                                const MissionState& missions) {
    if (!world.world_ready)
        return std::nullopt;
    // A mission takes precedence over any arcade round.
    if (const auto& mission = missions.view) {
        // The serial is part of the key, so a new serial restarts the stage even when the mission
        // id is the same.
        return Source{fmt::format("mission:{}:{}", mission->id, missions.view_serial),
                      &mission->show, &*mission, std::nullopt, true};
    }
    const std::int32_t phase = arcade.round.phase;
    if (!arcade.view || phase < phase_announced || phase > phase_results || !arcade.view->show)
        return std::nullopt;
    const std::optional<Kind> kind = Kind::from_id(arcade.view->game_id);
    if (!kind)
        return std::nullopt;
    const ShowView& view = *arcade.view->show;
    // In a round the clock waits for the active phase and a live view; in the earlier phases the
    // stage is shown with its clock held.
    return Source{arcade.round.round_id, &view, nullptr, kind, phase >= phase_active && view.live};
}

// Tells whether the replica already reflects the incoming view. Effects are compared by number
// only, and the state comes last because comparing it may mean parsing JSON.
bool kept(const ShowView& held, const ShowView& incoming) {
    return held.t == incoming.t && held.fx.size() == incoming.fx.size() &&
           held.live == incoming.live && same_state(held.state, incoming.state);
}

}  // namespace

std::uint64_t clock_ms(double clock) {
    if (!(clock > 0.0))
        return 0;
    // 2^64 is exact in a double; everything below it converts.
    if (clock >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    // The fraction is dropped: 1999.9 gives 1999.
    return static_cast<std::uint64_t>(clock);
}

// Equal text settles it without parsing. Otherwise the parsed values are compared, so spacing and
// key order do not matter: {"a":1,"b":2} equals {"b":2,"a":1}. Text that does not parse equals
// only the identical text.
bool same_state(const kovali_gameplay::json::RawJson& a, const kovali_gameplay::json::RawJson& b) {
    if (a.text == b.text)
        return true;
    // The last argument turns exceptions off; a parse error comes back as a discarded value.
    const nlohmann::json left = nlohmann::json::parse(a.text, nullptr, false);
    if (left.is_discarded())
        return false;
    const nlohmann::json right = nlohmann::json::parse(b.text, nullptr, false);
    return !right.is_discarded() && left == right;
}

void sync(ShowStage& stage, const WorldState& world, const ArcadeState& arcade,
          const MissionState& mission, const StageRules& rules, double dt) {
    const std::optional<Source> source = source_of(world, arcade, mission);
    // The key and clock may stay as they are, because the missing replica makes the next source
    // count as fresh.
    if (!source) {
        stage.replica.reset();
        stage.seen_fx.clear();
        return;
    }
    const ShowView& view = *source->view;
    // A stage without a replica is fresh even under the same key, so an unreadable state also
    // restarts the clock at the view's time on each call. When fresh is false a replica exists,
    // which the dereference in the next condition needs.
    const bool fresh = source->key != stage.key || !stage.replica;
    if (fresh || !kept(stage.replica->view(), view)) {
        if (source->mission)
            stage.replica = source->mission->replica(rules.missions);
        else
            stage.replica = Replica::create(*source->kind, view, rules.games);
        if (fresh && !stage.replica && stage.warned != source->key) {
            // Once per stage: an unreadable state is rebuilt, and fails, every frame.
            if (source->mission)
                engine::log::warn("show_visuals",
                                  "mission {}: this client cannot read the server's mission state "
                                  "(version mismatch?)",
                                  escaped(source->mission->id));
            else
                engine::log::warn("show_visuals",
                                  "show game {}: this client cannot read the server's game state "
                                  "(version mismatch?)",
                                  source->kind->name());
            stage.warned = source->key;
        }
        stage.key = source->key;
        const auto t = static_cast<double>(view.t);
        // Effects already listed when a stage begins are marked as seen, so that they do not count
        // as new ones.
        if (fresh) {
            stage.clock = t;
            stage.seen_fx.clear();
            for (const kovali_gameplay::Fx& fx : view.fx)
                stage.seen_fx.insert(fx_key(fx));
        } else if (std::abs(stage.clock - t) > snap_ms || !view.live) {
            // A view that is not live sets the clock exactly, with no easing.
            stage.clock = t;
        } else {
            // With the clock at 1000 and the view at 1100, the clock moves to 1012. Small
            // differences are spread over several views instead of showing as a jerk.
            stage.clock += (t - stage.clock) * smoothing;
        }
    }
    // Runs on every call, also when the view has not changed, and carries the clock on between
    // server updates. dt is in seconds, the clock in milliseconds.
    if (source->runs)
        stage.clock += dt * 1000.0;
}

void sync_stage(ecs::Res<engine::time::Time> time, ecs::Res<WorldState> world,
                ecs::Res<ArcadeState> arcade, ecs::Res<MissionState> mission,
                ecs::ResMut<ShowStage> stage, std::optional<ecs::Res<StageRules>> rules) {
    // Stands in when no StageRules resource exists; being static, it is built once.
    static const StageRules library;
    sync(*stage, *world, *arcade, *mission, rules ? **rules : library, time->delta_secs_f64());
}

}  // namespace kovali::show_visuals
