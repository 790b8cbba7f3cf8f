// The arena game view: progress copies with the kind's target and the orb hints, the course, the
// guidance entries of the players still in play and the kind's banner.
#include "kovali/gameplay/arena/view.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::arena {
namespace {

// The kind's goal count, row 0 for Skyline Obby.
constexpr std::array<std::uint32_t, Table::kRows> kTargets{10, 7,  1, 6, 3,  12, 3, 3,  10, 5,
                                                           6,  10, 8, 4, 20, 3,  6, 12, 6,  11};

// Marks where the tally begins in a hint; orb_hint cuts there, so a hint that already carries a
// tally does not get a second one.
constexpr std::string_view kStar = " \u2605";

// One decimal of a whole number of milliseconds as seconds, computed in f32.
std::string seconds(std::uint64_t ms) {
    return fmt::format("{:.1f}", static_cast<float>(ms) / 1000.0f);
}

// Text of nothing but white space becomes empty. orb_hint needs the trimming when the hint has no
// text of its own, as its format then starts with a space.
std::string trimmed(std::string text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// The orb invitation, or the tally after the hint's own text.
void orb_hint(Progress& copy, const Player& player, bool has_orbs, std::uint64_t now) {
    if (copy.hint.empty() && has_orbs && player.bonus == 0)
        copy.hint = "Gold orbs: bonus points, chain them for combos";
    // The bonus also holds the finish bonus of end_of_tick, so a tally can appear for a player
    // with no orbs.
    if (player.bonus <= 0)
        return;
    // Uses the same inclusive end of the window as collect_orbs, so the combo is shown for as long
    // as another orb would extend it. A chain of one is not shown.
    const std::string combo = now <= player.combo_until && player.combo >= 2
                                  ? fmt::format(" \u00b7 COMBO \u00d7{}", player.combo)
                                  : std::string();
    // Without a star find gives npos, and substr then keeps the whole hint.
    const std::string base = copy.hint.substr(0, copy.hint.find(kStar));
    copy.hint = trimmed(fmt::format("{} \u2605 {} orbs \u00b7 +{} bonus{}", base, player.orbs,
                                    player.bonus, combo));
}

}  // namespace

// The table is indexed by the distance from SkylineObby, so its order must follow the kind values,
// and a new arena kind needs its own entry there. Kinds outside the arena get 1.
std::uint32_t target(Kind kind) {
    if (!kind.is_arena())
        return 1;
    return kTargets[kind.value() - Kind::SkylineObby];
}

// The holder argument is used for NeonTag alone; CrownChase reads the holder from the arena state.
// The times come from session.elapsed, so the text agrees with what tick has just decided.
std::string banner(const Session& session, std::optional<std::uint32_t> holder) {
    const std::uint64_t now = session.elapsed;
    const ArenaState& state = session.arena;
    switch (session.kind.value()) {
        case Kind::NeonTag:
            return holder ? fmt::format("Player {} is IT \u00b7 touch to tag", *holder)
                          : "Chase training targets";
        case Kind::CrownChase:
            return state.holder ? fmt::format("Player {} holds the crown \u00b7 touch to steal",
                                              *state.holder)
                                : "Claim the golden crown";
        case Kind::HotPotato:
            // A fuse not yet armed bursts at 8000 ms.
            return "Fuse \u00b7 " +
                   seconds(saturating_sub(std::max<std::uint64_t>(state.fuse_at, 8000), now)) +
                   " s";
        case Kind::ButtonMayhem:
            // Three phases, driven by end_of_tick: no warning set, warning running, and lanes live
            // until the warning is cleared.
            if (!state.warning_ends)
                return "Press the giant button";
            if (!state.lanes_live)
                return "Reach the green lane \u00b7 " +
                       seconds(saturating_sub(*state.warning_ends, now)) + " s";
            return "Hazards active \u00b7 stay in the green lane";
        // The water starts after 3 s and rises 1.1 m every 5 s: at 13000 ms the text says 2.2 m.
        case Kind::RisingTide:
            return fmt::format("Water rising \u00b7 {:.1f} m",
                               static_cast<float>(saturating_sub(now, 3000)) / 5000.0f * 1.1f);
        // One impact every 4 s, held at the sixth: at 9000 ms it is impact 3, and from that one on
        // the text announces two.
        case Kind::MeteorShower:
            return fmt::format("Impact {} / 6 \u00b7 avoid orange circles{}",
                               std::min<std::uint64_t>(now / 4000, 5) + 1,
                               now >= 8000 ? " \u00b7 TWO impacts" : "");
        case Kind::RedLightRun:
            // A cycle of 4 s green and 2.5 s red: 11000 ms is 4500 ms into the second cycle, so
            // red.
            return now % 6500 < 4000 ? "GREEN \u00b7 RUN" : "RED \u00b7 STOP";
        case Kind::BeaconChase:
            // Counts down from 6.0 in each cycle: at 13500 ms, 1500 ms have passed and 4.5 s
            // remain.
            return "Next beacon \u00b7 " + seconds(6000 - now % 6000) + " s";
        default:
            return std::string(session.kind.spec().instructions);
    }
}

GameView view(const Session& session, GameView base) {
    // Asked once and shared, so the banner, the objects and all agents describe the same moment.
    const Guidance g = guidance(session);
    const bool has_orbs = !orb_spots(session).empty();
    // Stands in for a contestant with no player record yet. The session is const here, so the
    // lookup must not create one as tick does.
    const Player none;
    std::vector<ArenaAgent> agents;
    base.players.clear();
    for (const auto& [id, c] : session.contestants) {
        // The hint and target are changed on a copy; the session's own progress keeps its plain
        // hint.
        Progress copy = c.progress;
        copy.remember.clear();  // never sent for arena kinds
        const auto rec = session.arena.players.find(id);
        orb_hint(copy, rec == session.arena.players.end() ? none : rec->second, has_orbs,
                 session.elapsed);
        copy.target = target(session.kind);
        base.players.push_back(std::move(copy));
        // A contestant who is done keeps a progress row but gets no guidance.
        if (!c.done)
            agents.push_back(agent(session, id, g));
    }
    ArenaView arena;
    arena.banner = banner(session, g.holder);
    arena.objects = g.objects;
    arena.agents = std::move(agents);
    // Must be copied before arena is moved into base two lines on.
    base.stage = arena.banner;
    base.targets.clear();
    base.arena = std::move(arena);
    return base;
}

}  // namespace kovali_gameplay::arena
