/*
 * Drives a smoke run from inside the ECS: one system opens a configured panel once, the other
 * watches the run each frame and, at its end, reports and asks the app to exit. What must survive
 * between frames sits in Smoke: the errand time, the screenshot ticket, request time and outcome,
 * and the finished flag. Each frame first settles the errand time, then calls decide, collects an
 * earlier capture and makes a new request. Only in the ending frame is a Summary filled from the
 * world, printed and judged.
 */
#include "kovali/app/smoke_system.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include <engine/log/log.hpp>

#include "kovali/city/city_settle.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/kernel/screenshot_file.hpp"
#include "kovali/radio/radio.hpp"

namespace kovali::smoke {

// A capture that failed and a file that could not be written both become Failed, with the reason
// logged. Either way the outcome leaves Pending, which stops decide from waiting any longer.
void save_capture(const std::filesystem::path& path,
                  const std::expected<engine::render::Image, std::string>& captured, Smoke& state) {
    std::expected<void, std::string> saved =
        captured ? save_screenshot(path, captured->width, captured->height, captured->rgba)
                 : std::unexpected(captured.error());
    state.screenshot_outcome = saved ? ScreenshotOutcome::Saved : ScreenshotOutcome::Failed;
    if (saved)
        engine::log::info("kovali::smoke", "Screenshot saved to {}", path.string());
    else
        engine::log::error("kovali::smoke", "Cannot save smoke screenshot {}: {}", path.string(),
                           saved.error());
}

namespace {

// The local player's position: its newest received pose, else its transform.
std::optional<glm::vec3> local_position(
    const WorldState& world,
    const engine::ecs::Query<const Player&, const engine::transform::Transform&>& players) {
    // There is no position before the local player is known, nor when no queried entity carries
    // its id.
    if (!world.local_player)
        return std::nullopt;
    for (auto [player, transform] : players) {
        if (player.id == *world.local_player)
            return player.buffer.empty() ? transform.translation : player.buffer.newest().position;
    }
    return std::nullopt;
}

}  // namespace

void add_chunks(Summary& summary, const world_chunks::WorldChunks& chunks,
                const city_stream::CityStream& city, std::optional<glm::vec3> position) {
    // Without an atlas summary.chunks stays unset, which removes both the chunk line from the
    // report and the chunk conditions from succeeded.
    if (!chunks.atlas)
        return;
    const chunk_interest::ChunkInterest& interest = chunks.interest;
    Summary::Chunks& c = summary.chunks.emplace();
    c.resident = interest.resident().size();
    c.placements = interest.resident_placements();
    c.pending = interest.pending().size();
    c.missing = interest.missing_count();
    c.added = chunks.added;
    c.removed = chunks.removed;
    c.stale = chunks.stale;
    c.failures = chunks.failures;
    c.peak_chunks = chunks.peak_chunks;
    c.peak_placements = chunks.peak_placements;
    c.peak_pending = chunks.peak_pending;
    c.region_crossings = chunks.region_crossings;
    c.regions_seen = chunks.regions_seen.size();
    c.identity_changes = chunks.identity_changes;
    // The generation is the city stream's; the other counters come from WorldChunks and its
    // interest set.
    c.generation = city.generation;
    // An unknown position gives false, and succeeded then fails the run. Only x and z matter here,
    // height does not.
    c.local_scene_ready = position && chunk_interest::local_metadata_ready(
                                          *chunks.atlas, interest, position->x, position->z);
}

// The totals are added to, not set, so the Summary has to be a fresh one and the rigs may be added
// only once. avatars_ready is simply the number of rigs.
void add_rigs(Summary& summary, const PlayerRigs& rigs) {
    for (const avatar::Rig& rig : rigs) {
        ++summary.avatars_ready;
        summary.animated_bones += rig.bones.size();
        summary.animated_frames += rig.animated_frames;
        summary.spring_chains += rig.chains.size();
        for (const avatar::SpringChain& chain : rig.chains)
            summary.spring_joints += chain.joints.size();
        summary.spring_steps += rig.spring_steps;
        summary.invalid_springs += rig.invalid_springs;
    }
}

// A null pointer stands for an absent resource and leaves its fields as they were.
void add_conversation(Summary& summary, const NpcUi* npc, const Muse* muse) {
    if (npc != nullptr) {
        summary.npc_replies = npc->replies;
        summary.npc_audio_started = npc->audio_started;
        summary.queued_samples = npc->last_stats.queued;
        summary.played_samples = npc->last_stats.played;
        summary.underrun_samples = npc->last_stats.underrun;
    }
    if (muse != nullptr) {
        summary.muse_text_replies = muse->matched_replies;
        summary.muse_portrait_ready = muse->portrait_ready;
    }
}

// Waits until the world is ready, then acts in a single frame; the system's own opened flag keeps
// later frames from opening a panel again that has since been closed.
void smoke_panels(engine::ecs::Res<Settings> settings, engine::ecs::Res<WorldState> world,
                  engine::ecs::Local<bool> opened,
                  std::optional<engine::ecs::ResMut<GamesUi>> games,
                  std::optional<engine::ecs::ResMut<HomesUi>> homes,
                  std::optional<engine::ecs::ResMut<RadioUiState>> radio,
                  std::optional<engine::ecs::ResMut<KeyboardOwner>> owner) {
    const std::optional<SmokePanel> panel = settings->config.smoke_panel;
    if (*opened || !panel || !world->world_ready)
        return;
    *opened = true;
    // The flag is already set at this point, so a panel whose resource is absent is not tried
    // again later.
    switch (*panel) {
        case SmokePanel::games:
            if (games)
                (*games)->open = true;
            break;
        case SmokePanel::homes:
            if (homes)
                (*homes)->open = true;
            break;
        case SmokePanel::radio:
            if (radio)
                (*radio)->open = true;
            break;
    }
    // Each panel that exists reports its state, not just the one opened above, so the keyboard
    // owner gets a full picture in this frame.
    if (games)
        keyboard::tell(owner, &KeyboardOwner::games, games->read().open);
    if (homes)
        keyboard::tell(owner, &KeyboardOwner::homes, homes->read().open);
    if (radio)
        keyboard::tell(owner, &KeyboardOwner::radio, radio->read().open);
}

// Most resources are optional so that the system also runs in an app without them; their part of
// the Summary then keeps its defaults. decide runs before the capture is collected, so a
// screenshot saved in this frame influences the decision only in the next one.
void smoke(engine::ecs::Res<Settings> settings, engine::ecs::Res<engine::time::RealTime> clock,
           engine::ecs::ResMut<Smoke> state, engine::ecs::Res<WorldState> world,
           engine::ecs::Res<city_stream::CityStream> city,
           std::optional<engine::ecs::Res<EnvironmentState>> environment,
           std::optional<engine::ecs::ResMut<engine::render::Screenshots>> screenshots,
           engine::ecs::MessageWriter<engine::app::AppExit> exit,
           std::optional<engine::ecs::Res<Chat>> chat, PlayerRigs rigs,
           std::optional<engine::ecs::Res<NpcUi>> npc, std::optional<engine::ecs::Res<Muse>> muse,
           std::optional<engine::ecs::Res<city_navigation::CityTour>> tour,
           std::optional<engine::ecs::Res<world_chunks::WorldChunks>> chunks,
           std::optional<engine::ecs::Res<city_visuals::CityVisualsStats>> visuals,
           engine::ecs::Query<const Player&, const engine::transform::Transform&> players) {
    const Config& config = settings->config;
    const double t = clock->elapsed_secs_f64();
    const bool has_path = config.screenshot.has_value();
    // A city tour's run ends with the tour, once its stop pictures are saved.
    if (tour && !state->errand_done_at && ((*tour)->complete || (*tour)->failed) &&
        (*tour)->shots.empty())
        state->errand_done_at = t;
    // So does a run asked to end once the streamed city has settled around the player.
    if (config.smoke_until_settled && chunks && !state->errand_done_at &&
        city_stream::city_settled(*city, **chunks, local_position(*world, players)))
        state->errand_done_at = t;
    // Or once the test driving it has seen what it judges and says so with the end file.
    if (config.smoke_end_file && !state->errand_done_at) {
        // With an error_code, exists returns false instead of throwing when the lookup fails, and
        // the file is looked for again next frame.
        std::error_code unreadable;
        if (std::filesystem::exists(*config.smoke_end_file, unreadable))
            state->errand_done_at = t;
    }
    // errand_done_at is written only while unset, so the first errand to finish fixes the end and
    // later frames do not move it. With an errand done at 20 and a length of 60, the screenshot
    // becomes due right after 20, which leaves about two seconds to save it. If the screenshot
    // step was already done, no second one is requested.
    const Frame frame =
        decide(*state, t, run_length(config.smoke_test_seconds, state->errand_done_at), has_path);
    // A ticket of 0 means that no request is open. A result that is not there yet leaves the
    // ticket in place, so the next frame asks again.
    if (screenshots && state->screenshot_ticket != 0) {
        if (auto captured = (*screenshots)->take({state->screenshot_ticket})) {
            state->screenshot_ticket = 0;
            // The path can be dereferenced because a ticket exists only after request_screenshot,
            // which decide sets only when a path is configured.
            save_capture(*config.screenshot, *captured, *state);
        }
    }
    // Without a renderer nobody serves the request: the run waits for it and times out.
    if (frame.request_screenshot) {
        // The time is stored even without Screenshots, since decide measures its wait from it.
        state->screenshot_requested_at = t;
        if (screenshots)
            state->screenshot_ticket = (*screenshots)->request().id;
    }
    if (frame.finish_screenshot_step)
        state->screenshot_step_done = true;
    // Everything below runs once per run: it sets finished, and decide then withholds end.
    if (!frame.end)
        return;

    Summary summary;
    add_rigs(summary, rigs);
    if (chunks)
        add_chunks(summary, **chunks, *city, local_position(*world, players));
    add_conversation(summary, npc ? &**npc : nullptr, muse ? &**muse : nullptr);
    summary.connected = world->world_ready;
    if (chat) {
        summary.chat_said = (*chat)->said;
        summary.chat_replies = (*chat)->replies;
        summary.voices_started = (*chat)->voices_started;
        summary.voices_done = (*chat)->voices_done;
    }
    summary.snapshots = world->snapshot_count;
    summary.server_tick = world->last_server_tick;
    // This counts the players the world knows, not those with a rig; succeeded compares it with
    // avatars_ready to find players still without one.
    summary.players = world->players.size();
    summary.assets_ready = world->assets_ready;
    summary.asset_error = world->asset_error;
    if (environment) {
        const EnvironmentState& shown = **environment;
        summary.atmospheric = shown.atmospheric_lighting;
        summary.day_night = shown.day_night;
        summary.weather = shown.weather;
        summary.hour = shown.hour;
        summary.precipitation = shown.rain;
        summary.cloud_cover = shown.cloud;
        summary.wetness = shown.wetness;
    }
    if (visuals) {
        const city_visuals::CityVisualsStats& v = **visuals;
        summary.imported_accents = v.imported_accents;
        summary.active_accents = v.active_accents;
        summary.local_probes = v.local_probes;
        summary.pending_blends = v.pending_blends;
        summary.reflections = v.reflections;
    }
    const city_stream::CityStreamStats& stats = city->stats;
    summary.buildings = stats.buildings;
    summary.props = stats.props;
    summary.roads = stats.roads;
    summary.details = stats.details;
    summary.proxies = stats.proxies;
    summary.building_proxies = stats.building_proxies;
    summary.loads = stats.loads;
    summary.lights = stats.lights;
    summary.ready = stats.ready;
    summary.planned = stats.planned;
    summary.pending_proxies = stats.pending_proxies;
    summary.retiring = stats.retiring;
    summary.failed = stats.failed;
    if (tour) {
        const city_navigation::CityTour& toured = **tour;
        summary.visits = toured.visits;
        summary.tour_complete = toured.complete;
        summary.tour_failed = toured.failed;
        // Only the number of verified regions is kept, and a city run that has chunks must match
        // it to atlas_regions below.
        summary.tour_regions = toured.verified_regions.size();
    }
    // A missing atlas counts as 0 regions.
    summary.atlas_regions = city->atlas ? city->atlas->regions.size() : 0;
    summary.screenshot_requested = state->screenshot_requested_at.has_value();
    summary.screenshot_saved = state->screenshot_outcome == ScreenshotOutcome::Saved;
    // The outcome is checked again because the capture may have arrived after decide ran in this
    // frame. It is then reported by its real outcome and not as timed out.
    summary.screenshot_timed_out =
        state->screenshot_outcome == ScreenshotOutcome::Pending && frame.timed_out;
    for (const std::string& line : summary_lines(summary)) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    // A piped stdout is buffered in blocks, so the flush brings the lines out before the exit
    // request is written.
    std::fflush(stdout);
    // The exit is only a message, so more frames may run before the app stops. This flag keeps
    // them from printing a second report.
    state->finished = true;
    // The values are matched by position, so their order must follow the members of Checks.
    const Checks checks{frame.screenshot_good, config.smoke_city, config.smoke_npc,
                        config.smoke_muse};
    exit.write(succeeded(summary, checks) ? engine::app::AppExit::success()
                                          : engine::app::AppExit::error(1));
}

}  // namespace kovali::smoke
