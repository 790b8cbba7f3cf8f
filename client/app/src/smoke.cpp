/*
 * Holds the time rules, the report text and the pass conditions of a smoke run as functions of
 * their arguments, without reading a clock or the world. run_length may shorten the configured
 * time, and its result is what decide should get as the run's length. decide changes no state: it
 * returns what this frame has to do, and the caller must store the effects in Smoke before the
 * next call. Once a frame says end, summary_lines and succeeded read the same filled Summary, one
 * to print it and one to judge it.
 */
#include "kovali/app/smoke.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kovali/text/debug_form.hpp"

namespace kovali::smoke {

namespace {

const char* flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The screenshot falls two seconds before the end, but not before second 2. A length of 30 gives
// 28 and 30, a length of 3 gives 2 and 3. A length of 1 gives 2 and 1, so there the end time
// passes before the screenshot is due.
Timing timing(std::optional<double> smoke_test_seconds) {
    if (!smoke_test_seconds)
        return {};
    return {std::max(*smoke_test_seconds - 2.0, 2.0), *smoke_test_seconds};
}

// A finished errand can shorten the run but not lengthen it: with a length of 60, an errand done
// at 20 ends the run at 22, and one done at 59 leaves it at 60. Without a configured length the
// errand has no effect.
std::optional<double> run_length(std::optional<double> smoke_test_seconds,
                                 std::optional<double> errand_done_at) {
    if (!smoke_test_seconds || !errand_done_at)
        return smoke_test_seconds;
    return std::min(*smoke_test_seconds, *errand_done_at + 2.0);
}

Frame decide(const Smoke& smoke, double t, std::optional<double> smoke_test_seconds,
             bool has_screenshot_path) {
    const Timing times = timing(smoke_test_seconds);
    Frame frame;
    std::optional<double> requested_at = smoke.screenshot_requested_at;
    if (!smoke.screenshot_step_done && t > times.screenshot_at) {
        frame.request_screenshot = has_screenshot_path;
        // The step counts as done even when there is no path, so this branch is entered once per
        // run.
        frame.finish_screenshot_step = true;
        // The local copy lets the wait below count from a request made in this very frame, which
        // the caller has not stored yet.
        if (has_screenshot_path)
            requested_at = t;
    }
    // Without an end time the run never ends from here.
    if (!times.end_at || t < *times.end_at)
        return frame;
    if (!has_screenshot_path) {
        frame.screenshot_good = true;
    } else if (smoke.screenshot_outcome == ScreenshotOutcome::Saved) {
        frame.screenshot_good = true;
    } else if (smoke.screenshot_outcome == ScreenshotOutcome::Pending) {
        // The wait starts at the later of end and request. With an end at 30, a request at 28 is
        // waited for from 30, and one made at 31 after a slow frame from 31. A Failed outcome
        // matches no branch here, so it ends the run without a wait.
        const double since = std::max(*times.end_at, requested_at.value_or(*times.end_at));
        if (t < since + screenshot_wait_seconds)
            return frame;
        frame.timed_out = true;
    }
    // After the report is out, only the two screenshot flags are passed on. Leaving end unset
    // keeps the summary and the exit from being produced twice.
    if (smoke.finished)
        return {frame.request_screenshot, frame.finish_screenshot_step};
    frame.end = true;
    return frame;
}

// Gives seven lines, or eight when chunks is set. Each is a tag followed by key=value pairs, so
// renaming a key changes what a reader of the output has to match.
std::vector<std::string> summary_lines(const Summary& s) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format(
        "SMOKE_SUMMARY connected={} snapshots={} server_tick={} players={} avatars_ready={} "
        "animated_bones={} animated_frames={} spring_chains={} spring_joints={} spring_steps={} "
        "invalid_springs={} assets_ready={} asset_error={}",
        flag(s.connected), s.snapshots, s.server_tick, s.players, s.avatars_ready, s.animated_bones,
        s.animated_frames, s.spring_chains, s.spring_joints, s.spring_steps, s.invalid_springs,
        flag(s.assets_ready), text::debug_form(s.asset_error)));
    if (s.chunks) {
        const Summary::Chunks& c = *s.chunks;
        lines.push_back(fmt::format(
            "WORLD_CHUNKS_SUMMARY resident={} placements={} pending={} missing={} added={} "
            "removed={} stale={} failures={} peak_chunks={} peak_placements={} peak_pending={} "
            "region_crossings={} regions_seen={} identity_changes={} generation={}",
            c.resident, c.placements, c.pending, c.missing, c.added, c.removed, c.stale, c.failures,
            c.peak_chunks, c.peak_placements, c.peak_pending, c.region_crossings, c.regions_seen,
            c.identity_changes, c.generation));
    }
    lines.push_back(
        fmt::format("ENVIRONMENT_SMOKE atmospheric={} day_night={} weather={} hour={:.3f} "
                    "precipitation={:.3f} cloud_cover={:.3f} wetness={:.3f}",
                    flag(s.atmospheric), flag(s.day_night), flag(s.weather), s.hour,
                    s.precipitation, s.cloud_cover, s.wetness));
    lines.push_back(
        fmt::format("CITY_VISUALS_SUMMARY imported_accents={} active_accents={} local_probes={} "
                    "pending_blends={} reflections={}",
                    s.imported_accents, s.active_accents, s.local_probes, s.pending_blends,
                    text::debug_form(s.reflections)));
    lines.push_back(fmt::format("SCREENSHOT_SMOKE requested={} saved={} timed_out={}",
                                flag(s.screenshot_requested), flag(s.screenshot_saved),
                                flag(s.screenshot_timed_out)));
    lines.push_back(
        fmt::format("NPC_SMOKE replies={} audio_started={} queued_samples={} played_samples={} "
                    "underrun_samples={}",
                    s.npc_replies, s.npc_audio_started, s.queued_samples, s.played_samples,
                    s.underrun_samples));
    lines.push_back(fmt::format("CHAT_SMOKE said={} replies={} voices_started={} voices_done={}",
                                s.chat_said, s.chat_replies, s.voices_started, s.voices_done));
    lines.push_back(fmt::format(
        "CITY_STREAM_SUMMARY buildings={} props={} roads={} details={} proxies={} "
        "building_proxies={} loads={} lights={} ready={}/{} pending_proxies={} retiring={} "
        "failed={} visits={} tour_complete={} tour_failed={}",
        s.buildings, s.props, s.roads, s.details, s.proxies, s.building_proxies, s.loads, s.lights,
        s.ready, s.planned, s.pending_proxies, s.retiring, s.failed, s.visits,
        flag(s.tour_complete), flag(s.tour_failed)));
    return lines;
}

