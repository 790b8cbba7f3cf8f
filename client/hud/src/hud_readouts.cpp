/*
 * Writes the HUD's text slots from game state. readouts() collects position, time, district,
 * driven car and mission data, has objective_facts() and result_facts() flatten mission and arcade
 * state into plain facts, and lets hud_model turn those into tracker and result wording. The
 * finished strings go into an array indexed by Slot, and a final pass copies them to the matching
 * text entities. local_position() also serves the prompt code.
 */
#include "kovali/hud/hud_readouts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "kovali/games/games.hpp"
#include "kovali/hud/labels.hpp"

namespace kovali::game_hud {

namespace {

// Relies on StatusLine being the last Slot. An enumerator placed after it would fall outside the
// array: the bounds check in readouts() would skip it, but set() has no such check.
constexpr std::size_t slot_count = static_cast<std::size_t>(Slot::StatusLine) + 1;

float flat_distance(glm::vec3 a, float x, float z) {
    return std::hypot(a.x - x, a.z - z);
}

hud_model::CityGames games_facts(const ArcadeState& arcade, glm::vec3 here, double now,
                                 const std::string& status) {
    hud_model::CityGames games;
    games.status = status;
    games.round_under_way = arcade.round.phase >= 1 && arcade.round.phase <= 8;
    games.joined = arcade.joined;
    // Without a venue the venue facts stay empty, and a venue without a start leaves
    // start_distance unset.
    if (arcade.venue) {
        const protocol::ArcadeVenue& venue = *arcade.venue;
        hud_model::CityGames::Venue facts;
        facts.title = venue.title;
        if (venue.start)
            facts.start_distance =
                flat_distance(here, venue.start->center_x, venue.start->center_z);
        facts.scheduled = venue.scheduled;
        facts.next_event_in_ms = venue.next_event_in_ms;
        facts.age_s = arcade.age(now);
        games.venue = facts;
    }
    return games;
}

// Writes the text when it differs, so an unchanged readout leaves its node untouched.
void write(engine::ecs::Mut<engine::ui::Text>& text, const std::string& wanted) {
    const engine::ui::Text& current = text.read();
    if (current.spans.size() == 1 && current.spans[0].text == wanted)
        return;
    engine::ui::Text& next = *text;
    next.spans.resize(1);
    next.spans[0].text = wanted;
}

}  // namespace

// Finds the local player by scanning the poses for its id. The result is empty both while no id is
// known and while no pose carries that id, so callers have to handle the second case even when
// local_player is set.
std::optional<glm::vec3> local_position(const WorldState& world, PlayerPoses& players) {
    if (!world.local_player)
        return std::nullopt;
    for (auto [player, transform] : players)
        if (player.id == *world.local_player)
            return transform.translation;
    return std::nullopt;
}

hud_model::Objective objective_facts(const WorldState& world, const MissionState& mission,
                                     const ArcadeState& arcade, glm::vec3 here, double now,
                                     double stage_clock_ms, const std::string& status) {
    hud_model::Objective facts;
    facts.games = games_facts(arcade, here, now, status);
    if (mission.view) {
        const MissionView& view = *mission.view;
        hud_model::RunningMission running;
        running.title = view.title;
        running.duration_ms = view.duration_ms;
        running.stage_clock_ms = stage_clock_ms;
        running.banner = view.show.banner;
        if (world.local_player) {
            // A player absent from the pawn list leaves running.pawn empty, while title, duration
            // and banner are still filled in.
            const auto pawn =
                std::ranges::find(view.show.pawns, *world.local_player, &kovali_gameplay::Pawn::id);
            if (pawn != view.show.pawns.end())
                running.pawn =
                    hud_model::RunningMission::Pawn{pawn->step, pawn->target, pawn->hint};
        }
        facts.mission = running;
    }
    // Job and site facts are filled whether or not a mission is running, so several can be present
    // at once and hud_model::objective() is given all of them.
    if (const auto task = mission.job_task(now)) {
        hud_model::HeldJob job;
        job.title = task->status->title;
        job.objective = task->status->objective;
        job.hint = task->status->hint;
        job.pay = task->status->pay;
        job.seconds_left = task->seconds_left;
        if (const auto target = mission.job_target())
            job.target_distance = flat_distance(here, target->x, target->z);
        facts.job = job;
    }
    if (const auto nearest = mission.nearest(here))
        facts.site = hud_model::NearSite{nearest->site->title, nearest->site->shop,
                                         nearest->site->ready_in_s, nearest->distance};
    return facts;
}

hud_model::MissionResult result_facts(const MissionState& mission) {
    hud_model::MissionResult result;
    // Phases other than 2 and 3 give Outcome::none.
    result.outcome = mission.phase == 2   ? hud_model::MissionResult::Outcome::complete
                     : mission.phase == 3 ? hud_model::MissionResult::Outcome::failed
                                          : hud_model::MissionResult::Outcome::none;
    result.title = mission.title;
    result.score = mission.score;
    result.credits = mission.credits;
    result.paid = mission.paid;
    result.reason = mission.reason;
    result.returns_in_ms = mission.returns_in_ms;
    result.in_mission_space = mission.view && !mission.view->city;
    return result;
}

void readouts(std::optional<ecs::Res<engine::time::RealTime>> clock, ecs::Res<WorldState> world,
              ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,
              std::optional<ecs::Res<city_stream::CityStream>> city,
              std::optional<ecs::Res<EnvironmentState>> environment,
              std::optional<ecs::Res<Vehicles>> vehicles, std::optional<ecs::Res<Navigation>> map,
              std::optional<ecs::Res<ShowStage>> stage, PlayerPoses players,
              ecs::Query<const Car&> cars, ecs::Query<const Slot&, engine::ui::Text&> texts) {
    const double now = clock ? (*clock)->elapsed_secs_f64() : 0.0;
    const MissionState& mission = *missions;
    // Without a known position the origin stands in, so district and distances are then worked out
    // from (0, 0, 0).
    const glm::vec3 here = local_position(*world, players).value_or(glm::vec3(0.0F));

    // Missing resources fall back here to a default environment, the district "City" and the name
    // "Kovali city".
    const EnvironmentState shown = environment ? **environment : EnvironmentState{};
    const std::string time_of_day = hud_model::clock_label(shown.hour);
    const std::string district = city ? std::string((*city)->district(here)) : "City";
    const std::string city_name = city && (*city)->presentation ? (*city)->presentation->city_name
                                                                : std::string("Kovali city");

    // Points into the cars query for use within this call. It stays null on foot or when no car
    // entity has the driven id, and Speed and CarName are then empty.
    const Car* driven = nullptr;
    if (vehicles && (*vehicles)->driving)
        for (const Car& car : cars)
            if (car.id == *(*vehicles)->driving)
                driven = &car;

    const std::string games_status = game_invitation::status(*arcade, world->world_ready, now);
    const hud_model::Tracker tracker = hud_model::objective(objective_facts(
        *world, mission, *arcade, here, now, stage ? (*stage)->clock : 0.0, games_status));
    const hud_model::ResultCard result = hud_model::result_card(result_facts(mission));

    std::string boosts;
    // Boosts are separated by a newline, with none at the end. Seconds are widened to 64 bits
    // before the multiplication so that a narrower type cannot wrap: 90 becomes 90000 for clock().
    for (const mission_state::Boost& boost : mission.boosts_now(now)) {
        if (!boosts.empty())
            boosts += '\n';
        boosts += fmt::format("{} {}", boost.title,
                              mission_state::clock(std::uint64_t{boost.seconds_left} * 1000));
    }
    // The first non-empty source wins, in this order: mission notice, map status, asset error,
    // city stream error. A mission notice therefore hides an asset error until it clears.
    std::string notice;
    for (std::string_view source :
         {mission.notice(now).value_or(std::string_view()),
          map ? std::string_view((*map)->status) : std::string_view(),
          std::string_view(world->asset_error),
          city ? std::string_view((*city)->last_error) : std::string_view()}) {
        if (!source.empty()) {
            notice = source;
            break;
        }
    }

    // The strings start empty, so a slot that is not set below has its text cleared rather than
    // left stale.
    std::array<std::string, slot_count> values;
    // CityPlace, set below, collapses to one name when city and district match; with no city
    // stream they differ and read "Kovali city / City".
    auto set = [&values](Slot slot, std::string text) {
        values[static_cast<std::size_t>(slot)] = std::move(text);
    };
    set(Slot::Place, mission.view && !mission.view->city ? "Mission space" : district);
    set(Slot::ClockWeather,
        fmt::format("{}  {}", time_of_day, hud_model::weather_words(shown.label())));
    set(Slot::VisaLine, mission.visa ? mission.visa->line(now) : std::string());
    set(Slot::Boosts, std::move(boosts));
    set(Slot::TrackerLabel, tracker.title);
    set(Slot::TrackerLine, tracker.line);
    set(Slot::TrackerDetail, tracker.detail);
    set(Slot::TrackerHint, tracker.hint);
    set(Slot::ResultLabel, result.label);
    set(Slot::ResultName, result.name);
    set(Slot::ResultLine, result.line);
    set(Slot::ResultDetail, result.detail);
    set(Slot::Speed, driven ? hud_model::speed_label(driven->state.speed_mps) : std::string());
    set(Slot::CarName, driven ? driven->spec.name : std::string());
    set(Slot::Clock, time_of_day);
    set(Slot::CityPlace,
        city_name == district ? city_name : fmt::format("{} / {}", city_name, district));
    set(Slot::PhoneHint, "Click a tile or press its key. I or Esc closes.");
    set(Slot::Notice, std::move(notice));
    set(Slot::StatusLine, world->status);

    // Several entities may carry the same slot, and they then show the same string.
    for (auto [slot, text] : texts) {
        const auto index = static_cast<std::size_t>(slot);
        if (index < slot_count)
            write(text, values[index]);
    }
}

}  // namespace kovali::game_hud