bool succeeded(const Summary& s, const Checks& checks) {
    // The equality fails the run both when a player has no rig and when there are more rigs than
    // players.
    bool ok = checks.screenshot_good && s.connected && s.snapshots != 0 && s.assets_ready &&
              s.avatars_ready == s.players && s.animated_frames != 0 && s.spring_steps != 0 &&
              s.invalid_springs == 0 && s.asset_error.empty() && s.failed == 0;
    if (s.chunks) {
        // planned != 0 is needed because ready == planned would also hold at 0 == 0, before
        // anything was planned.
        ok = ok && s.chunks->identity_changes == 0 && s.chunks->local_scene_ready &&
             s.planned != 0 && s.loads == 0 && s.ready == s.planned && s.pending_proxies == 0;
    }
    if (checks.smoke_city) {
        // The regions of the atlas are those WorldChunks holds, as for the chunk checks.
        ok = ok && s.tour_complete && !s.tour_failed && s.visits >= 3 &&
             (!s.chunks || s.tour_regions == s.atlas_regions);
    }
    // The chat's reply count decides this check; npc_replies only appears in the printed lines.
    if (checks.smoke_npc)
        ok = ok && s.chat_replies != 0;
    if (checks.smoke_muse)
        ok = ok && s.muse_text_replies != 0 && s.muse_portrait_ready;
    return ok;
}

}  // namespace kovali::smoke
